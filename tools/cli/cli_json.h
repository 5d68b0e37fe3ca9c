// The tool's output for scripts (--json): one JSON document on standard output, an array of
// one object per device. Written with nlohmann::json; every text from a device or a file is
// made valid UTF-8 on the way (a title from Shift-JIS, anything else byte by byte, a byte that
// is no UTF-8 replaced).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/link/device_scan.h"
#include "core/model/settings_compare.h"

namespace tqz::cli {

// What one device of a push, a fleet read or a diff came to.
struct DeviceReport {
    std::string address;                 // without the port
    std::optional<int> port;             // TCP/IP
    std::optional<std::string> mac;      // when it was read
    std::optional<std::string> version;  // when it was read
    std::string result = "done";         // "done", "stopped" (a run stopped at a step), "failed"
    std::optional<int> step;             // where a run stopped ...
    std::optional<std::string> command;  // ... the command of that step ...
    std::optional<std::string> reply;    // ... and what the device answered, when it did
    std::optional<std::string> error;    // why it stopped or failed, as the error line says it
    std::optional<std::string> file;     // the file written (fleet read) or the backup
    std::optional<std::vector<SettingDifference>> differences;  // diff, send-all --verify
};

// "ADDRESS:PORT" (an IPv6 address in brackets) split for a report.
void set_endpoint(DeviceReport& report, const std::string& endpoint);

nlohmann::ordered_json scan_json(const std::vector<FoundDevice>& devices);
nlohmann::ordered_json device_json(const DeviceReport& report);
nlohmann::ordered_json differences_json(const std::vector<SettingDifference>& differences);

// The document and a line end on `out`; false when it could not be written.
bool print_json(const nlohmann::ordered_json& document, std::FILE* out);

}  // namespace tqz::cli
