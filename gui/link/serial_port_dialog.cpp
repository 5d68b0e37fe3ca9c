/*
 * Lets the operator choose a COM port, the device behind it and the line control. A new COM choice
 * refills the device box and lets the serial link follow. A device that is picked or typed goes
 * through choose_device, which stores it, rewrites the COM entry, refills the box and then has the
 * link follow. Device names are read back through the serial link, so the box shows what the link
 * would open.
 */
#include "gui/link/serial_port_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSerialPortInfo>

#include "gui/link/serial_device.h"
#include "gui/link/serial_link.h"
#include "core/model/preferences.h"

namespace {

constexpr int kComPorts = 6;
const QString kDescriptionSeparator = QStringLiteral(" — ");

}  // namespace

QString SerialPortDialog::com_entry_text(int com_port, const std::string& device)
{
    return QStringLiteral("COM %1 (%2)").arg(com_port + 1).arg(QString::fromLocal8Bit(device.c_str()));
}

QString SerialPortDialog::device_entry_text(const QString& path, const QString& description)
{
    return description.isEmpty() ? path : path + kDescriptionSeparator + description;
}

SerialPortDialog::SerialPortDialog(const DialogContext& context, QWidget* parent)
    : LinkChoiceDialog(context, QStringLiteral("シリアル通信の設定"), parent)
{
    com_ = add_choice(QStringLiteral("コム ポート"), QStringLiteral("com_port"), com_entries(),
                      link().com_port, tqz::kKeyComPort, false, [this] {
                          show_devices();
                          this->context().serial.follow_link_settings();
                      });

    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("device"));
    device_->setEditable(true);
    // Qt adds no typed text to the list by itself; show_devices rebuilds the rows once the
    // preference is stored.
    device_->setInsertPolicy(QComboBox::NoInsert);
    device_->setMaxVisibleItems(12);
    device_->setMinimumContentsLength(28);
    add_row(make_group(QStringLiteral("デバイス"), device_, nullptr));
    show_devices();
    // This signal comes only from a pick by the user, so the refill in show_devices does not lead
    // back into choose_device.
    connect(device_, &QComboBox::activated, this,
            [this](int index) { choose_device(device_->itemData(index).toString()); });
    // This also fires when the field merely loses the focus; choose_device then finds the device
    // unchanged.
    connect(device_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { choose_device(device_->currentText()); });

    add_choice(QStringLiteral("コントロール"), QStringLiteral("rs_control"),
               {QStringLiteral("RS-232C"), QStringLiteral("RS-485")}, link().rs_control, tqz::kKeyRsControl);
    add_set_button();
}

QStringList SerialPortDialog::com_entries() const
{
    QStringList entries;
    for (int port = 0; port < kComPorts; ++port)
        entries << com_entry_text(port, context().serial.device_of(port));
    return entries;
}

void SerialPortDialog::show_devices()
{
    const QString current = QString::fromLocal8Bit(context().serial.device_of(link().com_port).c_str());
    device_->clear();
    bool listed = false;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const QString path = port.systemLocation();
        const QString about = !port.description().isEmpty() ? port.description() : port.manufacturer();
        device_->addItem(device_entry_text(path, about), path);
        listed = listed || path == current;
    }
    // A configured device that the system does not report, such as a pseudo-terminal, gets a row
    // on top so that findData has something to select.
    if (!listed)
        device_->insertItem(0, current, current);
    device_->setCurrentIndex(device_->findData(current));
}

void SerialPortDialog::choose_device(const QString& text)
{
    // A typed entry may still carry the description of a listed port.
    const QString device = text.section(kDescriptionSeparator, 0, 0).trimmed();
    const int com_port = link().com_port;
    // Nothing is written for an empty or unchanged entry; the refill puts the current device back
    // into the edit field.
    if (device.isEmpty() || device.toLocal8Bit().toStdString() == context().serial.device_of(com_port)) {
        show_devices();
        return;
    }
    if (!write_preference(serial_device_key(com_port), device.toLocal8Bit().toStdString()))
        return;
    // The row equals the port index because com_entries adds the ports in order from 0.
    com_->setItemText(com_port, com_entry_text(com_port, context().serial.device_of(com_port)));
    show_devices();
    context().serial.follow_link_settings();
}
