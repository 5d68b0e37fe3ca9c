// The title editor lets an operator type at most 56 bytes of code page 932 into a title: 56
// single-byte characters, 28 double-byte ones, or a mix. QLineEdit::setMaxLength counts
// characters, so the limit is a validator. It also refuses, as they are typed, characters
// that code page 932 cannot hold (they would otherwise be stored as "?"); device glyphs
// (text/title_text.h) count two bytes.
//
// A title loaded into the box may already be longer than the limit (a settings file can hold
// 58 bytes) or hold bytes that are no text: such a title can be shortened and edited, but no
// edit makes it longer or adds another character without a form.
#pragma once

#include <cstddef>

#include <QString>
#include <QValidator>

#include "core/model/config_image.h"

class QLineEdit;

class Cp932ByteLimitValidator : public QValidator {
    Q_OBJECT
public:
    explicit Cp932ByteLimitValidator(std::size_t max_bytes, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    // No fixup: a title over the limit stays as it is when the box loses focus or Enter is
    // pressed; only the operator's edits shorten it.

    std::size_t max_bytes() const { return max_bytes_; }

    // The text the box holds now (the edit reports each change); edits are measured against it.
    void set_current_text(const QString& text) { current_ = text; }

private:
    std::size_t max_bytes_;
    QString current_;
};

// Puts the title limit (56 bytes) on `edit`.
void limit_title_edit(QLineEdit* edit, std::size_t max_bytes = tqz::kTitleWireBytes);

// Loads a title into a box limited by limit_title_edit, as it is (also when it is over the
// limit), so that the operator's next edit is measured against it.
void load_title_edit(QLineEdit* edit, const QString& text);
