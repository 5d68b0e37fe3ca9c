// The settings as text through the tool: export and import of YAML and of the titles' CSV,
// and diff with a YAML file on either side.
#include <gtest/gtest.h>

#include "cli_harness.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

// Rich settings with what text cannot hold plainly: user-defined characters, both forms of an
// IBM kanji, NEC row 13, a value no dialog gives.
ConfigImage strange_settings()
{
    // All four changes sit on top of a full set of ordinary settings, so the tests using this
    // image cover plain and awkward values in one file.
    ConfigImage image = rich_settings();
    // Two user-defined characters around a full-width Ａ. The CSV test below shows them as {G:A365}
    // and {G:A64A}, the codes of the first and the last small glyph registration.
    image.page_title[3] = std::string("\x10\x20\x82\x60\x13\x05", 6);
    // FA5C and ED40 are two codes for the same kanji 纊, so text must mark one of them or the
    // import could not tell which bytes to write back.
    image.page_title[4] = "\xFA\x5C\xED\x40\x87\x90";
    // Brace, comma and quotes each have a meaning in the text forms, so this title goes wrong if
    // any of them is left unescaped.
    image.page_title[5] = "{A,\"B\"}";
    // An hour past 23 must survive as it is; an export that clamped it would fail the byte
    // comparison.
    image.schedule_hour[0][0] = 30;
    image.char_colour[9] = 4;
    return image;
}

TEST(TextFiles, ExportThenImportGivesEverySettingsFileBackByteForByte)
{
    TempDir dir;
    const std::vector<std::pair<const char*, ConfigImage>> files{
        {"defaults", default_image()}, {"rich", rich_settings()}, {"strange", strange_settings()}};
    for (const auto& [name, image] : files) {
        SCOPED_TRACE(name);
        const fs::path dat = dir.file(std::string(name) + ".dat");
        const fs::path yaml = dir.file(std::string(name) + ".yaml");
        const fs::path back = dir.file(std::string(name) + "-back.dat");
        save_settings(image, dat);
        CliResult result = run_cli({"export", q(dat), q(yaml)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        result = run_cli({"import", q(yaml), q(back)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // An import also succeeds when settings are absent and only reports them on standard
        // error, so exit code 0 alone would not show that the export was complete.
        EXPECT_EQ(result.err.find("not in the file"), std::string::npos) << result.err;  // nothing missing
        EXPECT_TRUE(same_file(back, dat));
    }
}

TEST(TextFiles, ImportOfABadFileWritesNothingAndNamesEachError)
{
    TempDir dir;
    const fs::path in = dir.file("bad.yaml");
    const fs::path out = dir.file("out.dat");
    write_bytes(in,
                "アラームの設定:\n  入力極性: Make\n  入力極性: Break\nその他:\n  上表示オフセット: 105\n");
    // The target exists beforehand, so an import that truncated it before checking the input would
    // be caught.
    write_bytes(out, "old");
    const CliResult result = run_cli({"import", q(in), q(out)});
    EXPECT_EQ(result.exit_code, 2);
    const std::string file = in.string();
    EXPECT_EQ(
        result.err_lines(),
        (std::vector<std::string>{
            "tqz470nrv-cli: " + file + ":3: アラームの設定 入力極性: the key comes twice",
            "tqz470nrv-cli: " + file + ":5: その他 上表示オフセット: \"105\" is not a whole number 0..104",
            "tqz470nrv-cli: " + file + ": nothing was written"}));
    EXPECT_EQ(read_bytes(out), "old");
}

TEST(TextFiles, TitlesGoToAndFromCsv)
{
    TempDir dir;
    const fs::path dat = dir.file("rich.dat");
    const fs::path csv = dir.file("titles.csv");
    save_settings(strange_settings(), dat);
    ASSERT_EQ(run_cli({"export", q(dat), q(csv)}).exit_code, 0);
    const std::string text = read_bytes(csv);
    EXPECT_TRUE(
        text.starts_with("\xEF\xBB\xBFline,label,title\r\n1,001T,第一会議室\r\n2,001B,カメラ０１\r\n"));
    EXPECT_NE(text.find("\r\n4,002B,{G:A365}Ａ{G:A64A}\r\n5,003T,纊{NEC:纊}{X:8790}\r\n"
                        "6,003B,\"{{A,\"\"B\"\"}\"\r\n"),
              std::string::npos);
    // One header and 256 titles, each ending in a line feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 257);

    // New titles for three lines, in any order and quoted as a spreadsheet may quote them,
    // into a base whose other settings stay.
    const fs::path edited = dir.file("edited.csv");
    const fs::path out = dir.file("out.dat");
    write_bytes(edited, "\xEF\xBB\xBFline,label,title\r\n256,128B,\"受付\"\r\n1,001T,ロビー\r\n2,002,\r\n");
    const CliResult result = run_cli({"import", q(edited), q(out), "--into", q(dat)});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // 256 titles less the 3 given leave 253; the empty title counts as given.
    EXPECT_EQ(result.err_lines(), std::vector<std::string>{
                                      "tqz470nrv-cli: " + edited.string() +
                                      ": 253 setting(s) not in the file keep the values of " + dat.string()});
    const fs::path expected = dir.file("expected.dat");
    ConfigImage image = strange_settings();
    // The expected titles are written as Shift_JIS bytes, not through the importer, so a
    // conversion error cannot cancel itself out.
    image.page_title[255] = "\x8E\xF3\x95\x74";
    image.page_title[0] = "\x83\x8D\x83\x72\x81\x5B";
    image.page_title[1] = "";
    save_settings(image, expected);
    EXPECT_TRUE(same_file(out, expected));

    write_bytes(edited, "line,label,title\r\n1,002T,ロビー\r\n");
    const CliResult refused = run_cli({"import", q(edited), q(out)});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err_lines().front(),
              "tqz470nrv-cli: " + edited.string() +
                  ":2: タイトルの設定 1: the label \"002T\" is not line 1's (\"001\" or "
                  "\"001T\")");
}

TEST(TextFiles, DiffTakesYamlOnEitherSide)
{
    TempDir dir;
    const fs::path dat = dir.file("rich.dat");
    const fs::path yaml = dir.file("rich.yaml");
    save_settings(rich_settings(), dat);
    ASSERT_EQ(run_cli({"export", q(dat), q(yaml)}).exit_code, 0);
    const fs::path other = dir.file("other.dat");
    ConfigImage changed = rich_settings();
    changed.alarm_polarity = 0;
    save_settings(changed, other);

    // The first operand's value stands left of the arrow. Exit code 1 means that differences were
    // found, 0 that there were none.
    CliResult result = run_cli({"diff", q(yaml), q(other)});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.out, "アラームの設定 入力極性: Break -> Make\n");
    result = run_cli({"diff", q(dat), q(yaml)});
    EXPECT_EQ(result.exit_code, 0) << result.err;

    auto sim = SimProcess::listening({"--load", q(other)});
    ASSERT_NE(sim->port(), 0) << sim->error_output();
    // With a single file the device takes the second side, so the output equals that of the
    // two-file comparison above.
    result = run_cli(
        {"--tcp", "127.0.0.1:" + QString::number(sim->port()), "--period", "0", "diff", q(yaml)});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.out, "アラームの設定 入力極性: Break -> Make\n");
}

}  // namespace
}  // namespace tqz::test
