// What the device refuses of a title, character by character, as the title box takes it: a
// half-width character (one byte: ASCII, half-width katakana), which would also leave the
// title an odd number of bytes long, and a two-byte character without a device code (outside
// JIS levels 1 and 2, the NEC rows and the NEC-selected IBM extensions). The device's own
// characters read back into a title (text/title_text.h) are accepted. ASCII and half-width
// katakana have full-width forms the device takes.
#pragma once

#include <optional>

#include <QList>
#include <QString>

// Whether the device takes `c` in a title.
bool title_character_accepted(char32_t c);

// How many characters of `text` the device refuses.
int refused_title_characters(const QString& text);

// The first character of `text` the device refuses that `before` does not hold as often: the
// one an edit brought in. nullopt when the edit brought in none.
std::optional<char32_t> newly_refused_character(const QString& text, const QString& before);

// Whether `c` is ASCII (a space included) or half-width katakana, which have full-width forms.
bool has_full_width_form(char32_t c);

// `text` with ASCII and half-width katakana in their full-width forms (a half-width katakana
// followed by its voiced mark becomes one character: ｶﾞ → ガ); everything else unchanged.
QString to_full_width(const QString& text);
