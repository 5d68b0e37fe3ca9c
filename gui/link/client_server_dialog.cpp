/*
 * Offers Client (index 0) or Server (index 1) through add_choice; the button is added last because
 * add_set_button also fixes the dialog's size.
 */
#include "gui/link/client_server_dialog.h"

#include "core/model/preferences.h"

ClientServerDialog::ClientServerDialog(const DialogContext& context, QWidget* parent)
    : LinkChoiceDialog(context, QStringLiteral("クライアント/サーバー"), parent)
{
    add_choice(QStringLiteral("選択"), QStringLiteral("client_server"),
               {QStringLiteral("Client"), QStringLiteral("Server")}, link().client_server,
               tqz::kKeyClientServer, link().tcp_connected != 0);
    add_set_button();
}
