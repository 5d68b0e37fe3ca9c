#include "link/ip_address_edit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("byte%1").arg(i));
        field->setAccessibleName(QStringLiteral("IP %1").arg(i + 1));
        field->setMaxLength(3);
        field->setValidator(new QIntValidator(0, 255, field));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
        fields_[i] = field;
        if (i != 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        layout->addWidget(field);
    }
    layout->addStretch(1);
}

tqz::Ipv4 IpAddressEdit::address() const
{
    tqz::Ipv4 address{};
    for (std::size_t i = 0; i < fields_.size(); ++i)
        address[i] = static_cast<std::uint8_t>(std::min(fields_[i]->text().toInt(), 255));
    return address;
}

void IpAddressEdit::set_address(const tqz::Ipv4& address)
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(QString::number(address[i]));
}

void IpAddressEdit::clear()
{
    for (QLineEdit* field : fields_)
        field->clear();
}
