// Many devices against the simulator: the backup before a send-all, the read and the
// comparison of every device of the server role, and their --json documents.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "cli_harness.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tqz::test {
namespace {

namespace fs = std::filesystem;

// The options that lead each command line against one listening simulator. Callers stream the
// command and its arguments onto the returned list, so a global option such as --backup still
// lands before the command word.
QStringList tcp_link(const SimProcess& sim)
{
    return {"--tcp", "127.0.0.1:" + QString::number(sim.port()), "--period", "0"};
}

// Splits at each newline. The newline that ends the text adds no empty last line: "a\nb\n" gives
// "a" and "b", while an empty line in the middle stays as an empty string.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On a last line without a newline, end is npos and the count is far too large; substr
        // cuts it down to the rest of the text.
        lines.push_back(text.substr(start, end - start));
        // npos + 1 would wrap to 0 and start the loop over from the beginning, so the last line
        // sets the end of the text explicitly.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Full paths in sorted order, because a directory iterator promises no order and the tests address
// the files by index. The iterator throws when the folder does not exist, so a test that expects
// an empty result also requires the folder to be there.
std::vector<fs::path> files_in(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// What read-all writes of a device that holds `settings`: the file every fleet read and
// backup must equal.
fs::path read_all_of(const fs::path& settings, const TempDir& dir)
{
    // A simulator for this read alone, so the commands it counts do not shift the --fail-at
    // numbers of the simulator under test.
    auto sim = SimProcess::listening({"--load", q(settings)});
    const fs::path file = dir.file("reference.dat");
    const CliResult read = run_cli(tcp_link(*sim) << "read-all" << q(file));
    // EXPECT rather than ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(read.exit_code, 0) << read.err;
    return file;
}

// The device starts with the rich settings and the tests send the plain ones. Because the two
// differ, a later diff against either file tells whether the send took place, and a backup equal
// to reference_ must have been read before it.
class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        save_settings(rich_settings(), rich_);
        save_settings(default_image(), plain_);
        // Needs rich_ on disk already, since the simulator loads that file.
        reference_ = read_all_of(rich_, dir_);
    }

    // Declared first: the paths below are initialised by calling dir_.file(), and members are
    // initialised in the order of their declaration.
    TempDir dir_;
    fs::path rich_ = dir_.file("rich.dat");
    fs::path plain_ = dir_.file("plain.dat");
    // Only a path; the fixture itself does not create a folder there.
    fs::path backups_ = dir_.file("backups");
    fs::path reference_;
};

TEST_F(Backup, ReadsTheDeviceIntoANewFileNamedByItsMacThenSends)
{
    auto sim = SimProcess::listening({"--load", q(rich_), "--mac", "02-00-00-00-0B-01"});
    const CliResult result = run_cli(tcp_link(*sim) << "--backup" << q(backups_) << "send-all" << q(plain_));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<fs::path> files = files_in(backups_);
    ASSERT_EQ(files.size(), 1u);
    // The whole name has to match: the MAC address, eight digits, six digits and the extension.
    // The digits change from run to run, so only their number is checked.
    EXPECT_TRUE(
        std::regex_match(files[0].filename().string(), std::regex(R"(02-00-00-00-0B-01-\d{8}-\d{6}\.dat)")))
        << files[0];
    // Standard output carries the path of the backup and nothing else, so a script can take it as
    // it is.
    EXPECT_EQ(result.out, files[0].string() + "\n");
    // The backup holds the settings from before the send; one read afterwards would hold the plain
    // settings and differ from the reference.
    EXPECT_TRUE(same_file(files[0], reference_));
    // Then the device holds what was sent.
    EXPECT_EQ(run_cli(tcp_link(*sim) << "diff" << q(plain_)).exit_code, 0);
}

TEST_F(Backup, WhenTheReadFailsNothingIsSent)
{
    // Commands 1 and 2 ask for the MAC address and version, 3 and on are the read.
    auto sim = SimProcess::listening({"--load", q(rich_), "--fail-at", "40", "--fail-with", "E1"});
    const CliResult result = run_cli(tcp_link(*sim) << "--backup" << q(backups_) << "send-all" << q(plain_));
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.out, "");
    // The folder has to exist and be empty: a partial read leaves no file behind, and a missing
    // folder would make files_in throw.
    EXPECT_TRUE(files_in(backups_).empty());
    // Steps count from the first command of the read, so the failing 40th command is step 40 - 2 =
    // 38.
    EXPECT_NE(result.err.find("backup step 38 (RCA038)"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
    // A second run against the same simulator. It compares with rich_, the settings loaded at the
    // start, so exit code 0 means that none of plain_ arrived.
    EXPECT_EQ(run_cli(tcp_link(*sim) << "diff" << q(rich_)).exit_code, 0) << "the device kept its settings";
}

TEST_F(Backup, ADeviceWithoutAMacAddressIsNamedByItsAddress)
{
    // Command 1 is the question for the MAC address. Its error reply does not stop the run: the
    // backup and the send still succeed, and only the file name changes.
    auto sim = SimProcess::listening({"--load", q(rich_), "--fail-at", "1", "--fail-with", "E3"});
    const CliResult result = run_cli(tcp_link(*sim) << "--backup" << q(backups_) << "send-all" << q(plain_));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<fs::path> files = files_in(backups_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(files[0].filename().string(), std::regex(R"(127\.0\.0\.1-\d{8}-\d{6}\.dat)")))
        << files[0];
    EXPECT_TRUE(same_file(files[0], reference_));
}

// The tool listens for `count` devices; the simulators connect in the order given, each
// after the one before has connected.
class Fleet : public ::testing::Test {
protected:
    // Runs one command over as many devices as `sims` has entries, each entry holding the extra
    // simulator options of one device. The tool starts first, because the simulators connect to
    // the port it reports.
    CliResult run(const QStringList& command, const std::vector<QStringList>& sims)
    {
        // Port 0 lets the system pick a free port, so the real number has to be read from the
        // tool's standard error.
        CliProcess cli(QStringList{"--listen", "127.0.0.1:0", "--devices", QString::number(sims.size()),
                                   "--period", "0"} +
                       command);
        const quint16 port = cli.wait_for_listening_port();
        EXPECT_NE(port, 0);
        for (const QStringList& extra : sims) {
            auto sim = std::make_unique<SimProcess>(
                QStringList{"--tcp-connect", "127.0.0.1:" + QString::number(port)} + extra);
            // Waiting here before the next simulator starts fixes the numbering: sims[0] becomes
            // device 1, and document[0] in the JSON output describes it.
            EXPECT_TRUE(sim->wait_for_line("device 1 connected")) << sim->error_output();
            // Kept in the fixture because a local object would be destroyed at the end of this
            // pass, while the tool still has to talk to the device in finish().
            sims_.push_back(std::move(sim));
        }
        return cli.finish();
    }

    TempDir dir_;
    std::vector<std::unique_ptr<SimProcess>> sims_;
};

TEST_F(Fleet, ReadAllIntoAFolderWritesOneFilePerMacAddress)
{
    const fs::path rich = dir_.file("rich.dat");
    save_settings(rich_settings(), rich);
    const fs::path reference = read_all_of(rich, dir_);
    const fs::path folder = dir_.file("fleet");
    // Two devices of their own and a third that reports the first one's MAC address again.
    const CliResult result = run({"--json", "read-all", q(folder) + "/"},
                                 {{"--load", q(rich), "--mac", "02-00-00-00-0B-01"},
                                  {"--load", q(rich), "--mac", "02-00-00-00-0B-02"},
                                  {"--load", q(rich), "--mac", "02-00-00-00-0B-01"}});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<fs::path> files = files_in(folder);
    // Three files for two distinct MAC addresses: the repeated address must not overwrite the
    // first device's file, so the third is named by its address and port.
    ASSERT_EQ(files.size(), 3u);
    // The sorted order is known in advance: "02-..." comes before "127...", so the file named by
    // the address is last. That is also why files[2] belongs to document[2] below.
    EXPECT_EQ(files[0].filename(), "02-00-00-00-0B-01.dat");
    EXPECT_EQ(files[1].filename(), "02-00-00-00-0B-02.dat");
    EXPECT_TRUE(std::regex_match(files[2].filename().string(), std::regex(R"(127\.0\.0\.1-\d+\.dat)")))
        << files[2];
    for (const fs::path& file : files)
        EXPECT_TRUE(same_file(file, reference)) << file;

    // Parsing the whole of standard output also proves that no other text is mixed into it.
    const nlohmann::json document = nlohmann::json::parse(result.out);
    ASSERT_EQ(document.size(), 3u) << result.out;
    EXPECT_EQ(document[0]["mac"], "02-00-00-00-0B-01");
    EXPECT_EQ(document[0]["result"], "done");
    EXPECT_EQ(document[0]["file"], (folder / "02-00-00-00-0B-01.dat").string());
    EXPECT_EQ(document[2]["file"], files[2].string());
    EXPECT_EQ(document[1]["address"], "127.0.0.1");
    EXPECT_TRUE(document[1]["port"].is_number());
    // The result lines went to standard error.
    EXPECT_TRUE(std::regex_search(result.err, std::regex(R"(device 3 127\.0\.0\.1:\d+: done)")))
        << result.err;
}

TEST_F(Fleet, DiffGivesOneBlockPerDeviceAndExitOneWhenOneDiffers)
{
    const fs::path rich = dir_.file("rich.dat");
    save_settings(rich_settings(), rich);
    // The second simulator gets no --load, so it alone holds other settings than the file.
    const CliResult result = run({"diff", q(rich)}, {{"--load", q(rich)}, {}, {"--load", q(rich)}});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const std::vector<std::string> lines = lines_of(result.out);
    const std::regex device1(R"(device 1 127\.0\.0\.1:\d+: .*)");
    // Matches only the lines of single settings: the " -> " between two values is absent from the
    // summary line of the same device, which is therefore not counted.
    const std::regex device2_difference(R"(device 2 127\.0\.0\.1:\d+: .+: .+ -> .+)");
    std::size_t differences = 0;
    for (const std::string& line : lines)
        differences += std::regex_match(line, device2_difference) ? 1 : 0;
    EXPECT_GT(differences, 10u) << result.out;
    EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(device 1 127\.0\.0\.1:\d+: no difference\n)")));
    // The number in the summary has to equal the number of difference lines counted above. The
    // pattern is put together from strings because that number is known only now.
    EXPECT_TRUE(std::regex_search(result.out,
                                  std::regex("device 2 127\\.0\\.0\\.1:\\d+: " + std::to_string(differences) +
                                             " setting\\(s\\) differ\n")))
        << result.out;
    EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(device 3 127\.0\.0\.1:\d+: no difference\n)")));
}

TEST_F(Fleet, DiffAsJsonListsTheDifferencesAndWhereADeviceStopped)
{
    const fs::path rich = dir_.file("rich.dat");
    save_settings(rich_settings(), rich);
    const CliResult result = run({"--json", "diff", q(rich)},
                                 {{"--load", q(rich), "--mac", "02-00-00-00-0B-01", "--firmware", "3.10"},
                                  {"--mac", "02-00-00-00-0B-02"},
                                  {"--load", q(rich), "--fail-at", "7", "--fail-with", "E2"}});
    // Device 2 differs, which alone would give 1; the device that stopped takes precedence with 2.
    EXPECT_EQ(result.exit_code, 2) << result.err;  // one device could not be compared
    const nlohmann::json document = nlohmann::json::parse(result.out);
    ASSERT_EQ(document.size(), 3u) << result.out;
    EXPECT_EQ(document[0]["result"], "done");
    EXPECT_EQ(document[0]["version"], "3.10");
    // An empty list means compared and equal. The stopped device has no "differences" key at all,
    // so a reader can tell the two cases apart.
    EXPECT_EQ(document[0]["differences"], nlohmann::json::array());
    EXPECT_EQ(document[1]["result"], "done");
    ASSERT_FALSE(document[1]["differences"].empty());
    const nlohmann::json& first = document[1]["differences"][0];
    EXPECT_TRUE(first["setting"].is_string() && first["file"].is_string() && first["device"].is_string())
        << first;
    EXPECT_EQ(document[2]["result"], "stopped");
    // The 7th command fails and two precede the read, so 7 - 2 = 5, which is also the number in
    // RCA005.
    EXPECT_EQ(document[2]["step"], 5);  // after the MAC address and the version
    EXPECT_EQ(document[2]["command"], "RCA005");
    EXPECT_EQ(document[2]["reply"], "E2");
    EXPECT_FALSE(document[2].contains("differences"));
}

TEST_F(Fleet, PushAsJsonNamesTheStepCommandAndReplyWhereADeviceStopped)
{
    const fs::path rich = dir_.file("rich.dat");
    save_settings(rich_settings(), rich);
    const fs::path backups = dir_.file("backups");
    const CliResult result = run({"--json", "--backup", q(backups), "send-all", q(rich)},
                                 {{"--mac", "02-00-00-00-0B-01"},
                                  {"--mac", "02-00-00-00-0B-02", "--fail-at", "311", "--fail-with", "E3"}});
    // A send that stopped ends with 1, unlike the diff above, where a device that could not be
    // compared gives 2.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    ASSERT_EQ(document.size(), 2u) << result.out;
    EXPECT_EQ(document[0]["result"], "done");
    EXPECT_TRUE(fs::exists(document[0]["file"].get<std::string>())) << document[0];
    // Commands 1 and 2 ask for the MAC address and version, 3..308 the backup's read: the
    // 311th is step 3 of the send-all run.
    EXPECT_EQ(document[1]["result"], "stopped");
    EXPECT_EQ(document[1]["mac"], "02-00-00-00-0B-02");
    EXPECT_EQ(document[1]["step"], 3);
    EXPECT_TRUE(document[1]["command"].get<std::string>().starts_with("CA003")) << document[1];
    EXPECT_EQ(document[1]["reply"], "E3");
    EXPECT_EQ(document[1]["error"], "step 3 (CA003...): Socket Command");
    // Both devices have a backup: the second one failed at command 311, after its read had ended
    // with command 308.
    EXPECT_EQ(files_in(backups).size(), 2u);
}

TEST(SingleDiff, AsJsonIsAnArrayOfOneDevice)
{
    TempDir dir;
    const fs::path rich = dir.file("rich.dat");
    save_settings(rich_settings(), rich);
    // Started without --load, so its settings differ from the rich file and the exit code is 1.
    auto sim = SimProcess::listening({"--mac", "02-00-00-00-0B-07"});
    const CliResult result = run_cli(tcp_link(*sim) << "--json"
                                                    << "diff" << q(rich));
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    // One device reached with --tcp gives the same array form as a fleet, so a reader of the
    // document needs no special case.
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0]["address"], "127.0.0.1");
    EXPECT_EQ(document[0]["port"], sim->port());
    EXPECT_EQ(document[0]["mac"], "02-00-00-00-0B-07");
    EXPECT_EQ(document[0]["result"], "done");
    EXPECT_FALSE(document[0]["differences"].empty());
    // The difference lines a person reads went to standard error.
    EXPECT_NE(result.err.find(" -> "), std::string::npos);
}

}  // namespace
}  // namespace tqz::test
