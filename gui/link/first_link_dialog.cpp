/*
 * Lists the system's serial ports followed by TCP/IP and lets the user pick one. Each entry
 * carries its meaning as item data, a device path or the TCP/IP marker, and choice() reads that
 * data back rather than the visible text. The dialog itself stores and opens nothing: the caller
 * runs it and then asks for the choice.
 */
#include "gui/link/first_link_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {

// The item data of the TCP/IP entry; a serial entry holds its device path.
const QString kTcpEntry = QStringLiteral("tcp");

}  // namespace

FirstLinkDialog::FirstLinkDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("first_link"));
    setWindowTitle(QStringLiteral("インターフェイスの設定"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("機器をつなぐインターフェイスを選んでください。"), this);
    layout->addWidget(label);
    choices_ = new QListWidget(this);
    choices_->setObjectName(QStringLiteral("choices"));
    choices_->setAccessibleName(QStringLiteral("インターフェイス"));
    label->setBuddy(choices_);
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        // The manufacturer stands in for a missing description; when both are empty, the entry
        // shows the path alone.
        const QString about = !port.description().isEmpty() ? port.description() : port.manufacturer();
        QString text = QStringLiteral("RS-232C/485  ") + port.systemLocation();
        if (!about.isEmpty())
            text += QStringLiteral(" — ") + about;
        auto* item = new QListWidgetItem(text, choices_);
        item->setData(Qt::UserRole, port.systemLocation());
    }
    // Added whatever ports exist, so the list is not empty and row 0 can be selected below: the
    // first serial port, or TCP/IP on a system without any.
    auto* tcp = new QListWidgetItem(QStringLiteral("TCP/IP"), choices_);
    tcp->setData(Qt::UserRole, kTcpEntry);
    choices_->setCurrentRow(0);
    layout->addWidget(choices_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("設定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("set"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(choices_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Reports the current row whether or not the dialog was accepted, so the caller must check the
// dialog's result first.
std::optional<FirstLinkChoice> FirstLinkDialog::choice() const
{
    const QListWidgetItem* item = choices_->currentItem();
    if (!item)
        return std::nullopt;
    const QString data = item->data(Qt::UserRole).toString();
    if (data == kTcpEntry)
        return FirstLinkChoice{true, {}};
    // The path is converted to the system's local 8-bit encoding.
    return FirstLinkChoice{false, data.toLocal8Bit().toStdString()};
}
