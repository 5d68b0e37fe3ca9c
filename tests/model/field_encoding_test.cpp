#include "core/model/field_encoding.h"

#include <gtest/gtest.h>

#include "core/link/link_state.h"
#include "core/model/config_image.h"

namespace tqz {
namespace {

std::string repeat(std::string_view text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

class TitleTest : public ::testing::Test {
protected:
    TitleTest() { reset_config_image(image, link); }
    ConfigImage image;
    LinkState link;
};

TEST(DecimalFields, FormatAndParseFixedWidth)
{
    EXPECT_EQ(two_digits(5), "05");
    EXPECT_EQ(three_digits(256), "256");
    EXPECT_EQ(three_digits(7), "007");
    EXPECT_EQ(parse_2digits("31"), 31);
    EXPECT_EQ(parse_3digits("104"), 104);
    EXPECT_EQ(parse_hex_byte("7E"), 0x7E);
}

TEST(DecimalFields, OutOfRangeValuesAreClampedToDigits)
{
    EXPECT_EQ(two_digits(150), "99");
    EXPECT_EQ(two_digits(-3), "00");
    EXPECT_EQ(three_digits(1000), "999");
}

TEST(DecimalFields, CheckedParsersRejectShortOrNonDigitFields)
{
    EXPECT_EQ(parse_decimal_field("SD05", 2, 2), 5);
    EXPECT_EQ(parse_decimal_field("SD0", 2, 2), std::nullopt);
    EXPECT_EQ(parse_decimal_field("SD0x", 2, 2), std::nullopt);
    EXPECT_EQ(parse_decimal_field("AB", 5, 1), std::nullopt);
    EXPECT_EQ(parse_hex_field("7e", 0), 0x7E);
    EXPECT_EQ(parse_hex_field("7G", 0), std::nullopt);
    EXPECT_EQ(parse_hex_field("7", 0), std::nullopt);
}

struct CodePair {
    std::uint16_t sjis;
    std::uint16_t jis;
};

class ShiftJisJis : public ::testing::TestWithParam<CodePair> {};

TEST_P(ShiftJisJis, ConvertsBothWays)
{
    const CodePair pair = GetParam();
    EXPECT_EQ(sjis_to_jis(pair.sjis), pair.jis) << std::hex << pair.sjis;
    EXPECT_EQ(jis_to_sjis(pair.jis), pair.sjis) << std::hex << pair.jis;
}

INSTANTIATE_TEST_SUITE_P(Corners, ShiftJisJis,
                         ::testing::Values(CodePair{0x8140, 0x2121},  // full-width space
                                           CodePair{0x8260, 0x2341},  // Ａ
                                           CodePair{0x829F, 0x2421},  // ぁ, trail 0x9F: even row
                                           CodePair{0x817E, 0x215F},  // last trail below 0x7F
                                           CodePair{0x8180, 0x2160},  // first trail above 0x7F
                                           CodePair{0x889F, 0x3021},  // 亜, first level-1 kanji
                                           CodePair{0x9FFC, 0x5E7E},  // last row below 0xE0
                                           CodePair{0xE040, 0x5F21},  // first row from 0xE0
                                           CodePair{0xEAA4, 0x7426},  // last level-2 kanji
                                           CodePair{0x8740, 0x2D21},  // NEC row 13
                                           CodePair{0xED40, 0x7921},  // NEC-selected IBM ext.
                                           CodePair{0xEEFC, 0x7C7E}));

TEST(ShiftJisJis, InvalidCodesGiveZero)
{
    EXPECT_EQ(sjis_to_jis(0xF040), 0);  // user-defined area
    EXPECT_EQ(sjis_to_jis(0xF9FC), 0);
    EXPECT_EQ(sjis_to_jis(0xFA40), 0);  // IBM extension, first copy
    EXPECT_EQ(sjis_to_jis(0x4142), 0);  // two half-width letters
    EXPECT_EQ(sjis_to_jis(0x817F), 0);  // 0x7F is no trail byte
    EXPECT_EQ(sjis_to_jis(0x81FD), 0);
    EXPECT_EQ(jis_to_sjis(0x2120), 0);
    EXPECT_EQ(jis_to_sjis(0x7F21), 0);
    EXPECT_EQ(jis_to_sjis(0x0000), 0);
}

TEST(IbmExtension, MovesTheFirstCopyOntoTheNecSelectedTwin)
{
    EXPECT_EQ(move_ibm_extension(0xFA40), 0xEEEF);  // small roman numeral one
    EXPECT_EQ(move_ibm_extension(0xFA55), 0xEEFA);
    EXPECT_EQ(move_ibm_extension(0xFA5C), 0xED40);  // first IBM kanji
    EXPECT_EQ(move_ibm_extension(0xFA80), 0xED63);
    EXPECT_EQ(move_ibm_extension(0xFA9C), 0xED80);
    EXPECT_EQ(move_ibm_extension(0xFB40), 0xEDE1);
    EXPECT_EQ(move_ibm_extension(0xFC4B), 0xEEEC);  // last IBM kanji
    EXPECT_EQ(move_ibm_extension(0xFA4A), 0xFA4A);  // roman numerals stay and are refused
    EXPECT_EQ(move_ibm_extension(0xFA5B), 0xFA5B);
    EXPECT_EQ(move_ibm_extension(0x8140), 0x8140);
}

TEST_F(TitleTest, TwoFullWidthLettersOnPageOne)
{
    image.page_title[0] = "\x82\x60\x82\x61";
    EXPECT_EQ(encode_title_command(image, 0), "CA001"
                                              "2341"
                                              "2342" +
                                                  repeat("2121", 26) + "\r\n");
}

TEST_F(TitleTest, EmptyTitleIsSentAsFullWidthSpacesAndReadBackEmpty)
{
    const auto command = encode_title_command(image, 255);
    ASSERT_TRUE(command);
    EXPECT_EQ(*command, "CA256" + repeat("2121", 28) + "\r\n");
    EXPECT_EQ(command->size(), 119u);
    image.page_title[255] = "x";
    ASSERT_TRUE(decode_title_reply(image, command->substr(0, 117)));
    EXPECT_EQ(image.page_title[255], "");
}

TEST_F(TitleTest, LengthRules)
{
    image.page_title[1] = repeat("\x82\x60", 28);  // exactly 56 bytes
    ASSERT_TRUE(pad_title(image, 1));
    EXPECT_EQ(*pad_title(image, 1), image.page_title[1]);
    image.page_title[1] += "A";  // 57 bytes
    EXPECT_FALSE(pad_title(image, 1));
    EXPECT_FALSE(encode_title_command(image, 1));
    image.page_title[1] = "\x82\x60"
                          "A";  // odd
    EXPECT_FALSE(pad_title(image, 1));
    image.page_title[1] = "AB";  // even, but two half-width letters pair into no code
    EXPECT_FALSE(encode_title_command(image, 1));
    image.page_title[1] = "\xF0\x40";  // user-defined area of the code page
    EXPECT_FALSE(encode_title_command(image, 1));
    // Lead byte 0xEF gives JIS rows 0x7D and 0x7E: no character, and above the last code a
    // title carries as a character (the device and the decoder take them for device codes).
    for (const char* pair : {"\xEF\x40", "\xEF\x9E", "\xEF\x9F", "\xEF\xFC"}) {
        image.page_title[1] = std::string("\x82\x60") + pair;
        EXPECT_FALSE(encode_title_command(image, 1)) << std::hex << (static_cast<unsigned char>(pair[1]) + 0);
    }
    image.page_title[1] = "\xEE\xFC";  // the last code below that line is sent
    EXPECT_TRUE(encode_title_command(image, 1));
    // Two zero bytes are no character: their device code would end the title when read back
    // (a case the fuzzer found); one zero byte in a device pair is sent.
    image.page_title[1] = std::string("\x82\x60\0\0\x82\x61", 6);
    EXPECT_FALSE(encode_title_command(image, 1));
    image.page_title[1] = std::string("\x11\0", 2);
    EXPECT_TRUE(encode_title_command(image, 1));
}

TEST_F(TitleTest, IbmExtensionKanjiIsSentAsItsTwinAndReadBackAsTheTwin)
{
    image.page_title[2] = "\xFA\x5C";
    const auto command = encode_title_command(image, 2);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->substr(5, 4), "7921");
    ASSERT_TRUE(decode_title_reply(image, *command));
    EXPECT_EQ(image.page_title[2], "\xED\x40");
    image.page_title[2] = "\xFA\x4A";  // IBM roman numeral without a twin
    EXPECT_FALSE(encode_title_command(image, 2));
}

TEST_F(TitleTest, DeviceCodesOfUserDefinedCharactersRoundTrip)
{
    const std::string reply = "CA003"
                              "A365"
                              "2341"
                              "A445" +
                              repeat("2121", 25) + "\r\n";
    ASSERT_TRUE(decode_title_reply(image, reply));
    // 0xA445 - 0x9345 = 0x1100: the zero byte is part of the title, not its end.
    EXPECT_EQ(image.page_title[2], std::string("\x10\x20\x82\x60\x11\x00", 6));
    EXPECT_EQ(encode_title_command(image, 2), reply);
}

TEST_F(TitleTest, CodeConvertedToZeroEndsTheTitleThere)
{
    // An invalid JIS code, and the device code 0x9345, whose pair would be two zero bytes.
    for (const char* code : {"0000", "9345"}) {
        ASSERT_TRUE(decode_title_reply(image, "CA001"
                                              "2341" +
                                                  std::string(code) + "2342" + repeat("2121", 25)));
        EXPECT_EQ(image.page_title[0], "\x82\x60") << code;
    }
}

TEST_F(TitleTest, MalformedRepliesStoreNothing)
{
    image.page_title[0] = "\x82\x60";
    const std::string digits = repeat("2342", 28);
    for (const std::string& line :
         {"CA001" + digits.substr(0, 111), "CA000" + digits, "CA257" + digits, "CA0x1" + digits,
          "CA001" + digits.substr(0, 50) + "G" + digits.substr(51)}) {
        EXPECT_FALSE(decode_title_reply(image, line)) << line;
        EXPECT_EQ(image.page_title[0], "\x82\x60");
    }
}

TEST(ContainsSuffix4, SeesThePatternOnlyAfterTheFirstCharacter)
{
    EXPECT_TRUE(contains_suffix4("a.dat", ".dat"));
    EXPECT_FALSE(contains_suffix4(".dat", ".dat"));
    EXPECT_FALSE(contains_suffix4("A.DAT", ".dat"));
    EXPECT_TRUE(contains_suffix4("conf.dat.bak", ".dat"));
    EXPECT_FALSE(contains_suffix4("conf", ".dat"));
    EXPECT_FALSE(contains_suffix4("", ".dat"));
}

}  // namespace
}  // namespace tqz
