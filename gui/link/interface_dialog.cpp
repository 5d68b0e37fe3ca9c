#include "gui/link/interface_dialog.h"

#include "gui/link/serial_link.h"
#include "core/model/preferences.h"

InterfaceDialog::InterfaceDialog(const DialogContext& context, QWidget* parent)
    : LinkChoiceDialog(context, QStringLiteral("インターフェイスの設定"), parent)
{
    // The serial port is opened as soon as the interface is serial, and closed when it is
    // TCP/IP, so that commands never go to a port the operator has left.
    add_choice(QStringLiteral("Interface"), QStringLiteral("interface"),
               {QStringLiteral("RS-232C/485"), QStringLiteral("TCP/IP")}, link().interface_kind,
               tqz::kKeyInterface, link().tcp_connected != 0,
               [this] { this->context().serial.follow_link_settings(); });
    add_set_button();
}
