#include "model/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "model/config_image.h"
#include "model/settings_file.h"
#include "support/temp_dir.h"

namespace tqz {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

namespace fs = std::filesystem;

// What a file dialog can hand over besides a settings file: each is refused at once (a FIFO
// without a writer must not block), and the image stays as it was.
struct NotAFileCase {
    const char* name;
    fs::path (*make)(const TempDir&);
    const char* says;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

class ReadRefuses : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(ReadRefuses, WithAReasonAndChangesNothing)
{
    TempDir dir;
    const fs::path file = GetParam().make(dir);
    std::string reason;
    EXPECT_FALSE(read_whole_file(file, &reason));
    EXPECT_NE(reason.find(GetParam().says), std::string::npos) << reason;

    ConfigImage image;
    image.date_range = 5;
    image.data_present = 1;
    const SettingsReadResult read = read_settings_file(image, file);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(image.date_range, 5);
    EXPECT_EQ(image.data_present, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadRefuses,
    ::testing::Values(
        NotAFileCase{"fifo",
                     [](const TempDir& dir) {
                         const fs::path fifo = dir.file("pipe.dat");
                         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                         return fifo;
                     },
                     "not a regular file"},
        NotAFileCase{"device", [](const TempDir&) { return fs::path("/dev/zero"); }, "not a regular file"},
        NotAFileCase{"folder", [](const TempDir& dir) { return dir.path(); }, "folder"},
        NotAFileCase{"over_the_limit",
                     [](const TempDir& dir) {
                         // Sparse: no disk space is used.
                         const fs::path big = dir.file("disk.img");
                         write_bytes(big, "");
                         fs::resize_file(big, kMaxReadBytes + 1);
                         return big;
                     },
                     "too large"},
        NotAFileCase{"missing", [](const TempDir& dir) { return dir.file("none.dat"); }, "No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadWholeFile, ReadsEveryByteOfAFileAtTheLimitOfABuffer)
{
    TempDir dir;
    std::string bytes(65536 * 2 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    write_bytes(dir.file("f"), bytes);
    std::string reason;
    EXPECT_EQ(read_whole_file(dir.file("f"), &reason), bytes) << reason;
}

// A file without any write permission is the operator's protection: it is not replaced, even
// when the folder would allow the rename (and even for the administrator).
TEST(WriteFileAtomically, LeavesAWriteProtectedFileAlone)
{
    TempDir dir;
    const fs::path file = dir.file("site.dat");
    write_bytes(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const auto error = write_file_atomically(file, "new");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("write-protected"), std::string::npos) << *error;
    EXPECT_EQ(read_bytes(file), "old");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(write_file_atomically(file, "new"));
    EXPECT_EQ(read_bytes(file), "new");
}

}  // namespace
}  // namespace tqz
