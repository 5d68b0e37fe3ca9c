/*
 * Exercises glyph list files, text holding the digits of one glyph size separated by white space,
 * through the plain read and write calls and through New, Open, Save and Save As. The ListFile
 * fixture starts a test with a known digit pattern in the store of all sizes; pattern_file gives
 * the text that pattern should produce, and store_matches_pattern tells whether a store still
 * holds it or holds it again. Where a read is expected to bring the pattern back, the test first
 * overwrites the store with '0'. File dialogs are lambdas returning a path or nothing, and the
 * prompter hands out queued answers and records the boxes, so no display is needed.
 */
#include "core/glyphs/glyph_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/recording_prompter.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

using enum GlyphSize;

// Gives the parameterised tests their name suffix. The last branch takes whatever is neither large
// nor medium, so a further size would also be called "small" and clash with it.
const char* size_name(GlyphSize size)
{
    return size == large ? "large" : size == medium ? "medium" : "small";
}

// How many glyphs a size holds: 70 large, 160 medium, 256 small. Indexes in these tests run from
// 0, while the messages to the operator count registrations from 1.
int registrations(GlyphSize size)
{
    return glyph_geometry(size).registrations;
}
// Digits that a list file carries for one glyph: 576 large, 256 medium, 144 small. A slot in the
// image is longer than that, which is why glyph_slot and glyph_slot_whole both appear below.
int digits_of(GlyphSize size)
{
    return glyph_geometry(size).digits;
}

// The step of 7 has no common factor with 16, so 16 neighbouring slots differ at any given digit
// and the pattern repeats from the 17th. The digit/5 term breaks up the plain run of threes. Slot
// 2, digit 2 gives 14 + 6 + 0 = 20, and 20 % 16 = 4.
char pattern_digit(int index, int digit)
{
    return glyph_digit_char((index * 7 + digit * 3 + digit / 5) % 16);
}

// Every slot of every size gets a digit pattern that differs between slots; the trailing
// positions get 'Z', which a list file never carries.
void fill_pattern(ConfigImage& image)
{
    for (const GlyphSize size : kGlyphSizes) {
        for (int index = 0; index < registrations(size); ++index) {
            // The whole slot is needed here, not glyph_slot, because the trailing positions must
            // get their 'Z' too; later tests look for that 'Z' to see that a read stayed within
            // the digits.
            const std::span<char> whole = glyph_slot_whole(image, size, index);
            for (std::size_t i = 0; i < whole.size(); ++i)
                whole[i] = i < static_cast<std::size_t>(digits_of(size))
                               ? pattern_digit(index, static_cast<int>(i))
                               : 'Z';
        }
    }
}

// Wipes the digits of one size, so that a read which does nothing cannot pass for one that
// restored the pattern. It goes through glyph_slot and so leaves the trailing 'Z' positions alone.
void fill_store(ConfigImage& image, GlyphSize size, char digit)
{
    for (int index = 0; index < registrations(size); ++index)
        for (char& d : glyph_slot(image, size, index))
            d = digit;
}

// The file a store of the pattern gives, with any line end.
std::string pattern_file(GlyphSize size, const std::string& line_end)
{
    // Digits follow each other registration by registration with no mark between glyphs, so a
    // digit's place in the file alone decides its slot. The separator also follows the last digit,
    // which makes the length digits * (1 + separator length).
    std::string text;
    for (int index = 0; index < registrations(size); ++index)
        for (int digit = 0; digit < digits_of(size); ++digit)
            text += pattern_digit(index, digit) + line_end;
    return text;
}

// Compares the digits of one size with a freshly made pattern. Trailing positions are not looked
// at, so tests that care about them check glyph_slot_whole themselves.
bool store_matches_pattern(const ConfigImage& image, GlyphSize size)
{
    // Not reset like the fixture's image: the positions compared below are all written by
    // fill_pattern first.
    ConfigImage expected;
    fill_pattern(expected);
    for (int index = 0; index < registrations(size); ++index) {
        const std::span<const char> a = glyph_slot(image, size, index);
        const std::span<const char> b = glyph_slot(expected, size, index);
        // This form of std::equal takes the second range to be at least as long as the first; both
        // spans come from the same size, so they are equally long.
        if (!std::equal(a.begin(), a.end(), b.begin()))
            return false;
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so the image, the folder and the recorded boxes
// never carry over from one test to the next.
class ListFile : public ::testing::Test {
protected:
    ListFile()
    {
        reset_config_image(image, link);
        // Must come after the reset, so that the pattern is the last thing written to the glyph
        // stores. It writes the slots directly and sets no unsaved mark, so New and Open ask
        // nothing until a test sets the mark.
        fill_pattern(image);
    }
    ConfigImage image;
    LinkState link;
    GlyphState state;
    test::TempDir dir;
    test::RecordingPrompter prompter;
};

class ListFileSizes : public ListFile, public ::testing::WithParamInterface<GlyphSize> {};

TEST_P(ListFileSizes, OneDigitALineWithCrLf)
{
    const GlyphSize size = GetParam();
    const std::filesystem::path file = dir.file("list");
    ASSERT_TRUE(write_glyph_list_file(image, size, file));
    const std::string bytes = test::read_bytes(file);
    // Three bytes a digit (the digit, CR, LF): 70 * 576 * 3 = 120960, 160 * 256 * 3 = 122880 and
    // 256 * 144 * 3 = 110592. The order must follow the values of GlyphSize, which serve as the
    // index.
    const std::size_t sizes[] = {120960, 122880, 110592};
    // Stops the test on a wrong length, before the comparison below would print two texts of over
    // 100,000 bytes.
    ASSERT_EQ(bytes.size(), sizes[static_cast<int>(size)]);
    EXPECT_EQ(bytes, pattern_file(size, "\r\n"));
}

TEST_P(ListFileSizes, RoundTripRestoresTheStoreAndLeavesTrailingPositions)
{
    const GlyphSize size = GetParam();
    const std::filesystem::path file = dir.file("list");
    ASSERT_TRUE(write_glyph_list_file(image, size, file));
    fill_store(image, size, '0');
    ASSERT_TRUE(read_glyph_list_file(image, size, file));
    EXPECT_TRUE(store_matches_pattern(image, size));
    // The first and the last slot stand for the rest: a read that ran past a glyph's digits, or
    // past the end of the store's digits, would have replaced a 'Z'.
    EXPECT_EQ(glyph_slot_whole(image, size, 0).back(), 'Z');
    EXPECT_EQ(glyph_slot_whole(image, size, registrations(size) - 1).back(), 'Z');
}

TEST_P(ListFileSizes, LfAndOtherWhiteSpaceReadTheSame)
{
    const GlyphSize size = GetParam();
    // The third separator is five bytes of mixed white space, with an empty line in it, so a
    // reader that skips a fixed number of bytes or goes line by line would fail here.
    for (const std::string line_end : {"\n", " ", "\t \r\n\n"}) {
        const std::filesystem::path file = dir.file("list");
        test::write_bytes(file, pattern_file(size, line_end));
        // Wiped in each round, since the store filled by the round before would otherwise hide a
        // read that failed to store anything.
        fill_store(image, size, '0');
        ASSERT_TRUE(read_glyph_list_file(image, size, file));
        // The separators are invisible when printed, so the message tells them apart by length: 1,
        // 1 or 5 bytes.
        EXPECT_TRUE(store_matches_pattern(image, size)) << "line end of " << line_end.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListFileSizes, ::testing::ValuesIn(kGlyphSizes),
                         [](const ::testing::TestParamInfo<GlyphSize>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ within the suite; size_name meets both.
                             return std::string(size_name(info.param));
                         });

TEST_F(ListFile, ShortFileLeavesTheRestOfTheStore)
{
    // Two whole small glyphs and two digits of the third; lower case stays as read.
    std::string text;
    // 2 * 144 = 288 digits fill slots 0 and 1 exactly, so the 'a' and 'b' that follow must land at
    // the start of slot 2.
    for (int i = 0; i < 2 * 144; ++i)
        text += "E\r\n";
    text += "a\r\nb";
    const std::filesystem::path file = dir.file("short.tls");
    test::write_bytes(file, text);
    ASSERT_TRUE(read_glyph_list_file(image, small, file));

    EXPECT_EQ(glyph_slot(image, small, 1)[143], 'E');
    // read_glyph_list_file stores characters as they come. The checked reader, tried further
    // below, turns lower-case digits into upper case.
    EXPECT_EQ(glyph_slot(image, small, 2)[0], 'a');
    EXPECT_EQ(glyph_slot(image, small, 2)[1], 'b');
    // The first position after the file's end keeps its old digit (value 4), and so does the very
    // last one of the store.
    EXPECT_EQ(glyph_slot(image, small, 2)[2], pattern_digit(2, 2));
    EXPECT_EQ(glyph_slot(image, small, 255)[143], pattern_digit(255, 143));
    EXPECT_TRUE(store_matches_pattern(image, large));
}

TEST_F(ListFile, WhiteSpaceBeforeTheFirstDigitIsSkipped)
{
    const std::filesystem::path file = dir.file("blank-first.tls");
    test::write_bytes(file, "\r\n \tC\r\nD\r\n");
    ASSERT_TRUE(read_glyph_list_file(image, small, file));
    EXPECT_EQ(glyph_slot(image, small, 0)[0], 'C');
    EXPECT_EQ(glyph_slot(image, small, 0)[1], 'D');
    EXPECT_EQ(glyph_slot(image, small, 0)[2], pattern_digit(0, 2));
}

// For the plain reader an empty file is a success that stores nothing: it returns true, since the
// file could be opened. Open is stricter and refuses a file that ends before the store is full.
TEST_F(ListFile, EmptyFileChangesNothing)
{
    const std::filesystem::path file = dir.file("empty.tll");
    test::write_bytes(file, "");
    EXPECT_TRUE(read_glyph_list_file(image, large, file));
    EXPECT_TRUE(store_matches_pattern(image, large));
}

TEST_F(ListFile, BinaryAndOverlongFilesStayInsideTheStore)
{
    // Every byte value, many times over: far more characters than the store has positions.
    std::string bytes;
    // 1000 rounds of 256 bytes, less the six white-space values in each, leave 250000 characters
    // for a medium store of 160 * 256 = 40960 digits.
    for (int round = 0; round < 1000; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    const std::filesystem::path file = dir.file("binary.tlm");
    test::write_bytes(file, bytes);
    ASSERT_TRUE(read_glyph_list_file(image, medium, file));

    // The store holds the file's non-space bytes in order; the first is the NUL byte.
    EXPECT_EQ(glyph_slot(image, medium, 0)[0], '\0');
    EXPECT_EQ(glyph_slot(image, medium, 0)[1], '\x01');
    // Bytes 00 to 08 take positions 0 to 8 and the next five are skipped, so 0E follows directly
    // at position 9.
    EXPECT_EQ(glyph_slot(image, medium, 0)[9], '\x0E');  // 09..0D are white space
    // Position 256 is the first after the digits of a medium glyph: the 257th character must go on
    // to slot 1 instead. The next check does the same behind the last slot, where the surplus
    // characters have nowhere to go.
    EXPECT_EQ(glyph_slot_whole(image, medium, 0)[256], 'Z');
    EXPECT_EQ(glyph_slot_whole(image, medium, 159)[259], 'Z');
    EXPECT_TRUE(store_matches_pattern(image, small));
}

TEST_F(ListFile, MissingFileOrFolderIsNotOpened)
{
    EXPECT_FALSE(read_glyph_list_file(image, large, dir.file("missing.tll")));
    // A folder exists and may even open for reading on some systems, yet it must be refused just
    // like a missing file.
    EXPECT_FALSE(read_glyph_list_file(image, large, dir.path()));
    EXPECT_TRUE(store_matches_pattern(image, large));
}

// A named pipe without a writer, or a device, is refused at once with the reason; neither
// the reader nor the list dialog's Open waits on it.
TEST_F(ListFile, PipesAndDevicesAreRefusedWithoutWaiting)
{
    const std::filesystem::path fifo = dir.file("pipe.tll");
    // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero never
    // reaches an end. A reader that did not check the kind of file first would hang this test
    // rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero")}) {
        std::string error;
        EXPECT_FALSE(read_glyph_list_file(image, large, file, &error)) << file;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    // This local hides the fixture's member of the same name, which is a GlyphState, for the rest
    // of the test.
    GlyphListFileState state{"before.tll"};
    const ChooseFile chooser = [&]() -> std::optional<std::string> { return fifo.string(); };
    EXPECT_EQ(open_glyph_list(image, large, state, link, prompter, chooser), GlyphFileResult::failed);
    // The large glyphs are not marked unsaved, so no question comes first and the warning is the
    // single box.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text,
              "Can't file open\n" + fifo.string() + " を開けません: is not a regular file");
    EXPECT_EQ(state.list_file_path, "before.tll");
    EXPECT_TRUE(store_matches_pattern(image, large));
}

TEST_F(ListFile, FailedWriteKeepsWhatWasThereAndSaysWhy)
{
    // A folder of that name cannot be replaced by the file.
    const std::filesystem::path target = dir.file("taken.tll");
    std::filesystem::create_directory(target);
    test::write_bytes(target / "inside", "keep");
    std::string error;
    EXPECT_FALSE(write_glyph_list_file(image, large, target, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // The file inside shows that the folder was not emptied or replaced on the way to the failure.
    EXPECT_EQ(test::read_bytes(target / "inside"), "keep");

    // A folder that does not exist.
    EXPECT_FALSE(write_glyph_list_file(image, large, dir.file("no") / "such.tll"));
}

TEST_F(ListFile, WriteReplacesAnExistingFile)
{
    const std::filesystem::path file = dir.file("old.tls");
    test::write_bytes(file, "old content");
    ASSERT_TRUE(write_glyph_list_file(image, small, file));
    EXPECT_EQ(test::read_bytes(file), pattern_file(small, "\r\n"));
}

// ---- New -----------------------------------------------------------------------------

TEST_F(ListFile, NewWithoutEditsClearsEveryPositionWithoutAsking)
{
    GlyphListFileState file{"/some/where.tll"};
    EXPECT_EQ(new_glyph_list(image, large, file, state, link, prompter), GlyphFileResult::done);
    EXPECT_TRUE(prompter.boxes.empty());
    // New forgets the current file, so a following Save cannot overwrite it with the cleared
    // store; with an empty path, Save warns instead.
    EXPECT_TRUE(file.list_file_path.empty());
    for (int index = 0; index < 70; ++index)
        for (const char c : glyph_slot_whole(image, large, index))
            ASSERT_EQ(c, '0');
    EXPECT_TRUE(store_matches_pattern(image, medium));
}

TEST_F(ListFile, NewOfUnsavedGlyphsAsks)
{
    GlyphListFileState file{"/some/where.tlm"};
    state.glyph_modified = 1;
    set_glyphs_unsaved(image, medium, true);
    // Answers are taken in order: No for the first New, which must leave store, path and both
    // marks untouched, then Yes for the second.
    prompter.answers = {false, true};

    EXPECT_EQ(new_glyph_list(image, medium, file, state, link, prompter), GlyphFileResult::declined);
    EXPECT_TRUE(store_matches_pattern(image, medium));
    EXPECT_EQ(file.list_file_path, "/some/where.tlm");
    EXPECT_EQ(state.glyph_modified, 1);
    EXPECT_TRUE(glyphs_unsaved(image, medium));

    EXPECT_EQ(new_glyph_list(image, medium, file, state, link, prompter), GlyphFileResult::done);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].caption, "新規作成");
    EXPECT_EQ(prompter.boxes[1].text, "データを保存せずに新規作成しますか？");
    EXPECT_EQ(state.glyph_modified, 0);
    EXPECT_FALSE(glyphs_unsaved(image, medium));
    EXPECT_EQ(glyph_slot(image, medium, 0)[0], '0');
}

// Each size answers for its own glyphs: edits in one size make no other size's New or Open
// ask, and saving one size leaves the others (and the titles' mark) as they were.
TEST_F(ListFile, EachSizeKeepsItsOwnUnsavedMark)
{
    set_glyphs_unsaved(image, large, true);
    image.data_present = 1;
    GlyphListFileState medium_file{dir.file("m.tlm").string()};
    // Save has to come first: it writes the file that Open reads below.
    EXPECT_EQ(save_glyph_list(image, medium, medium_file, link, prompter), GlyphFileResult::done);
    EXPECT_TRUE(glyphs_unsaved(image, large));
    EXPECT_EQ(image.data_present, 1);

    GlyphListFileState small_file;
    EXPECT_EQ(new_glyph_list(image, small, small_file, state, link, prompter), GlyphFileResult::done);
    const ChooseFile open_medium = [&]() -> std::optional<std::string> { return medium_file.list_file_path; };
    EXPECT_EQ(open_glyph_list(image, medium, medium_file, link, prompter, open_medium),
              GlyphFileResult::done);
    EXPECT_TRUE(prompter.boxes.empty());  // neither asked
    EXPECT_TRUE(glyphs_unsaved(image, large));
    EXPECT_EQ(image.data_present, 1);

    GlyphListFileState large_file;
    prompter.answers = {false};
    // The large mark survived the other sizes' Save, New and Open, so this New asks, and the No
    // keeps the glyphs.
    EXPECT_EQ(new_glyph_list(image, large, large_file, state, link, prompter), GlyphFileResult::declined);
    EXPECT_TRUE(store_matches_pattern(image, large));
}

TEST_F(ListFile, FileOperationsWaitForTransfersAndBulkRuns)
{
    GlyphListFileState file{dir.file("x.tll").string()};
    // Counts the dialogs, as an operation that is ignored must not even show one.
    int dialogs = 0;
    const ChooseFile chooser = [&]() -> std::optional<std::string> {
        ++dialogs;
        return dir.file("any.tll").string();
    };
    for (const int which : {0, 1, 2}) {
        LinkState busy;
        if (which == 0)
            busy.glyph_transfer_busy = 1;
        else if (which == 1)
            busy.glyph_bulk = 1;
        else
            busy.bulk_busy = 5;  // a settings run: only Open waits for it
        EXPECT_EQ(open_glyph_list(image, large, file, busy, prompter, chooser), GlyphFileResult::ignored);
        // New and Save are not held back by a settings run: calling them here would clear the
        // store and write the file that the checks after the loop expect to be absent.
        if (which == 2)
            continue;
        EXPECT_EQ(new_glyph_list(image, large, file, state, busy, prompter), GlyphFileResult::ignored);
        EXPECT_EQ(save_glyph_list(image, large, file, busy, prompter), GlyphFileResult::ignored);
        EXPECT_EQ(save_glyph_list_as(image, large, file, busy, prompter, chooser), GlyphFileResult::ignored);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(store_matches_pattern(image, large));
    EXPECT_EQ(file.list_file_path, dir.file("x.tll").string());
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.tll")));
}

// ---- Open ----------------------------------------------------------------------------

TEST_F(ListFile, OpenReadsTheFileAndMakesItCurrent)
{
    const std::filesystem::path path = dir.file("glyphs.tll");
    test::write_bytes(path, pattern_file(large, "\r\n"));
    fill_store(image, large, '0');
    GlyphListFileState file;
    const ChooseFile chooser = [&]() -> std::optional<std::string> { return path.string(); };

    EXPECT_EQ(open_glyph_list(image, large, file, link, prompter, chooser), GlyphFileResult::done);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(file.list_file_path, path.string());
    EXPECT_TRUE(store_matches_pattern(image, large));
    EXPECT_FALSE(glyphs_unsaved(image, large));
}

TEST_F(ListFile, OpenAsksAboutUnsavedGlyphsBeforeTheDialog)
{
    set_glyphs_unsaved(image, large, true);
    // A path from before the call shows at the end that neither the No nor the cancelled dialog
    // changed the current file.
    GlyphListFileState file{"before.tll"};
    int dialogs = 0;
    const ChooseFile chooser = [&]() -> std::optional<std::string> {
        ++dialogs;
        return std::nullopt;
    };
    prompter.answers = {false, true};
    EXPECT_EQ(open_glyph_list(image, large, file, link, prompter, chooser), GlyphFileResult::declined);
    // Still 0: the question comes before the dialog, so after a No the operator is not asked to
    // pick a file. The second call gets a Yes, shows the dialog and ends as cancelled instead of
    // declined.
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(open_glyph_list(image, large, file, link, prompter, chooser), GlyphFileResult::cancelled);
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].caption, "TQZ-470NRV");
    EXPECT_EQ(prompter.boxes[0].text, "データを保存せずに別のファイルを開きますか？");
    EXPECT_EQ(file.list_file_path, "before.tll");
    EXPECT_TRUE(glyphs_unsaved(image, large));
}

// Open takes only a file that fits the size: anything else would be stored and later sent.
// The warning names the registration and the digit; store, path and mark stay as they were.
TEST_F(ListFile, OpenRefusesWhatTheSizeCannotUse)
{
    struct Case {
        const char* name;
        std::string bytes;
        // A part of the expected message, looked up with find, so an entry may break off in the
        // middle of a sentence.
        std::string says;
    };
    std::string stray = pattern_file(large, "\r\n");
    stray[3 * (576 + 11)] = 'x';  // registration 2, digit 12
    std::string binary = pattern_file(large, "\r\n");
    binary[0] = '\x01';
    const Case cases[] = {
        {"stray letter", stray, "wrong.tll の 588 行目: 登録番号 2 の 12 桁目が \"x\" です"},
        {"binary", binary, "wrong.tll の 1 行目: 登録番号 1 の 1 桁目が 0x01 です"},
        {"settings file", "1\r\n1\r\ns\r\n", "wrong.tll の 3 行目: 登録番号 1 の 3 桁目が \"s\" です"},
        {"short", std::string(300, 'F'),
         "wrong.tll の 1 行目: ファイルが終わっています。このファイルには 40320 桁のうち 300 "
         "桁しかありません "
         "(登録番号 1 の途中"},
        {"short with line ends", pattern_file(large, "\n").substr(0, 2 * 600),
         "wrong.tll の 600 行目: ファイルが終わっています。このファイルには 40320 桁のうち 600 桁"},
        {"medium file", pattern_file(medium, "\r\n"),
         "wrong.tll の 40321 行目: このファイルは 40320 桁より長い"},
    };
    for (const Case& c : cases) {
        prompter.clear();
        const std::filesystem::path path = dir.file("wrong.tll");
        test::write_bytes(path, c.bytes);
        GlyphListFileState file{"before.tll"};
        set_glyphs_unsaved(image, large, true);
        // The large glyphs are marked unsaved, so Open first asks: box 0 is that question,
        // answered Yes, and box 1 is the warning under test.
        prompter.answers = {true};
        const ChooseFile chooser = [&]() -> std::optional<std::string> { return path.string(); };
        EXPECT_EQ(open_glyph_list(image, large, file, link, prompter, chooser), GlyphFileResult::failed)
            << c.name;
        ASSERT_EQ(prompter.boxes.size(), 2u) << c.name;
        EXPECT_TRUE(prompter.boxes[1].text.starts_with("Can't file open\nwrong.tll の ")) << c.name;
        EXPECT_NE(prompter.boxes[1].text.find(c.says), std::string::npos)
            << c.name << ": " << prompter.boxes[1].text;
        EXPECT_EQ(file.list_file_path, "before.tll") << c.name;
        EXPECT_TRUE(store_matches_pattern(image, large)) << c.name;
        EXPECT_TRUE(glyphs_unsaved(image, large)) << c.name;
    }
    // Lower-case digits are digits: taken, and stored upper-case.
    std::string lower = pattern_file(large, "\n");
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    test::write_bytes(dir.file("lower.tll"), lower);
    fill_store(image, large, '0');
    // False goes with success here, the reverse of read_glyph_list_file. The pattern is
    // upper-case, so the next check passes only if the letters were converted.
    EXPECT_FALSE(read_checked_glyph_list_file(image, large, dir.file("lower.tll")));
    EXPECT_TRUE(store_matches_pattern(image, large));
}

TEST_F(ListFile, OpenOfAMissingFileWarnsAndKeepsStoreAndPath)
{
    GlyphListFileState file{"before.tll"};
    const ChooseFile chooser = [&]() -> std::optional<std::string> {
        return dir.file("missing.tll").string();
    };
    EXPECT_EQ(open_glyph_list(image, large, file, link, prompter, chooser), GlyphFileResult::failed);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "Error");
    // The system's own text for ENOENT is taken at run time, so the test does not depend on its
    // wording.
    EXPECT_EQ(prompter.boxes[0].text, "Can't file open\n" + dir.file("missing.tll").string() +
                                          " を開けません: " + std::strerror(ENOENT));
    // A failed Open shows a warning and leaves the data as it was; a failed Save further below
    // uses the error icon.
    EXPECT_EQ(prompter.boxes[0].icon, BoxIcon::warning);
    EXPECT_EQ(file.list_file_path, "before.tll");
    EXPECT_TRUE(store_matches_pattern(image, large));
}

// ---- Save ----------------------------------------------------------------------------

TEST_F(ListFile, SaveWithoutACurrentFileWarns)
{
    GlyphListFileState file;
    set_glyphs_unsaved(image, medium, true);
    EXPECT_EQ(save_glyph_list(image, medium, file, link, prompter), GlyphFileResult::failed);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Don't file open");
    EXPECT_EQ(prompter.boxes[0].icon, BoxIcon::warning);
    // Nothing was saved, so the mark stays and New or Open will still ask.
    EXPECT_TRUE(glyphs_unsaved(image, medium));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ListFile, SaveWritesTheCurrentFile)
{
    const std::filesystem::path path = dir.file("current.tlm");
    test::write_bytes(path, "old");
    GlyphListFileState file{path.string()};
    set_glyphs_unsaved(image, medium, true);
    image.data_present = 1;
    EXPECT_EQ(save_glyph_list(image, medium, file, link, prompter), GlyphFileResult::done);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(test::read_bytes(path), pattern_file(medium, "\r\n"));
    EXPECT_FALSE(glyphs_unsaved(image, medium));
    EXPECT_EQ(image.data_present, 1);  // the titles are not in the file
}

TEST_F(ListFile, SaveThatCannotWriteShowsAnErrorAndKeepsTheOldFile)
{
    const std::filesystem::path path = dir.file("taken.tlm");
    // A folder under the target's name makes the write fail whatever rights the test runs with,
    // which a read-only file would not.
    std::filesystem::create_directory(path);
    GlyphListFileState file{path.string()};
    set_glyphs_unsaved(image, medium, true);
    EXPECT_EQ(save_glyph_list(image, medium, file, link, prompter), GlyphFileResult::failed);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "Error");
    EXPECT_TRUE(
        prompter.boxes[0].text.starts_with("Can't file open\n" + path.string() + " に書き込めません: "))
        << prompter.boxes[0].text;
    EXPECT_EQ(prompter.boxes[0].icon, BoxIcon::error);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The mark may go only after a write that worked; cleared too early, it would let the next New
    // wipe these glyphs without a question.
    EXPECT_TRUE(glyphs_unsaved(image, medium));
}

// ---- Save As -------------------------------------------------------------------------

struct SaveAsCase {
    GlyphSize size;
    // The name as it comes back from the file dialog.
    std::string chosen;
    // The name the file must have on disk and as the current path afterwards.
    std::string written;
};

class SaveAs : public ListFile, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAs, AppendsTheExtensionUnlessTheNameHoldsIt)
{
    const SaveAsCase& c = GetParam();
    GlyphListFileState file;
    set_glyphs_unsaved(image, c.size, true);
    image.data_present = 1;
    const ChooseFile chooser = [&]() -> std::optional<std::string> { return dir.file(c.chosen).string(); };
    EXPECT_EQ(save_glyph_list_as(image, c.size, file, link, prompter, chooser), GlyphFileResult::done);
    EXPECT_EQ(file.list_file_path, dir.file(c.written).string());
    EXPECT_EQ(test::read_bytes(dir.file(c.written)), pattern_file(c.size, "\r\n"));
    EXPECT_FALSE(glyphs_unsaved(image, c.size));
    EXPECT_EQ(image.data_present, 1);
    // The folder starts out empty, so no target exists yet and the question about overwriting is
    // not asked.
    EXPECT_TRUE(prompter.boxes.empty());
}

// The size's extension counts wherever it stands in the name, so "abc.tll.bak" stays, but its case
// matters, so "ABC.TLL" becomes "ABC.TLL.tll". Another size's extension does not count: medium
// turns "abc.tll" into "abc.tll.tlm".
INSTANTIATE_TEST_SUITE_P(
    Names, SaveAs,
    ::testing::Values(SaveAsCase{large, "abc", "abc.tll"}, SaveAsCase{large, "abc.tll", "abc.tll"},
                      SaveAsCase{large, "abc.tll.bak", "abc.tll.bak"},
                      SaveAsCase{large, "ABC.TLL", "ABC.TLL.tll"}, SaveAsCase{medium, "abc", "abc.tlm"},
                      SaveAsCase{medium, "abc.tll", "abc.tll.tlm"}, SaveAsCase{small, "abc", "abc.tls"}));

TEST_F(ListFile, SaveAsCancelledOrFailedKeepsThePreviousPath)
{
    GlyphListFileState file{"previous.tls"};
    const ChooseFile cancel = []() -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(save_glyph_list_as(image, small, file, link, prompter, cancel), GlyphFileResult::cancelled);

    // The dialog returns "taken" and the added extension turns it into this folder's name. The
    // path exists, so the question comes; after the Yes the write itself fails.
    std::filesystem::create_directory(dir.file("taken.tls"));
    const ChooseFile taken = [&]() -> std::optional<std::string> { return dir.file("taken").string(); };
    EXPECT_EQ(save_glyph_list_as(image, small, file, link, prompter, taken), GlyphFileResult::failed);
    ASSERT_EQ(prompter.boxes.size(), 2u);  // "taken.tls" exists: asked first, Yes
    EXPECT_EQ(prompter.boxes[0].text, "taken.tls は既に存在します。\n上書きしますか？");
    EXPECT_TRUE(prompter.boxes[1].text.starts_with("Can't file open\n" + dir.file("taken.tls").string() +
                                                   " に書き込めません: "));
    EXPECT_EQ(prompter.boxes[1].icon, BoxIcon::error);
    // The new path becomes current only after a successful write, so a later Save still goes to
    // the earlier file.
    EXPECT_EQ(file.list_file_path, "previous.tls");
}

// The file dialog asked about the name as typed; the extension added to it may name another
// existing file, which is asked about before it is replaced. No: the file dialog again.
TEST_F(ListFile, SaveAsAsksWhenTheExtensionNamesAnExistingFile)
{
    test::write_bytes(dir.file("exist.tll"), "keep");
    GlyphListFileState file;
    int dialogs = 0;
    const ChooseFile typed = [&]() -> std::optional<std::string> {
        ++dialogs;
        // Without this way out the loop of dialog, question and No would go on; the third dialog
        // is cancelled and so ends Save As.
        if (dialogs == 3)
            return std::nullopt;
        return dir.file("exist").string();
    };
    // Two answers of No, one for each of the first two dialogs; the third dialog returns no name,
    // so no third question is asked.
    prompter.answers = {false, false};
    EXPECT_EQ(save_glyph_list_as(image, large, file, link, prompter, typed), GlyphFileResult::cancelled);
    EXPECT_EQ(dialogs, 3);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, "exist.tll は既に存在します。\n上書きしますか？");
    EXPECT_EQ(test::read_bytes(dir.file("exist.tll")), "keep");
    dialogs = 0;
    // With a Yes the first dialog is enough, and the existing file is replaced by the stored
    // glyphs.
    prompter.answers = {true};
    EXPECT_EQ(save_glyph_list_as(image, large, file, link, prompter, typed), GlyphFileResult::done);
    EXPECT_EQ(test::read_bytes(dir.file("exist.tll")), pattern_file(large, "\r\n"));
}

}  // namespace
}  // namespace tqz
