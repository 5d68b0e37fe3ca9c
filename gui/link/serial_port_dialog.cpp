#include "link/serial_port_dialog.h"

#include "model/preferences.h"

SerialPortDialog::SerialPortDialog(const DialogContext& context, QWidget* parent)
    : LinkChoiceDialog(context, QStringLiteral("シリアル通信の設定"), parent)
{
    QStringList ports;
    for (int port = 1; port <= 6; ++port)
        ports << QStringLiteral("COM %1").arg(port);
    add_choice(QStringLiteral("コム ポート"), QStringLiteral("com_port"), ports, link().com_port, tqz::kKeyComPort);
    add_choice(QStringLiteral("コントロール"), QStringLiteral("rs_control"),
               {QStringLiteral("RS-232C"), QStringLiteral("RS-485")}, link().rs_control, tqz::kKeyRsControl);
    add_set_button();
}
