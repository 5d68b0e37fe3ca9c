// The simulated TQZ-470NRV: its own settings, and what it answers to one command line.
//
// The device keeps every setting a command can set in a ConfigImage (the same record the
// program mirrors it in), plus the few things the image has no field for: its calendar
// clock, the display switch, whether its power-on and display pages mean "PAS", and its own
// RS-485 address. Set commands are applied by running the core's reply decoders on them
// (a set command has the layout of the matching read-back reply); read replies are built
// with the core's command builders, so the device and the program cannot disagree about a
// layout. Only the commands that have no reply form of their own are parsed here.
//
// Standard C++ only: the transports (TCP, pseudo-terminal) live in the executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/config_image.h"
#include "core/model/settings_file.h"

namespace tqz::sim {

// Longest line the device takes, CR LF included. The longest real command (a large glyph
// with an RS-485 address) is 586 bytes; anything longer is dropped and answered with E3.
inline constexpr std::size_t kMaxLineBytes = 1024;

inline constexpr std::string_view kDefaultMacAddress = "02-00-00-00-00-01";
inline constexpr std::string_view kDefaultFirmwareVersion = "1.00";

// The device's calendar clock, set one field at a time ("DSY", "DSM", ... "TSS").
struct DeviceClock {
    int year = 0;  // 0..99 for 2000..2099
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const DeviceClock&) const = default;
};

// Everything the device remembers.
struct DeviceState {
    ConfigImage image;
    DeviceClock clock;
    bool display_on = true;         // "IDON" / "IDOF"
    bool power_on_pas = false;      // power_on_page holds the page count because it means PAS
    bool display_page_pas = false;  // the same for display_page
};

// How the device misbehaves on purpose, for tests of the program's error paths. (Answering
// late and in pieces is the transport's business; see ReplyTiming in the executable.)
struct AnswerFaults {
    // Commands are still applied, but nothing is ever answered.
    bool silent = false;
    // The command with this number (counting from 1 every line addressed to this device,
    // broadcasts included) is not applied and is answered with `fail_with`. 0: never.
    int fail_at = 0;
    std::string fail_with = "E3";  // "E0".."E3", "GN" or "MENU", without CR LF
    // Commands that begin with this (after the address) are answered "GO" but not applied:
    // the device takes the command and keeps its old value. Empty: never.
    std::string ignore_set = {};
};

// True for the words `fail_with` may hold.
bool is_fail_reply(std::string_view word);

class DeviceModel {
public:
    // A device with the defaults of a new configuration, the default MAC address and
    // firmware version, no RS-485 address and no faults.
    DeviceModel();

    // RS-485 slave address 0..31: the device then takes only lines that start with it or
    // with "FF" (broadcast: applied, never answered) and puts it in front of every reply.
    // nullopt: RS-232C or TCP/IP, lines and replies carry no address.
    void set_address(std::optional<int> address);
    std::optional<int> address() const { return address_; }

    void set_faults(AnswerFaults faults) { faults_ = std::move(faults); }
    const AnswerFaults& faults() const { return faults_; }

    // One received line, up to and including its LF. Returns the bytes to send back: "GO"
    // for an applied set command, the reply of a read command, "E3" for anything unknown or
    // malformed (each with CR LF and the address in front on RS-485), or "" for no answer
    // (another unit's address, a broadcast, a silent device). A rejected command changes
    // nothing.
    std::string handle_frame(std::string_view frame);

    // A line that grew past kMaxLineBytes before its LF; `head` is its beginning. Answered
    // with E3 when the head is addressed to this device; not counted as a command.
    std::string handle_overlong(std::string_view head);

    // Lines addressed to this device so far (the counter of AnswerFaults::fail_at).
    int commands_received() const { return commands_received_; }

    // The device's settings. Writing them directly is allowed (tests, start-up); PAS marks
    // of the power-on and display pages are then the caller's business.
    DeviceState& state() { return state_; }
    const DeviceState& state() const { return state_; }
    ConfigImage& image() { return state_.image; }
    const ConfigImage& image() const { return state_.image; }

    // Replaces the settings a settings file holds (everything but the display page, the
    // Ethernet settings, the MAC address, the firmware version and the glyphs). Page values
    // equal to the file's page count are taken as PAS. Nothing changes when the file is
    // rejected.
    SettingsReadResult load_settings_file(const std::filesystem::path& file);

private:
    std::string framed(std::string_view reply) const;

    DeviceState state_;
    std::optional<int> address_;
    AnswerFaults faults_;
    int commands_received_ = 0;
};

// Applies one command (without address and CR LF) to `state`. Returns the reply with its
// CR LF, or nullopt when the command is unknown or malformed (and `state` is unchanged).
std::optional<std::string> execute_command(DeviceState& state, std::string_view command);

}  // namespace tqz::sim
