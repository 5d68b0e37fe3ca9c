// The title editor lets an operator type at most 56 bytes of code page 932 into a title: 56
// single-byte characters, 28 double-byte ones, or a mix. QLineEdit::setMaxLength counts
// characters, so the limit is a validator.
#pragma once

#include <cstddef>

#include <QValidator>

#include "model/config_image.h"

class QLineEdit;

class Cp932ByteLimitValidator : public QValidator {
    Q_OBJECT
public:
    explicit Cp932ByteLimitValidator(std::size_t max_bytes, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    std::size_t max_bytes() const { return max_bytes_; }

private:
    std::size_t max_bytes_;
};

// Puts the title limit (56 bytes) on `edit`.
void limit_title_edit(QLineEdit* edit, std::size_t max_bytes = tqz::kTitleWireBytes);
