#include "link/interface_dialog.h"

#include "model/preferences.h"

InterfaceDialog::InterfaceDialog(const DialogContext& context, QWidget* parent)
    : LinkChoiceDialog(context, QStringLiteral("インターフェイスの設定"), parent)
{
    add_choice(QStringLiteral("Interface"), QStringLiteral("interface"),
               {QStringLiteral("RS-232C/485"), QStringLiteral("TCP/IP")}, link().interface_kind, tqz::kKeyInterface,
               link().tcp_connected != 0);
    add_set_button();
}
