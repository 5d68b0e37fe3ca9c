// The command line as Qt's parser reads it: the forms it would take on its own but the tool
// refuses, the end of the options, and arguments that are not UTF-8.
#include <gtest/gtest.h>

#include <QProcess>

#include "cli_harness.h"

namespace tqz::test {
namespace {

TEST(CommandLine, FormsTheParserWouldTakeAreUsageErrors)
{
    struct Case {
        QStringList arguments;
        std::string says;
    };
    const std::vector<Case> cases{
        {{"--h"}, "unknown option --h"},                                 // a short name typed long
        {{"-hh"}, "unknown option -hh"},                                 // grouped short names
        {{"--dry-run=yes", "send", "RVN"}, "unknown option --dry-run"},  // a value for a flag
        {{"--help=1"}, "unknown option --help"},
        {{"--dry-run", "send", "RVN", "-x"}, "unknown option -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliResult result = run_cli(c.arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = result.err_lines();
        ASSERT_EQ(lines.size(), 2u) << result.err;
        EXPECT_EQ(lines[0], "tqz470nrv-cli: " + c.says);
    }
}

TEST(CommandLine, AfterDoubleDashEveryArgumentIsAWord)
{
    const CliResult result = run_cli({"--dry-run", "--", "send", "-RVN"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "-RVN\r\n");
}

TEST(CommandLine, ArgumentsPassByteForByte)
{
    // A line in Shift-JIS bytes, which are not UTF-8, through a shell: a QString argument
    // could not carry them.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" --dry-run send \"$(printf 'T\\203\\145\\377')\""),
                 QStringLiteral(TQZ_CLI_PATH)});
    ASSERT_TRUE(shell.waitForFinished(kCliTimeoutMs));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "T\x83\x65\xff\r\n");
}

}  // namespace
}  // namespace tqz::test
