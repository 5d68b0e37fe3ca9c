/*
 * Applies the serial line settings to one end of a pseudo-terminal, reads them back with tcgetattr
 * and sends bytes through to see that they arrive unchanged. The second argument of
 * set_serial_line_settings says whether the line is a pseudo-terminal: with true the setup reports
 * no failure, with false the settings that such a terminal refuses are reported. Further tests
 * cover descriptors that are no terminal and the ways in which a pseudo-terminal is recognised.
 */
#include "core/link/serial_line_setup.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tqz {
namespace {

// Both ends of a pseudo-terminal, the stand-in for a serial port in the tests.
class SerialLineOnAPseudoTerminal : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, possibly with only one
    // end open.
    void SetUp() override
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        // The slave can be opened only after grantpt and unlockpt.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        // ptsname returns a pointer to storage that a later call may overwrite, so the path is
        // copied at once.
        slave_path_ = ptsname(master_);
        slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
    }
    void TearDown() override
    {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }

    // What arrives at the slave end within a second.
    std::string read_slave(std::size_t count)
    {
        std::string bytes;
        while (bytes.size() < count) {
            pollfd ready{slave_, POLLIN, 0};
            // The wait is needed because with VMIN and VTIME at 0 a read returns 0 bytes when
            // nothing has arrived, which would end the loop too early. The second applies to each
            // wait, not to the whole count.
            if (::poll(&ready, 1, 1000) != 1)
                break;
            char buffer[64];
            const ssize_t got = ::read(slave_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

    // -1 marks an end that was never opened, which TearDown must not close.
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
};

TEST_F(SerialLineOnAPseudoTerminal, TakesTheDeviceLineSettings)
{
    ASSERT_TRUE(is_pseudo_terminal(slave_path_, slave_));
    EXPECT_TRUE(set_serial_line_settings(slave_, true).empty());
    EXPECT_EQ(set_serial_read_timeouts(slave_), std::nullopt);

    termios kept{};
    ASSERT_EQ(tcgetattr(slave_, &kept), 0);
    EXPECT_EQ(cfgetospeed(&kept), static_cast<speed_t>(B38400));
    EXPECT_EQ(kept.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(kept.c_cflag & CSTOPB, 0u);
    // IXANY and INPCK are in the mask in order to be seen off: only the start character resumes
    // output, and input parity is not checked.
    EXPECT_EQ(kept.c_iflag & (IXON | IXOFF | IXANY | INPCK), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(kept.c_cc[VSTART], 0x11);
    EXPECT_EQ(kept.c_cc[VSTOP], 0x13);
    // Both zero: a read returns at once with whatever is there, even with nothing.
    EXPECT_EQ(kept.c_cc[VMIN], 0);
    EXPECT_EQ(kept.c_cc[VTIME], 0);
    EXPECT_EQ(kept.c_lflag & (ICANON | ECHO), 0u);

    // A reply goes through as it came: CR LF kept, no end-of-file character, no echo.
    const std::string reply = "05GO\r\n\x04"
                              "E3\r\n";
    ASSERT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    EXPECT_EQ(read_slave(reply.size()), reply);
    pollfd echo{master_, POLLIN, 0};
    EXPECT_EQ(::poll(&echo, 1, 100), 0);
}

TEST_F(SerialLineOnAPseudoTerminal, WhatARealLineRefusesIsReported)
{
    // Taken for a real line, a pseudo-terminal refuses the parity and has no DTR.
    const std::vector<SerialSetupFailure> failures = set_serial_line_settings(slave_, false);
    std::vector<std::string> settings;
    for (const SerialSetupFailure& failure : failures) {
        settings.push_back(failure.setting);
        EXPECT_FALSE(failure.reason.empty()) << failure.setting;
    }
    // Looks for single names and does not compare the whole list, so further refused settings do
    // not break the test. The baud rate must not be among them.
    EXPECT_NE(std::find(settings.begin(), settings.end(), "even parity"), settings.end());
    EXPECT_NE(std::find(settings.begin(), settings.end(), "DTR"), settings.end());
    EXPECT_EQ(std::find(settings.begin(), settings.end(), "38400 baud"), settings.end());
}

TEST(SerialLineSetup, AnythingButATerminalIsRefused)
{
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "plain";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // A regular file and an invalid descriptor each give one failure for the line settings as a
    // whole, not one for each setting.
    for (const int descriptor : {fd, -1}) {
        const std::vector<SerialSetupFailure> failures = set_serial_line_settings(descriptor, false);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].setting, "line settings");
        EXPECT_NE(set_serial_read_timeouts(descriptor), std::nullopt);
    }
    ::close(fd);
}

TEST(SerialLineSetup, PseudoTerminalsAreKnownByPathLinkOrDescriptor)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_TRUE(grantpt(master) == 0 && unlockpt(master) == 0);
    const std::string slave = ptsname(master);
    const int slave_fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    test::TempDir dir;
    const std::filesystem::path link = dir.path() / "pty";
    ASSERT_EQ(symlink(slave.c_str(), link.c_str()), 0);
    const std::filesystem::path file = dir.path() / "plain";
    const int file_fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);

    EXPECT_TRUE(is_pseudo_terminal(slave));
    EXPECT_TRUE(is_pseudo_terminal(link.string()));
    // With an empty path, or one that does not exist, the descriptor alone decides.
    EXPECT_TRUE(is_pseudo_terminal("", slave_fd));
    EXPECT_TRUE(is_pseudo_terminal("/dev/ttyS0-not-there", slave_fd));
    // A character device but no terminal, so being a device is not enough.
    EXPECT_FALSE(is_pseudo_terminal("/dev/null"));
    EXPECT_FALSE(is_pseudo_terminal(file.string(), file_fd));
    EXPECT_FALSE(is_pseudo_terminal((dir.path() / "missing").string()));
    EXPECT_FALSE(is_pseudo_terminal("", -1));
    ::close(file_fd);
    ::close(slave_fd);
    ::close(master);
}

}  // namespace
}  // namespace tqz
