#include "core/model/atomic_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/config_image.h"
#include "core/model/settings_file.h"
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

void PrintTo(const NotAFileCase& c, std::ostream* os)
{
    *os << c.name;
}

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

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A writer that dies in the middle of its write (here: the file size limit's signal, at a
// known byte) leaves the old file and nothing beside it: the new bytes were going to a file
// that has no name yet.
TEST(WriteFileAtomically, AWriterKilledMidWriteLeavesTheOldFileAndNothingElse)
{
    TempDir dir;
    const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the file system of " << dir.path() << " has no unnamed files";
    ::close(probe);
    const fs::path file = dir.file("site.dat");
    write_bytes(file, "old");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        write_file_atomically(file, std::string(1 << 20, 'n'));
        ::_exit(0);  // not reached: SIGXFSZ ends the write
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(read_bytes(file), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"site.dat"});
}

// Where a temporary was named (no unnamed files, or a kill between link and rename), the
// next save of that file removes it; nothing of another name, and no folder, is touched.
TEST(WriteFileAtomically, TheNextSaveRemovesTemporariesAKilledSaveLeft)
{
    TempDir dir;
    const fs::path file = dir.file("site.dat");
    write_bytes(file, "old");
    write_bytes(dir.file(".site.dat.Ab12Cd"), "partial");
    write_bytes(dir.file(".site.dat.zZ9yY8"), "");
    const std::vector<std::string> others{".other.dat.Ab12Cd", ".site.dat.Ab12C", ".site.dat.Ab12Cd7",
                                          ".site.dat.Ab-2Cd", "site.dat.Ab12Cd"};
    for (const std::string& name : others)
        write_bytes(dir.file(name), "keep");
    fs::create_directory(dir.file(".site.dat.Folder"));

    ASSERT_FALSE(write_file_atomically(file, "new"));
    EXPECT_EQ(read_bytes(file), "new");
    std::vector<std::string> expected = others;
    expected.push_back(".site.dat.Folder");
    expected.push_back("site.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected);
}

// A new file is linked straight under its name; an existing one keeps its permissions.
TEST(WriteFileAtomically, NewAndReplacedFilesHaveTheirBytesAndModes)
{
    TempDir dir;
    const fs::path file = dir.file("list.tll");
    ASSERT_FALSE(write_file_atomically(file, "first"));
    EXPECT_EQ(read_bytes(file), "first");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_FALSE(write_file_atomically(file, "second"));
    EXPECT_EQ(read_bytes(file), "second");
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"list.tll"});
}

// A save through a symbolic link writes the file the link names, made when it is not there
// yet, through a chain of links and relative to the link's folder; the links stay links.
TEST(WriteFileAtomically, WritesThroughSymbolicLinksEvenToAFileNotMadeYet)
{
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    fs::create_symlink("sub/real.dat", dir.file("dangling.dat"));  // nothing there yet
    fs::create_symlink("dangling.dat", dir.file("chain.dat"));
    fs::create_symlink(dir.file("sub/old.dat"), dir.file("absolute.dat"));
    write_bytes(dir.file("sub/old.dat"), "old");

    ASSERT_FALSE(write_file_atomically(dir.file("chain.dat"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.file("chain.dat")));
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.dat")));
    EXPECT_EQ(read_bytes(dir.file("sub/real.dat")), "new");
    ASSERT_FALSE(write_file_atomically(dir.file("dangling.dat"), "again"));
    EXPECT_EQ(read_bytes(dir.file("sub/real.dat")), "again");
    ASSERT_FALSE(write_file_atomically(dir.file("absolute.dat"), "replaced"));
    EXPECT_TRUE(fs::is_symlink(dir.file("absolute.dat")));
    EXPECT_EQ(read_bytes(dir.file("sub/old.dat")), "replaced");

    // Links that lead round in a circle: refused, and they stay as they were.
    fs::create_symlink("loop_b", dir.file("loop_a"));
    fs::create_symlink("loop_a", dir.file("loop_b"));
    const auto failure = write_file_atomically(dir.file("loop_a"), "x");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("symbolic link"), std::string::npos) << *failure;
    EXPECT_TRUE(fs::is_symlink(dir.file("loop_a")));
    EXPECT_EQ(fs::read_symlink(dir.file("loop_a")), "loop_b");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"absolute.dat", "chain.dat", "dangling.dat",
                                                              "loop_a", "loop_b", "sub"}));
}

}  // namespace
}  // namespace tqz
