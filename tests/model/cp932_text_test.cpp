#include "core/model/cp932_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tqz {
namespace {

struct Cp932Case {
    const char* name;
    std::string from;
    std::string to;
    bool exact;
};

// Each case converts to its result, and says whether it was exact; without being asked too.
template <std::size_t N>
void expect_conversions(const Cp932Case (&cases)[N], std::string (*convert)(std::string_view, bool*))
{
    for (const Cp932Case& c : cases) {
        bool exact = !c.exact;
        EXPECT_EQ(convert(c.from, &exact), c.to) << c.name;
        EXPECT_EQ(exact, c.exact) << c.name;
        EXPECT_EQ(convert(c.from, nullptr), c.to) << c.name;
    }
}

// Shift-JIS as Windows reads it: where the character sets of the two meet, the byte forms
// decide, and every byte that is no character is one U+FFFD.
TEST(Cp932Text, ReadsShiftJisAsWindowsDoes)
{
    const Cp932Case cases[] = {
        {"ascii and controls", std::string("TQZ 470\0\x1B\x7F", 10), std::string("TQZ 470\0\x1B\x7F", 10),
         true},
        {"backslash and tilde stay ascii", "\x5C\x7E", "\\~", true},
        {"half-width katakana", "\xA1\xB1\xCC\xDF\xD8\xDF", "｡ｱﾌﾟﾘﾟ", true},
        {"kanji, kana, full-width space", "\x93\xFA\x95\x74\x81\x40\x82\xA0", "日付　あ", true},
        {"not sign reads full-width", "\x81\xCA", "\xEF\xBF\xA2", true},  // U+FFE2
        {"NEC row 13", "\x87\x40\x87\x54", "①Ⅰ", true},
        {"NEC row 13 twin of a JIS symbol", "\x87\x90\x81\xE0", "≒≒", true},
        {"IBM extension", "\xFA\x40\xFA\x55\xFA\x5C\xFC\x4B", "ⅰ\xEF\xBF\xA4纊黑", true},
        {"NEC-selected IBM extension", "\xED\x40\xEE\xEF\xEE\xFC", "纊ⅰ＂", true},
        {"user-defined area", "\xF0\x40\xF9\xFC", "\xEE\x80\x80\xEE\x9D\x97", true},  // U+E000, U+E757
        {"bytes that are no character", "\x80\xA0\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"lead byte cut off", "A\x81", "A\uFFFD", false},
        {"lead byte with a bad trail byte", "\x81\x20\x81\x7F", "\uFFFD \uFFFD\x7F", false},
        {"empty rows", "\x85\x40\xEF\x40\x87\x9D", "\uFFFD@\uFFFD@\uFFFD\uFFFD", false},
        {"empty", "", "", true},
    };
    expect_conversions(cases, cp932_to_utf8);
}

// Text as Windows writes it: several characters share one form, an IBM extension takes its
// IBM form, and each character without a form is one '?'.
TEST(Cp932Text, WritesTextAsWindowsDoes)
{
    const Cp932Case cases[] = {
        {"ascii", "TQZ 470\r\n", "TQZ 470\r\n", true},
        {"yen sign and overline are ascii", "\u00A5\u203E\\~", "\x5C\x7E\x5C\x7E", true},
        {"half-width katakana", "｡ｱﾌﾟﾘ", "\xA1\xB1\xCC\xDF\xD8", true},
        {"kanji and kana", "日付，時刻", "\x93\xFA\x95\x74\x81\x43\x8E\x9E\x8D\x8F", true},
        {"not sign", "\u00AC\uFFE2", "\x81\xCA\x81\xCA", true},
        {"dashes", "\u2014\u2015\u2212\uFF0D", "\x81\x5C\x81\x5C\x81\x7C\x81\x7C", true},
        {"wave dash and full-width tilde", "\u301C\uFF5E\u2225", "\x81\x60\x81\x60\x81\x61", true},
        {"JIS symbol before its NEC row 13 twin", "≒∵", "\x81\xE0\x81\xE6", true},
        {"NEC row 13", "①Ⅰ", "\x87\x40\x87\x54", true},
        {"IBM extension in its IBM form", "ⅰ纊黑\uFFE4", "\xFA\x40\xFA\x5C\xFC\x4B\xFA\x55", true},
        {"private use as the user-defined area", "\uE000\uE757", "\xF0\x40\xF9\xFC", true},
        {"characters without a form", "a\u00E9b😀c\uFFFD\xC2\x80\uE758", "a?b?c???", false},
        {"no utf-8",
         "\xC0\xAF"
         "a\xE3\x81",
         "?a?", false},
        {"stray continuation byte",
         "\x80"
         "a",
         "?a", false},
        {"empty", "", "", true},
    };
    expect_conversions(cases, utf8_to_cp932);
}

// A conversion starts afresh: a cut-off character at the end of one text does not reach into
// the next, and a long text passes whole.
TEST(Cp932Text, ConversionsAreIndependentAndWhole)
{
    EXPECT_EQ(cp932_to_utf8("\x93"), "\uFFFD");
    EXPECT_EQ(cp932_to_utf8("\xFA"), "\uFFFD");
    EXPECT_EQ(utf8_to_cp932("\xE6\x97"), "?");
    EXPECT_EQ(utf8_to_cp932("\xA5"), "?");
    std::string sjis;
    std::string utf8;
    for (int i = 0; i < 1000; ++i) {
        sjis += "\x93\xFA\xB1";
        utf8 += "日ｱ";
    }
    EXPECT_EQ(cp932_to_utf8(sjis), utf8);
    EXPECT_EQ(utf8_to_cp932(utf8), sjis);
}

}  // namespace
}  // namespace tqz
