/*
 * Lets the operator choose the serial port and the line standard. Each combo starts from the
 * link's current value, and its handler writes the new index both into the link settings and into
 * the stored preferences, so a choice takes hold without the button. The button then just ends the
 * dialog with result 1.
 */
#include "serial_port_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "application.h"
#include "model/preferences.h"

SerialPortDialog::SerialPortDialog(Application& app, QWidget* parent)
    : SettingsDialog(app, QStringLiteral("シリアル通信の設定"), Replies::ignored, parent)
{
    QStringList ports;
    // The labels count from 1 but com_port holds the combo's index, so "COM 3" is kept as 2.
    for (int port = 1; port <= 6; ++port)
        ports << QStringLiteral("COM %1").arg(port);
    auto* port = make_combo(QStringLiteral("com_port"), ports, link().com_port, [this](int index) {
        link().com_port = index;
        this->app().write_preference(tqz::kKeyComPort, index);
    }, this);
    auto* control = make_combo(QStringLiteral("rs_control"), {QStringLiteral("RS-232C"), QStringLiteral("RS-485")},
                               link().rs_control, [this](int index) {
                                   link().rs_control = index;
                                   this->app().write_preference(tqz::kKeyRsControl, index);
                               }, this);
    auto* port_box = new QGroupBox(QStringLiteral("コム ポート"), this);
    (new QHBoxLayout(port_box))->addWidget(port);
    auto* control_box = new QGroupBox(QStringLiteral("コントロール"), this);
    (new QHBoxLayout(control_box))->addWidget(control);

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    set->setDefault(true);
    // Nothing is saved here, since the handlers above have already stored both values.
    connect(set, &QPushButton::clicked, this, [this] { done(1); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(port_box);
    layout->addWidget(control_box);
    layout->addWidget(set, 0, Qt::AlignRight);
    reset_corner_clicks();
}
