#include "gui/link/ip_address_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QValidator>

namespace {

constexpr int kFieldDigits = 3;

// One field takes up to three digits of at most 255; a text with dots (a whole address being
// typed or pasted) passes, to be spread over the fields.
class AddressFieldValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        (void)position;
        if (input.contains(QLatin1Char('.'))) {
            for (const QChar c : input) {
                if (!c.isDigit() && c != QLatin1Char('.') && !c.isSpace())
                    return Invalid;
            }
            return Intermediate;
        }
        if (input.isEmpty())
            return Intermediate;
        if (input.size() > kFieldDigits)
            return Invalid;
        for (const QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

// The digits of `part`, cut to what one field takes.
QString field_text(const QString& part)
{
    QString digits;
    for (const QChar c : part) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    digits.truncate(kFieldDigits);
    if (digits.toInt() > 255)
        digits = QStringLiteral("255");
    return digits;
}

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("byte%1").arg(i));
        field->setValidator(new AddressFieldValidator(field));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
        field->installEventFilter(this);
        fields_[i] = field;
        const int index = static_cast<int>(i);
        connect(field, &QLineEdit::textEdited, this,
                [this, index](const QString& text) { take_text(index, text); });
        if (i != 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        layout->addWidget(field);
    }
    layout->addStretch(1);
    set_accessible_names(QStringLiteral("IP"));
}

void IpAddressEdit::set_accessible_names(const QString& name)
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setAccessibleName(QStringLiteral("%1 %2").arg(name).arg(i + 1));
}

tqz::Ipv4 IpAddressEdit::address() const
{
    tqz::Ipv4 address{};
    for (std::size_t i = 0; i < fields_.size(); ++i)
        address[i] = static_cast<std::uint8_t>(std::min(field_text(fields_[i]->text()).toInt(), 255));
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

void IpAddressEdit::move_to(int index, bool select)
{
    if (index < 0 || index >= static_cast<int>(fields_.size()))
        return;
    QLineEdit* next = fields_[static_cast<std::size_t>(index)];
    next->setFocus(Qt::TabFocusReason);
    if (select)
        next->selectAll();
    else
        next->end(false);
}

void IpAddressEdit::take_text(int index, const QString& text)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    if (!text.contains(QLatin1Char('.'))) {
        // A third digit typed at the end completes the field.
        if (text.size() == kFieldDigits && field->cursorPosition() == kFieldDigits)
            move_to(index + 1, true);
        return;
    }
    // A dotted text: its numbers go to this field and the ones after it; a dot at its end
    // (typed after a number) moves on to the next field.
    QStringList parts = text.trimmed().split(QLatin1Char('.'));
    const bool moves_on = parts.size() > 1 && parts.back().isEmpty();
    if (moves_on)
        parts.removeLast();
    int last = index;
    for (qsizetype part = 0; part < parts.size() && index + part < static_cast<int>(fields_.size()); ++part) {
        last = index + static_cast<int>(part);
        fields_[static_cast<std::size_t>(last)]->setText(field_text(parts[part]));
    }
    if (fields_[static_cast<std::size_t>(last)]->text().isEmpty() && last == index)
        return;  // a dot in an empty field: it stays there
    if (moves_on)
        move_to(last + 1, true);
    else
        move_to(last, false);
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Where a dialog gives Enter in the fields a meaning of its own (the client dialog
        // adds the address), Enter goes no further; elsewhere it presses the default button.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            isSignalConnected(QMetaMethod::fromSignal(&IpAddressEdit::return_pressed))) {
            emit return_pressed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
