/*
 * Checks how the list of recently opened settings files is built, stored in the preferences file
 * and filtered when files disappear. Lists travel as plain path vectors, newest first, from
 * with_recent_file to write_recent_files and back through read_recent_files. The fixture gives a
 * test its own folder and a preferences path inside it. The last test goes below the list to
 * write_preferences and compares the bytes of the file.
 */
#include "core/model/recent_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using Paths = std::vector<std::filesystem::path>;

class RecentFilesTest : public ::testing::Test {
protected:
    // The file has to exist on disk: with_recent_file drops entries that are gone, so bare names
    // would shrink the lists the tests build.
    std::filesystem::path settings(const std::string& name) const
    {
        const std::filesystem::path file = dir.file(name);
        write_bytes(file, "x");
        return file;
    }

    TempDir dir;
    // Declared after dir, because its initialiser calls dir.file and members are initialised in
    // declaration order.
    std::filesystem::path preferences = dir.file("tqz470nrv.ini");
};

TEST_F(RecentFilesTest, NewestFirstWithoutDuplicatesAndAtMostEight)
{
    Paths list;
    for (int i = 0; i < 10; ++i)
        list = with_recent_file(list, settings("f" + std::to_string(i) + ".dat"));
    // Ten files go in and eight stay: f9 down to f2, with f0 and f1 pushed off the end.
    ASSERT_EQ(list.size(), std::size_t{8});
    EXPECT_EQ(list.front(), dir.file("f9.dat"));
    EXPECT_EQ(list.back(), dir.file("f2.dat"));

    // Opening one again moves it to the front; the same file under another spelling is the
    // same entry.
    list = with_recent_file(list, dir.path() / "." / "f5.dat");
    // Still eight: f5 moved from its old place and did not push another entry out.
    ASSERT_EQ(list.size(), std::size_t{8});
    EXPECT_EQ(list[0], dir.file("f5.dat"));
    EXPECT_EQ(list[1], dir.file("f9.dat"));
    EXPECT_EQ(std::count(list.begin(), list.end(), dir.file("f5.dat")), 1);
}

TEST_F(RecentFilesTest, StoredUnderItsOwnKeysBesideTheLinkSettings)
{
    const std::string link_keys = "[TQZ-470NRV_Section]\r\nInterface=1\r\nlist_count=0\r\n";
    write_bytes(preferences, link_keys);
    // The space and the = in the second name check that a value may itself contain the character
    // that ends a key.
    const Paths list = {settings("b.dat"), settings("a b=c.dat")};
    ASSERT_TRUE(write_recent_files(preferences, list).ok);
    EXPECT_EQ(read_recent_files(preferences), list);
    EXPECT_EQ(read_preference(preferences, "recent_file1"), dir.file("b.dat").string());
    // A key without an entry reads as an empty string.
    EXPECT_EQ(read_preference(preferences, "recent_file8"), std::string());

    // The link settings are kept byte for byte and read as before.
    EXPECT_TRUE(read_bytes(preferences).starts_with(link_keys));
    LinkState link;
    ConfigImage image;
    read_preferences(link, image, preferences);
    EXPECT_EQ(link.interface_kind, 1);

    // A shorter list clears the keys it no longer uses.
    ASSERT_TRUE(write_recent_files(preferences, {list[1]}).ok);
    EXPECT_EQ(read_recent_files(preferences), Paths{list[1]});
}

TEST_F(RecentFilesTest, FilesThatAreGoneAreSkipped)
{
    const std::filesystem::path kept = settings("kept.dat");
    const std::filesystem::path gone = settings("gone.dat");
    const std::filesystem::path folder = dir.file("folder.dat");
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(write_recent_files(preferences, {gone, folder, kept}).ok);
    std::filesystem::remove(gone);

    EXPECT_EQ(read_recent_files(preferences).size(), std::size_t{3});  // the medium may return
    // Existence is tested here, not by the read, and a folder does not count as a settings file.
    EXPECT_EQ(existing_recent_files(read_recent_files(preferences)), Paths{kept});
    // Adding a file also drops the missing file and the folder from the list.
    EXPECT_EQ(with_recent_file(read_recent_files(preferences), settings("new.dat")),
              (Paths{dir.file("new.dat"), kept}));
}

TEST_F(RecentFilesTest, NameTheFileCannotHoldIsNotTaken)
{
    const Paths list = {settings("a.dat")};
    for (const std::string name : {"line\nbreak.dat", "trailing.dat ", "tab.dat\t"}) {
        const std::filesystem::path file = dir.file(name);
        write_bytes(file, "x");
        // A refused name shows just as the list coming back unchanged.
        EXPECT_EQ(with_recent_file(list, file), list) << name;
    }
}

TEST(WritePreferences, AllKeysOrNone)
{
    TempDir dir;
    const std::filesystem::path file = dir.file("tqz470nrv.ini");
    const std::string before = "[TQZ-470NRV_Section]\r\ncom_port=1\r\n";
    write_bytes(file, before);
    // The first pair is valid and the second holds a line break. The file must stay as it was, so
    // the valid pair before the bad one is not written either.
    const PreferenceWriteResult refused = write_preferences(
        file, {{"recent_file1", "/a.dat"}, {"recent_file2", "b\n.dat"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("recent_file2"), std::string::npos);
    EXPECT_EQ(read_bytes(file), before);

    ASSERT_TRUE(write_preferences(file, {{"com_port", "3"}, {"recent_file1", "/a.dat"}}).ok);
    // com_port is replaced on its own line, and the new key is appended after it.
    EXPECT_EQ(read_bytes(file), "[TQZ-470NRV_Section]\r\ncom_port=3\r\nrecent_file1=/a.dat\r\n");
}

}  // namespace
}  // namespace tqz
