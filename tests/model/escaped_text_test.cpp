#include "core/model/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tqz {
namespace {

struct EscapeCase {
    const char* name;
    std::string in;
    std::string bytes;  // escape_bytes
    std::string text;   // escape_text
};

TEST(EscapedText, WireBytesAndTextKeepOnlyWhatIsPrintable)
{
    const EscapeCase cases[] = {
        {"ascii", "GO 12", "GO 12", "GO 12"},
        {"line ends and tab", "a\r\nb\tc", "a\\r\\nb\\tc", "a\\r\\nb\\tc"},
        {"backslash", "a\\b", "a\\\\b", "a\\\\b"},
        {"nul and escape", std::string("\0\x1B[2J", 5), "\\x00\\x1B[2J", "\\x00\\x1B[2J"},
        {"delete", "\x7F", "\\x7F", "\\x7F"},
        // 朝 in UTF-8: a character of the text, three bytes of the wire.
        {"utf-8 kanji", "\xE6\x9C\x9D", "\\xE6\\x9C\\x9D", "\xE6\x9C\x9D"},
        // U+009B (CSI) and U+2028 (line separator) are controls of a terminal or a viewer.
        {"c1 control",
         "\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J", "\\xC2\\x9B2J"},
        {"line separator", "\xE2\x80\xA8", "\\xE2\\x80\\xA8", "\\xE2\\x80\\xA8"},
        // Shift-JIS bytes passed as text are no UTF-8: escaped byte by byte.
        {"shift-jis", "\x92\xA9", "\\x92\\xA9", "\\x92\\xA9"},
        {"cut sequence", "\xE6\x9C", "\\xE6\\x9C", "\\xE6\\x9C"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"private use glyph", "\xEE\x80\x80", "\\xEE\\x80\\x80", "\xEE\x80\x80"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(escape_bytes(c.in), c.bytes) << c.name;
        EXPECT_EQ(escape_text(c.in), c.text) << c.name;
    }
}

}  // namespace
}  // namespace tqz
