/*
 * Checks that a settings image survives export to YAML and the import back, and that faulty YAML
 * is refused with exact messages. Images come from defaults(), and results are compared as
 * settings-file bytes, single fields or whole images. exotic() serves two tests: one sends its
 * values through both directions, the other looks for their literal spelling in the export. Values
 * outside a setting's range travel under the !unchecked tag, while values such as hour 25 without
 * it must be refused. The sample files and the documented example are read below TQZ_SOURCE_DIR,
 * so the source tree must be present at run time.
 */
#include "core/model/settings_yaml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/link/link_state.h"
#include "core/model/settings_file.h"
#include "core/model/title_escapes.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

namespace fs = std::filesystem;

// The LinkState exists just for the reset call and is gone on return; the caller owns the image.
std::unique_ptr<ConfigImage> defaults()
{
    auto image = std::make_unique<ConfigImage>();
    LinkState link;
    reset_config_image(*image, link);
    return image;
}

// The settings file of `image` after an export and an import into the defaults.
std::string round_trip(const ConfigImage& image)
{
    // The checks here are EXPECT, not ASSERT, because gtest's ASSERT macros return without a value
    // and do not compile in a function that returns a string. After a failed import the bytes of
    // `back` are still returned, so the caller's comparison fails as well. Zero missing settings
    // means the export wrote out every setting that the import counts.
    const std::string text = settings_yaml(image);
    const auto back = defaults();
    const TextImportResult result = import_settings_yaml(text, *back);
    EXPECT_TRUE(result.ok) << (result.errors.empty() ? "" : import_error_line("export", result.errors[0]));
    EXPECT_EQ(result.missing, 0);
    return settings_file_bytes(*back);
}

// Titles with every kind of byte a settings file can hold, values no dialog gives, 2-line mode.
std::unique_ptr<ConfigImage> exotic()
{
    auto image = defaults();
    image->page_mode = 1;
    image->page_title[0] = "\x91\xE6\x88\xEA\x89\xEF\x8B\x63\x8E\xBA";  // 第一会議室
    // The export shows a glyph pair as its two bytes, high byte first, plus 0x9345: 0x1020 gives
    // {G:A365} and 0x1305 gives {G:A64A}.
    image->page_title[1] = std::string("\x10\x20\x13\x05\x82\x60", 6);  // two glyphs and Ａ
    // Both codes stand for the same character, 纊. The export writes FA 5C plainly and ED 40 as
    // {NEC:纊}; without that mark both would come back as one code and the bytes would differ.
    image->page_title[2] = "\xFA\x5C\xED\x40";                          // IBM and NEC forms
    image->page_title[3] = "\x87\x90\x81\xE0";                          // NEC row 13 ≒ and its twin
    // The last byte is the first half of a two-byte character with nothing after it, so the export
    // has to spell it alone, as {X:81}.
    image->page_title[4] = "\xF0\x40\xFA\x4A\x81";                      // user-defined, IBM numeral, cut
    // The bytes 01 20 start at offset 4 and are therefore read as a glyph pair, so that space
    // becomes part of {G:9465}, while the space after the s stays text.
    image->page_title[5] = "{a}\x7F\x01 s \xB1";                        // brace, controls, ｱ
    image->page_title[6] = "\x82\x60\x81\x40\x81\x40";                  // trailing full-width spaces
    image->page_title[7] = "s";
    image->page_title[8] = " ";
    image->page_title[9] = std::string("\x10\x09\x10\x0B", 4);  // glyph pairs with a tab, a VT
    // Indexes count from 0 and the YAML keys from 1, so [3][4] is exported under 日 04, パターン番号 05.
    image->schedule_hour[3][4] = 25;
    image->schedule_minute[3][4] = -1;
    image->schedule_page[3][5] = 200;  // a page 2-line mode lacks
    image->schedule_page[3][6] = 256;  // page 129 of 2-line mode
    image->schedule_page[3][7] = 128;  // PAS
    // Writing this as plain OFF would lose the number 300, so the export keeps it as !unchecked
    // 300.
    image->schedule_page[3][8] = 300;  // off, not as stored by the dialogs
    image->alarm_hold_time = "1a";
    image->connector_page[2] = 200;
    image->power_on_page = 256;
    // One above the range 0..104 that the import accepts without the tag.
    image->offset_top = 105;
    image->remote_mode = 9;
    image->char_colour[10] = 10;
    image->auto_switch_time[3] = -5;
    // The largest int, and below it the smallest, written as a subtraction because 2147483648 does
    // not fit an int literal. Both must pass through the text without overflow.
    image->eth_time_register = 2147483647;
    image->date_range = -2147483647 - 1;
    return image;
}

TEST(SettingsYaml, EverySettingsFileComesBackByteForByte)
{
    // Paths are gathered first so that their number can be checked before any is used.
    std::vector<std::string> files;
    const fs::path fuzz_inputs = fs::path(TQZ_SOURCE_DIR) / "fuzz";
    for (const char* folder : {"corpus/settings_file", "regressions/settings_file"}) {
        // With the error code given, a folder that cannot be opened yields an empty range instead
        // of an exception.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fuzz_inputs / folder, ec))
            files.push_back(entry.path().string());
    }
    // Without this check, missing folders would leave the loop below empty and the test would pass
    // on them.
    ASSERT_GE(files.size(), 3u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const auto image = defaults();
        if (!read_settings_file(*image, file).ok)
            continue;  // the YAML seeds
        // The expected bytes are written anew from the image that was read, not taken from the
        // file on disk, so this compares two outputs of settings_file_bytes.
        EXPECT_EQ(round_trip(*image), settings_file_bytes(*image));
    }
    const auto strange = exotic();
    EXPECT_EQ(round_trip(*strange), settings_file_bytes(*strange));
    const auto plain = defaults();
    EXPECT_EQ(round_trip(*plain), settings_file_bytes(*plain));
}

// What an export says, literally, where a reader looks.
TEST(SettingsYaml, ExportNamesSettingsAsTheDialogsDo)
{
    // The temporary image from exotic() lives until the end of this statement, long enough for the
    // export to read it.
    const std::string text = settings_yaml(*exotic());
    // Each fragment is searched for on its own, so the order between fragments is not checked.
    // Those ending in a line break fix the whole rest of the line; the titles ending in a comma
    // leave the later fields open. A number after !unchecked is the stored one, not a page number:
    // the 256 in schedule_page appears as 256 although it means page 129.
    for (const char* expected : {
             "アラームの設定:\n  表示: \"ON\"\n  モード: \"Internal\"\n  入力極性: \"Make\"\n  リターン: "
             "\"ON\"\n"
             "  保持時間: !unchecked \"1a\"\n  コネクター番号割り付け:\n    No.1: 1\n    No.2: 2\n"
             "    No.3: !unchecked 200\n",
             "  ページ モード: \"Line 2\"\n",
             "  電源投入時ページ: !unchecked 256\n",  // page 129, which 2-line mode lacks
             "  \"001\": {タイトル: \"第一会議室\", 表示位置: \"下\", 自動切換え: 3, 文字色: 7, 縁取り色: 0, "
             "背景塗りつぶし: \"OFF\", 文字レベル: \"H\"}  # 001T\n",
             "  \"002\": {タイトル: \"{G:A365}{G:A64A}Ａ\",",
             "  \"003\": {タイトル: \"纊{NEC:纊}\",",
             "  \"004\": {タイトル: \"{X:8790}≒\",",
             "  \"005\": {タイトル: !unchecked \"{X:F040}{X:FA4A}{X:81}\",",
             "  \"006\": {タイトル: !unchecked \"{{a}{X:7F}{G:9465}s ｱ\",",  // 01 20 at an even offset
             "  \"007\": {タイトル: \"Ａ　　\",",
             "  日 04:\n",
             "    パターン番号 05: {hour: !unchecked 25, minute: !unchecked -1, page: \"OFF\"}\n",
             "    パターン番号 06: {hour: 5, minute: 0, page: !unchecked 200}\n",
             "    パターン番号 07: {hour: 6, minute: 0, page: !unchecked 256}\n",
             "    パターン番号 08: {hour: 7, minute: 0, page: PAS}\n",
             "    パターン番号 09: {hour: 8, minute: 0, page: !unchecked 300}\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

// The byte run is tried from offset 0 and again without its first byte. That moves each remaining
// byte between even and odd offsets, which matters because glyph pairs are recognised by offset.
// The third title holds the first and last codes of the NEC and IBM extension ranges, and the last
// one has braces that could be mistaken for escapes.
TEST(SettingsYaml, TitleEscapesGiveEveryByteBack)
{
    std::string all;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (const std::string& title :
         {all, all.substr(1), std::string("\xED\x40\xEE\xFC\xFA\x40\xFC\x4B"), std::string("{{{}}}")}) {
        const TitleBytes back = escaped_title_bytes(escaped_title_text(title));
        // Must stop the test here, since the next line dereferences back.bytes.
        ASSERT_TRUE(back.bytes) << back.error;
        EXPECT_EQ(*back.bytes, title);
    }
}

struct BadFile {
    const char* name;
    const char* text;
    // The full list in order: an extra, absent or reordered message fails the case.
    std::vector<std::string> errors;  // import_error_line of each, for the file "in.yaml"
};

// Nothing of a refused file is stored; every error names its line and setting.
TEST(SettingsYaml, ImportRefusesBadFilesWhole)
{
    const std::vector<BadFile> cases{
        {"hour of 25",
         "スケジュール:\n  日 02:\n    パターン番号 03: {hour: 25, minute: 0, page: 1}\n",
         {"in.yaml:3: スケジュール 日 02 パターン番号 03 hour: \"25\" is not a whole number 0..23"}},
        {"page the mode lacks",
         "その他:\n  ページ モード: Line 2\nスケジュール:\n  日 01:\n    パターン番号 01: {hour: 0, minute: "
         "0, "
         "page: 129}\n",
         {"in.yaml:5: スケジュール 日 01 パターン番号 01 page: \"129\" is not a page 1..128, PAS or OFF"}},
        {"power-on page the mode lacks",
         "その他:\n  ページ モード: Line 2\n  電源投入時ページ: 200\n",
         {"in.yaml:3: その他 電源投入時ページ: \"200\" is not a page 1..128 or PAS"}},
        {"title the device refuses",
         "ページ:\n  \"001\": {タイトル: \"AB\"}\n",
         {"in.yaml:2: ページ 001 タイトル: ＪＩＳ第１水準,第２水準以外の字が選択されてます (at most 28 "
          "full-width characters of JIS levels 1 and 2; the send refuses it)"}},
        {"title too long even unchecked",
         "ページ:\n  \"001\": {タイトル: !unchecked "
         "\"ＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡ\"}\n",
         {"in.yaml:2: ページ 001 タイトル: the title is longer than the 59 bytes a title can hold"}},
        {"unknown key",
         "アラームの設定:\n  入力極性: Make\n  保持時間: \"010\"\n  保持時刻: \"010\"\n",
         {"in.yaml:4: アラームの設定 保持時刻: unknown key"}},
        {"unknown group", "アラーム:\n  入力極性: Make\n", {"in.yaml:1: アラーム: unknown key"}},
        {"duplicate key",
         "アラームの設定:\n  入力極性: Make\n  入力極性: Break\n",
         {"in.yaml:3: アラームの設定 入力極性: the key comes twice"}},
        {"choice not an entry",
         "日付＆時刻の設定:\n  表示サイズ: LARGE\n",
         {"in.yaml:2: 日付＆時刻の設定 表示サイズ: \"LARGE\" is not one of \"SMALL\", \"NORMAL\""}},
        {"hold time below 3 seconds",
         "アラームの設定:\n  保持時間: \"02\"\n",
         {"in.yaml:2: アラームの設定 保持時間: \"02\" is not 1 to 3 digits of at least 3 seconds"}},
        {"unknown escape",
         "ページ:\n  \"010\": {タイトル: \"{Q:12}\"}\n",
         {"in.yaml:2: ページ 010 タイトル: {Q:12} is no escape (a \"{\" of the title is written \"{{\")"}},
        {"character without Shift-JIS",
         "ページ:\n  \"010\": {タイトル: \"é\"}\n",
         {"in.yaml:2: ページ 010 タイトル: \"é\" holds a character that Shift-JIS cannot hold"}},
        {"line 257", "ページ:\n  \"257\": {タイトル: \"\"}\n", {"in.yaml:2: ページ 257: unknown key"}},
        {"unknown tag",
         "その他:\n  上表示オフセット: !!str 5\n",
         {"in.yaml:2: その他 上表示オフセット: unknown tag tag:yaml.org,2002:str (only !unchecked is "
          "known)"}},
        {"a list", "- 1\n- 2\n", {"in.yaml:1: the file holds no map of settings groups"}},
        {"not YAML", "その他: {\n", {"in.yaml:2: not YAML: end of map flow not found"}},
        {"two errors at once",
         "その他:\n  上表示オフセット: 105\n  下表示オフセット: x\n",
         {"in.yaml:2: その他 上表示オフセット: \"105\" is not a whole number 0..104",
          "in.yaml:3: その他 下表示オフセット: \"x\" is not a whole number 0..104"}},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = defaults();
        // Puts a known title in place before the import, so that a refused import which cleared it
        // would be noticed.
        image->page_title[0] = "\x82\x60";
        // The copy has to be taken before the import, which works on the image in place.
        const auto before = std::make_unique<ConfigImage>(*image);
        const TextImportResult result = import_settings_yaml(c.text, *image);
        EXPECT_FALSE(result.ok);
        std::vector<std::string> lines;
        for (const TextImportError& error : result.errors)
            lines.push_back(import_error_line("in.yaml", error));
        EXPECT_EQ(lines, c.errors);
        // Compares the whole image, so a partly applied file shows up in whichever field it
        // touched.
        EXPECT_TRUE(*image == *before);
    }
}

TEST(SettingsYaml, ReportsAtMostTwentyErrorsAndCountsWhatIsMissing)
{
    // Hour 24 is one above the range 0..23, so the 24 entries give 24 errors, more than the list
    // may hold. The list must stop at kMaxImportErrors, and more_errors tells that some were left
    // out. Entry numbers below 10 get a leading zero to match the keys.
    std::string text = "スケジュール:\n  日 01:\n";
    for (int entry = 1; entry <= 24; ++entry)
        text += "    パターン番号 " + std::string(entry < 10 ? "0" : "") + std::to_string(entry) +
                ": {hour: 24, minute: 0, page: OFF}\n";
    const auto image = defaults();
    TextImportResult result = import_settings_yaml(text, *image);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errors.size(), kMaxImportErrors);
    EXPECT_TRUE(result.more_errors);

    // The assignment replaces the earlier result, so its errors do not carry over. This text is
    // accepted although it sets a single value, and what it leaves out is merely counted.
    result = import_settings_yaml("アラームの設定:\n  入力極性: Break\n", *image);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(image->alarm_polarity, 1);
    // 256 pages have 7 fields each, and 31 days of 24 entries have hour, minute and page: 28 +
    // 1792 + 2232 = 4052. The polarity given in the text is not part of the sum.
    EXPECT_EQ(result.missing, 20 + 8 + 256 * 7 + 31 * 24 * 3);
}

// The complete example of docs/settings-yaml.md imports as it stands.
TEST(SettingsYaml, TheDocumentedExampleImports)
{
    const std::string doc = test::read_bytes(fs::path(TQZ_SOURCE_DIR) / "docs" / "settings-yaml.md");
    const std::size_t start = doc.find("```yaml\n");
    // Both markers must be found before the cut below, because npos would wrap in its arithmetic.
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = doc.find("\n```", start + 8);
    ASSERT_NE(end, std::string::npos);
    const auto image = defaults();
    // The opening marker is 8 bytes long, so the YAML starts at start + 8. The length, end - start
    // - 7, includes the line break before the closing marker: with start 100 and end 150 it takes
    // 43 bytes, 108 to 150.
    const TextImportResult result = import_settings_yaml(doc.substr(start + 8, end - start - 7), *image);
    ASSERT_TRUE(result.ok) << (result.errors.empty() ? "" : import_error_line("doc", result.errors[0]));
    EXPECT_EQ(result.unchecked, 0);
    // Three of the 256 pages and three of the 744 schedule entries are fully given, which leaves
    // 1771 + 2223 = 3994 settings.
    EXPECT_EQ(result.missing, 253 * 7 + (31 * 24 - 3) * 3);
    EXPECT_EQ(image->page_mode, 1);
    EXPECT_EQ(image->power_on_page, 128);
    // Five two-byte characters fill offsets 0 to 9, so the glyph pair 10 20 starts at an even
    // offset.
    EXPECT_EQ(image->page_title[1], std::string("\x83\x4A\x83\x81\x83\x89\x82\x4F\x82\x50\x10\x20", 12));
    // ED 40 must stay in its NEC form and not turn into FA 5C, the other code of the same
    // character.
    EXPECT_EQ(image->page_title[2], "\x93\xFC\x8C\xFB\xED\x40\x82\x60");
    EXPECT_EQ(image->schedule_page[0][1], 128);
    EXPECT_EQ(image->connector_page[7], 127);
}

}  // namespace
}  // namespace tqz
