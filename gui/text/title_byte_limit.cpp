#include "text/title_byte_limit.h"

#include <QLineEdit>

#include "text/cp932_codec.h"

Cp932ByteLimitValidator::Cp932ByteLimitValidator(std::size_t max_bytes, QObject* parent)
    : QValidator(parent), max_bytes_(max_bytes)
{
}

QValidator::State Cp932ByteLimitValidator::validate(QString& input, int& pos) const
{
    (void)pos;
    return cp932_length(input) <= max_bytes_ ? Acceptable : Invalid;
}

void Cp932ByteLimitValidator::fixup(QString& input) const
{
    input = truncate_to_cp932_bytes(input, max_bytes_);
}

void limit_title_edit(QLineEdit* edit, std::size_t max_bytes)
{
    edit->setValidator(new Cp932ByteLimitValidator(max_bytes, edit));
}
