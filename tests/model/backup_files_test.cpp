/*
 * Checks how backup files are named, parsed, ranked by age and placed on disk. The tests up to the
 * ranking of names work on plain strings: device, time stamp and number are joined into a file
 * name, and the parser has to take that same form apart again. The later ones use a temporary
 * folder, where the stamp in the name decides which backup is newest. Table rows put their input
 * or expected name into the failure message, so a failing row can be told from the others.
 */
#include "core/model/backup_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tqz {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;

// std::tm counts years from 1900 and months from 0, so 2026-01-05 is held as tm_year 126 and
// tm_mon 0. No mktime runs here: weekday, day of year and daylight flag stay zero.
std::tm local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(BackupFiles, NamesAfterTheMacOrTheAddressAndTheLocalTime)
{
    const std::tm at = local_time(2026, 1, 5, 9, 30, 0);
    struct Case {
        std::string mac, address;
        int number;
        std::string name;
    };
    // A MAC is used only in its full form with dashes; the short one and the one with colons give
    // way to the address. There ':' and '/' each become one '_', so "../etc/x" stays a single file
    // name, while dots and dashes are kept. Number 1 adds no suffix, 3 adds "-3".
    const std::vector<Case> cases{
        {"02-00-00-00-0B-01", "10.0.0.1", 1, "02-00-00-00-0B-01-20260105-093000.dat"},
        {"02-00-00-00-0B-01", "10.0.0.1", 3, "02-00-00-00-0B-01-20260105-093000-3.dat"},
        {"", "192.168.1.10", 1, "192.168.1.10-20260105-093000.dat"},
        {"02-00-00-00-0B", "192.168.1.10", 1, "192.168.1.10-20260105-093000.dat"},  // not a MAC
        {"02:00:00:00:0b:01", "::1", 1, "__1-20260105-093000.dat"},
        {"", "ttyUSB0-5", 1, "ttyUSB0-5-20260105-093000.dat"},
        {"", "../etc/x", 1, ".._etc_x-20260105-093000.dat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backup_file_name(backup_device_name(c.mac, c.address), at, c.number), c.name) << c.name;
    EXPECT_EQ(backup_time_stamp(local_time(1999, 12, 31, 23, 59, 59)), "19991231-235959");
}

TEST(BackupFiles, APeerIsNamedByItsAddressAndPort)
{
    struct Case {
        std::string peer;
        bool with_port;
        std::string name;
    };
    // The last colon splits off the port, so "::1:9004" gives "__1" and "9004". Without a port
    // nothing is appended, even when one is asked for, and the part after the colon has its '/'
    // replaced too.
    const std::vector<Case> cases{
        {"10.0.0.1:50312", true, "10.0.0.1-50312"},
        {"10.0.0.1:50312", false, "10.0.0.1"},
        {"10.0.0.1", true, "10.0.0.1"},
        {"::1:9004", true, "__1-9004"},
        {"a/b:c/d", true, "a_b-c_d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(peer_file_name(c.peer, c.with_port), c.name) << c.peer;
}

TEST(BackupFiles, ReadsItsOwnNamesAndNoOthers)
{
    struct Case {
        std::string name;
        bool backup;
        std::string device, stamp;
        int number;
    };
    // A device may itself contain dashes, as "ttyUSB0-5" does, so stamp and number have to be
    // found from the end of the name. A missing number reads as 1; "-01" is refused, since numbers
    // are written without leading zeros.
    const std::vector<Case> cases{
        {"02-00-00-00-0B-01-20260105-093000.dat", true, "02-00-00-00-0B-01", "20260105-093000", 1},
        {"02-00-00-00-0B-01-20260105-093000-2.dat", true, "02-00-00-00-0B-01", "20260105-093000", 2},
        {"02-00-00-00-0B-01-20260105-093000-12.dat", true, "02-00-00-00-0B-01", "20260105-093000", 12},
        {"192.168.1.10-20260105-093000.dat", true, "192.168.1.10", "20260105-093000", 1},
        {"ttyUSB0-5-20260105-235960.dat", true, "ttyUSB0-5", "20260105-235960", 1},  // a leap second
        {"02-00-00-00-0B-01-20260105-093000.DAT", false, "", "", 0},
        {"02-00-00-00-0B-01-20260105-093000.dat~", false, "", "", 0},
        {"02-00-00-00-0B-01-20260105-0930.dat", false, "", "", 0},
        {"02-00-00-00-0B-01-20261305-093000.dat", false, "", "", 0},  // month 13
        {"02-00-00-00-0B-01-20260100-093000.dat", false, "", "", 0},  // day 0
        {"02-00-00-00-0B-01-20260105-243000.dat", false, "", "", 0},  // hour 24
        {"02-00-00-00-0B-01-2026010a-093000.dat", false, "", "", 0},
        {"02-00-00-00-0B-01-20260105-093000-01.dat", false, "", "", 0},
        {"-20260105-093000.dat", false, "", "", 0},  // no device
        {"20260105-093000.dat", false, "", "", 0},
        {"site.dat", false, "", "", 0},
        {".dat", false, "", "", 0},
    };
    for (const Case& c : cases) {
        const std::optional<BackupName> parsed = parse_backup_file_name(c.name);
        // A mismatch ends the test here, so an empty result past this point is an expected refusal
        // and can be skipped.
        ASSERT_EQ(parsed.has_value(), c.backup) << c.name;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->device, c.device) << c.name;
        EXPECT_EQ(parsed->stamp, c.stamp) << c.name;
        EXPECT_EQ(parsed->number, c.number) << c.name;
    }
}

TEST(BackupFiles, TheNewestOfADeviceIsTheLatestTimeInItsName)
{
    // Time is compared before number: 092959-9 loses to 093000-2, which in turn beats the
    // unnumbered 093000. The names with "x02" and ".part" carry later years, so a loose match on
    // device or ending would change the winner.
    const std::vector<std::string> names{
        "02-00-00-00-0B-01-20251231-235959.dat",
        "02-00-00-00-0B-01-20260105-093000.dat",
        "02-00-00-00-0B-01-20260105-093000-2.dat",
        "02-00-00-00-0B-01-20260105-092959-9.dat",
        "02-00-00-00-0B-02-20270101-000000.dat",  // another device
        "x02-00-00-00-0B-01-20280101-000000.dat",
        "02-00-00-00-0B-01-20290101-000000.dat.part",
        "02-00-00-00-0B-01.dat",  // the fleet read's file
        "10.0.0.1-20260106-000000.dat",
    };
    EXPECT_EQ(newest_backup_name(names, "02-00-00-00-0B-01"), "02-00-00-00-0B-01-20260105-093000-2.dat");
    EXPECT_EQ(newest_backup_name(names, "02-00-00-00-0B-02"), "02-00-00-00-0B-02-20270101-000000.dat");
    EXPECT_EQ(newest_backup_name(names, "10.0.0.1"), "10.0.0.1-20260106-000000.dat");
    EXPECT_EQ(newest_backup_name(names, "02-00-00-00-0B-03"), std::nullopt);
    EXPECT_EQ(newest_backup_name({}, "02-00-00-00-0B-01"), std::nullopt);
}

TEST(BackupFiles, InAFolderByTheNameNotTheModificationTimeAndANewNameNeverTaken)
{
    TempDir dir;
    const std::tm at = local_time(2026, 1, 5, 9, 30, 0);
    const fs::path first = new_backup_path(dir.path(), "02-00-00-00-0B-01", at);
    EXPECT_EQ(first, dir.file("02-00-00-00-0B-01-20260105-093000.dat"));
    // Once this file exists its name is taken, so the same device and second must give number 2.
    write_bytes(first, "new");
    EXPECT_EQ(new_backup_path(dir.path(), "02-00-00-00-0B-01", at),
              dir.file("02-00-00-00-0B-01-20260105-093000-2.dat"));
    // Written after the newest: older by its name.
    write_bytes(dir.file("02-00-00-00-0B-01-20250105-093000.dat"), "old");
    fs::create_directory(dir.file("02-00-00-00-0B-01-20300101-000000.dat"));  // a folder is no backup
    std::string error;
    // The "-2" path was only computed, never written, so the first file is the newest one on disk.
    EXPECT_EQ(newest_backup_in(dir.path(), "02-00-00-00-0B-01", &error), first);
    EXPECT_EQ(newest_backup_in(dir.path(), "10.0.0.1", &error), std::nullopt);
    EXPECT_EQ(error, "");
    EXPECT_EQ(newest_backup_in(dir.file("missing"), "10.0.0.1", &error), std::nullopt);  // none yet
    EXPECT_EQ(error, "");
    // The result is empty here as well; only the error text tells a failed listing from a folder
    // without backups.
    EXPECT_EQ(newest_backup_in(first, "10.0.0.1", &error), std::nullopt);  // a file, not a folder
    EXPECT_NE(error.find("cannot list"), std::string::npos) << error;
}

TEST(BackupFiles, TheDefaultFolderIsTheUsersDataFolder)
{
    // The first argument counts only as an absolute path. Null, empty and the relative "data" fall
    // back to the second, with .local/share added; if that is not absolute either, the result is
    // an empty path.
    EXPECT_EQ(default_backup_folder("/data", "/home/op"), fs::path("/data/tqz470nrv/backups"));
    EXPECT_EQ(default_backup_folder(nullptr, "/home/op"),
              fs::path("/home/op/.local/share/tqz470nrv/backups"));
    EXPECT_EQ(default_backup_folder("", "/home/op"), fs::path("/home/op/.local/share/tqz470nrv/backups"));
    EXPECT_EQ(default_backup_folder("data", "/home/op"), fs::path("/home/op/.local/share/tqz470nrv/backups"));
    EXPECT_EQ(default_backup_folder(nullptr, nullptr), fs::path());
    EXPECT_EQ(default_backup_folder(nullptr, "home"), fs::path());
}

TEST(BackupFiles, TheFolderIsMadeForTheOperatorOnlyAndAFileInTheWayIsNamed)
{
    TempDir dir;
    // Neither level exists yet, so the call has to make the parent as well.
    const fs::path folder = dir.file("a") / "backups";
    EXPECT_EQ(backup_folder_problem(folder), std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(backup_folder_problem(folder), std::nullopt);  // there already

    write_bytes(dir.file("file"), "x");
    const std::optional<std::string> in_way = backup_folder_problem(dir.file("file"));
    ASSERT_TRUE(in_way);
    EXPECT_NE(in_way->find("a file is in the way"), std::string::npos) << *in_way;
    // Here the parent is a regular file, so making the folder fails, with a different message from
    // the case above.
    const std::optional<std::string> under_file = backup_folder_problem(dir.file("file") / "backups");
    ASSERT_TRUE(under_file);
    EXPECT_NE(under_file->find("cannot make the folder"), std::string::npos) << *under_file;
}

}  // namespace
}  // namespace tqz
