// The command-line tool as a child process of a test, and the files the tests feed it.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/glyphs/glyph_model.h"
#include "core/model/config_image.h"

namespace tqz::test {

inline constexpr int kCliTimeoutMs = 60000;

struct CliResult {
    int exit_code = -1;  // -1: crashed or did not end in time
    std::string out;     // standard output, byte for byte
    std::string err;     // standard error
    std::vector<std::string> err_lines() const;
};

// The tool, started with `arguments`; killed when the object goes.
class CliProcess {
public:
    explicit CliProcess(const QStringList& arguments);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // The next line of standard error that starts with `prefix`, without its line end.
    std::optional<std::string> wait_for_error_line(std::string_view prefix, int timeout_ms = kCliTimeoutMs);
    // "tqz470nrv-cli: listening on port N" of --listen with port 0: N, or 0.
    quint16 wait_for_listening_port();
    // Waits for the end and collects everything.
    CliResult finish(int timeout_ms = kCliTimeoutMs);
    // The running tool's process id (to stop and continue it).
    qint64 pid() const { return process_.processId(); }

private:
    void take_output();

    QProcess process_;
    std::string out_;
    std::string err_;
    std::size_t err_seen_ = 0;  // standard error before this offset was searched already
};

CliResult run_cli(const QStringList& arguments, int timeout_ms = kCliTimeoutMs);

// A fresh image with the defaults of a new configuration.
ConfigImage default_image();

// Settings that read back exactly: full-width titles (one with an IBM-extension kanji in its
// 0xED40 form), 2-line mode, schedules with PAS and OFF, and non-default values in every
// field the read-all run reads. Fields the run does not read keep their defaults.
ConfigImage rich_settings();

// Writes the image as a settings file with the core; fails the test when it cannot.
void save_settings(ConfigImage image, const std::filesystem::path& file);

// A list file of `size` whose glyphs all differ (and every digit 0..F occurs).
void save_glyph_pattern(GlyphSize size, const std::filesystem::path& file);

// The lines of the file written by the simulator's --log.
std::vector<std::string> log_lines(const std::filesystem::path& log);

// Frames ending CR LF, each with its CR LF.
std::vector<std::string> split_frames(std::string_view bytes);

// Byte-for-byte equality of two files; on a difference, the sizes and the first line that
// differs.
::testing::AssertionResult same_file(const std::filesystem::path& actual,
                                     const std::filesystem::path& expected);

QString q(const std::filesystem::path& path);

}  // namespace tqz::test
