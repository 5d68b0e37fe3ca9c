/*
 * Decides character by character what the device takes in a title, finds the refused one an edit
 * added, and widens half-width text. The verdict comes from encoding a character alone with
 * title_from_text and looking up its two bytes as a device code. The counting and comparing
 * functions rest on that verdict, while to_full_width works on Unicode values alone and does not
 * consult it.
 */
#include "gui/text/title_check.h"

#include <cstdint>
#include <map>

#include "core/model/field_encoding.h"
#include "gui/text/title_text.h"

namespace {

constexpr char32_t kHalfWidthKatakanaFirst = 0xFF61;
constexpr char32_t kHalfWidthKatakanaLast = 0xFF9F;
constexpr char16_t kCombiningVoiced = 0x3099;
constexpr char16_t kCombiningSemiVoiced = 0x309A;
constexpr char16_t kSpacingVoiced = 0x309B;      // ゛
constexpr char16_t kSpacingSemiVoiced = 0x309C;  // ゜

bool half_width_katakana(char32_t c)
{
    return c >= kHalfWidthKatakanaFirst && c <= kHalfWidthKatakanaLast;
}

}  // namespace

bool title_character_accepted(char32_t c)
{
    const std::optional<std::string> bytes = title_from_text(QString::fromUcs4(&c, 1));
    if (!bytes || bytes->size() != 2)
        return false;
    // The first byte is the high one: 0x82 0xA0 (あ) becomes 0x82A0. The casts to unsigned char
    // keep bytes from 0x80 up from being sign-extended.
    const auto pair = static_cast<std::uint16_t>(static_cast<unsigned char>((*bytes)[0]) << 8 |
                                                 static_cast<unsigned char>((*bytes)[1]));
    return tqz::title_pair_code(pair) != 0;
}

int refused_title_characters(const QString& text)
{
    int count = 0;
    for (const char32_t c : text.toUcs4()) {
        if (!title_character_accepted(c))
            ++count;
    }
    return count;
}

// Compares counts, not positions: each refused character in `text` uses up one of the same kind
// from `before`. With "a" before and "aa" now, the second 'a' is returned; moving or deleting
// characters returns nothing.
std::optional<char32_t> newly_refused_character(const QString& text, const QString& before)
{
    std::map<char32_t, int> held;
    for (const char32_t c : before.toUcs4()) {
        if (!title_character_accepted(c))
            ++held[c];
    }
    for (const char32_t c : text.toUcs4()) {
        if (title_character_accepted(c))
            continue;
        if (held[c] == 0)
            return c;
        --held[c];
    }
    return std::nullopt;
}

bool has_full_width_form(char32_t c)
{
    return (c >= 0x20 && c <= 0x7E) || half_width_katakana(c);
}

QString to_full_width(const QString& text)
{
    QString result;
    QString katakana;  // a run of half-width katakana, composed as one
    const auto flush = [&] {
        if (katakana.isEmpty())
            return;
        // Normalizing the run as a whole lets a mark meet its katakana: ｶ and ﾞ come out as ガ. A
        // mark with no partner in the run comes out as a combining character, handled below.
        const QString wide = katakana.normalized(QString::NormalizationForm_KC);
        katakana.clear();
        for (const QChar c : wide) {
            if (c.unicode() != kCombiningVoiced && c.unicode() != kCombiningSemiVoiced) {
                result += c;
                continue;
            }
            // A voiced mark typed after its katakana (ｶ, then ﾞ) joins it where a character
            // of both exists; otherwise it stays a mark of its own, in its spacing form.
            if (!result.isEmpty()) {
                // Tries the mark on the last character already written: a full-width カ followed by
                // ﾞ gives ガ, one unit, which replaces it. ア has no voiced form, so two units
                // remain and the mark is written as ゛.
                const QString joined = (QString(result.back()) + c).normalized(QString::NormalizationForm_C);
                if (joined.size() == 1) {
                    result.back() = joined.front();
                    continue;
                }
            }
            result += QChar(c.unicode() == kCombiningVoiced ? kSpacingVoiced : kSpacingSemiVoiced);
        }
    };
    for (const char32_t c : text.toUcs4()) {
        if (half_width_katakana(c)) {
            katakana += QString::fromUcs4(&c, 1);
            continue;
        }
        // The pending katakana precede `c`, so they must be written first to keep the order.
        flush();
        if (c == 0x20) {
            result += QChar(0x3000);  // the full-width space
        } else if (c > 0x20 && c <= 0x7E) {
            // The full-width forms run in ASCII order from U+FF01 for '!': 'A' is 0x41 - 0x21 +
            // 0xFF01 = 0xFF21. The space lies outside that row and is handled above.
            const char32_t wide = c - 0x21 + 0xFF01;
            result += QString::fromUcs4(&wide, 1);
        } else {
            result += QString::fromUcs4(&c, 1);
        }
    }
    // Writes a run that reaches the end of the text.
    flush();
    return result;
}
