/*
 * Judges each edit of a title box against the text the box held before it, not against the limit
 * alone. The validator keeps that text in current_, which textChanged updates after an edit has
 * passed; loading a title sets it beforehand.
 */
#include "gui/text/title_byte_limit.h"

#include <algorithm>

#include <QLineEdit>
#include <QList>

#include "gui/text/title_text.h"

namespace {

// Characters of `text` that a title cannot hold.
int characters_without_form(const QString& text)
{
    int count = 0;
    for (const char32_t c : text.toUcs4()) {
        if (!title_from_text(QString::fromUcs4(&c, 1)))
            ++count;
    }
    return count;
}

}  // namespace

Cp932ByteLimitValidator::Cp932ByteLimitValidator(std::size_t max_bytes, QObject* parent)
    : QValidator(parent), max_bytes_(max_bytes)
{
}

QValidator::State Cp932ByteLimitValidator::validate(QString& input, int& pos) const
{
    (void)pos;
    const int without_form = characters_without_form(input);
    if (without_form > characters_without_form(current_))
        return Invalid;
    const std::size_t bytes = title_text_bytes(input);
    // With a limit of 56 and a held title of 58 bytes, an edit giving 57 or 58 passes and 59 is
    // refused.
    if (bytes > std::max(max_bytes_, title_text_bytes(current_)))
        return Invalid;
    return bytes <= max_bytes_ && without_form == 0 ? Acceptable : Intermediate;
}

void limit_title_edit(QLineEdit* edit, std::size_t max_bytes)
{
    // The edit as parent owns the validator and lets load_title_edit find it among its direct
    // children.
    auto* validator = new Cp932ByteLimitValidator(max_bytes, edit);
    validator->set_current_text(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, validator, &Cp932ByteLimitValidator::set_current_text);
    edit->setValidator(validator);
}

void load_title_edit(QLineEdit* edit, const QString& text)
{
    if (auto* validator = edit->findChild<Cp932ByteLimitValidator*>(QString(), Qt::FindDirectChildrenOnly))
        validator->set_current_text(text);
    edit->setText(text);
}
