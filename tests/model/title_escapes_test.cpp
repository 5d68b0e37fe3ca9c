#include "core/model/title_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace tqz {
namespace {

struct EscapeCase {
    const char* name;
    std::string title;  // the Shift-JIS bytes
    std::string text;   // their text form
};

// Every character that text gives back byte for byte is written as itself; every other form
// of the code page's extensions and every byte that is no character is written as an escape.
TEST(TitleEscapes, TitleBytesAndTheirTextFormGiveEachOtherBack)
{
    const EscapeCase cases[] = {
        {"plain characters", "\x82\x60\x93\xFA\xB1\xDF\x5C\x7E\x81\x40", "Ａ日ｱﾟ\\~　"},
        {"a brace of the title", "{a}", "{{a}"},
        {"user-defined character", "\x10\x20\x13\x05", "{G:A365}{G:A64A}"},
        {"IBM extension as itself", "\xFA\x40\xFA\x5C\xFA\x55", "ⅰ纊\uFFE4"},
        {"its NEC-selected twin", "\xED\x40\xEE\xEF\xEE\xFC", "{NEC:纊}{NEC:ⅰ}{NEC:＂}"},
        {"NEC-selected form of a JIS symbol", "\xEE\xF9", "{X:EEF9}"},
        {"NEC row 13", "\x87\x40\x87\x54", "①Ⅰ"},
        {"NEC row 13 twin of a JIS symbol", "\x87\x90\x81\xE0", "{X:8790}≒"},
        {"IBM twin of NEC row 13", "\xFA\x4A", "{X:FA4A}"},
        {"not sign", "\x81\xCA", "\uFFE2"},
        {"user-defined area", "\xF0\x40\xF9\xFC", "{X:F040}{X:F9FC}"},
        {"bytes that are no character", "\x80\xA0\xFD\xFF", "{X:80}{X:A0}{X:FD}{X:FF}"},
        {"lead byte with a bad trail byte", "\x81\x20\x85\x40", "{X:8120}{X:8540}"},
        {"lead byte cut off", "A\x81", "A{X:81}"},
        {"controls", "a\x1B\x7F", "a{X:1B}{X:7F}"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(escaped_title_text(c.title), c.text) << c.name;
        const TitleBytes back = escaped_title_bytes(c.text);
        ASSERT_TRUE(back.bytes) << c.name << ": " << back.error;
        EXPECT_EQ(*back.bytes, c.title) << c.name;
    }
}

struct TextCase {
    const char* name;
    std::string text;
    std::string title;  // empty: refused with `error`
    std::string error;
};

// Text that several characters share a form for is taken in that form; text without one is
// refused, saying why.
TEST(TitleEscapes, TextTakesTheFormsOfTheCodePage)
{
    const TextCase cases[] = {
        {"yen sign and overline", "\u00A5\u203E", "\x5C\x7E", ""},
        {"not sign", "\u00AC", "\x81\xCA", ""},
        {"wave dash", "\u301C", "\x81\x60", ""},
        {"private use", "\uE000", "\xF0\x40", ""},
        {"character without a form", "a\u00E9", "",
         "\"a\u00E9\" holds a character that Shift-JIS cannot hold"},
        {"emoji", "ab{X:41}😀", "", "\"😀\" holds a character that Shift-JIS cannot hold"},
        {"no utf-8", "\xC0\xAF", "", "\"\xC0\xAF\" holds a character that Shift-JIS cannot hold"},
        {"NEC form of a plain kanji", "{NEC:日}", "",
         "{NEC:日} names no character with an NEC-selected form"},
        {"NEC form of no character", "{NEC:\u00E9}", "",
         "{NEC:\u00E9} names no character with an NEC-selected form"},
    };
    for (const TextCase& c : cases) {
        const TitleBytes back = escaped_title_bytes(c.text);
        if (c.title.empty()) {
            EXPECT_FALSE(back.bytes) << c.name;
            EXPECT_EQ(back.error, c.error) << c.name;
        } else {
            ASSERT_TRUE(back.bytes) << c.name << ": " << back.error;
            EXPECT_EQ(*back.bytes, c.title) << c.name;
        }
    }
}

}  // namespace
}  // namespace tqz
