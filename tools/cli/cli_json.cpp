/*
 * Builds JSON values from scan results, device reports and setting differences, and writes a
 * finished document to a stream. The builders share no state and write nothing; device_json nests
 * the list from differences_json, and output happens only in print_json. Keys come out in the
 * order they are inserted, because ordered_json keeps it.
 */
#include "cli_json.h"

#include "core/model/cp932_text.h"

namespace tqz::cli {

void set_endpoint(DeviceReport& report, const std::string& endpoint)
{
    // The last colon divides, since an IPv6 address has colons of its own: "[::1]:5000" gives
    // "::1" and 5000.
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos) {
        report.address = endpoint;
        // The port stays unset here, so device_json leaves its key out.
        return;
    }
    std::string address = endpoint.substr(0, colon);
    // The size test keeps front() and back() off an empty string, as ":80" would give.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    report.address = address;
    report.port = std::atoi(endpoint.c_str() + colon + 1);
}

nlohmann::ordered_json scan_json(const std::vector<FoundDevice>& devices)
{
    // An explicit array, so that an empty scan prints [] and not null.
    nlohmann::ordered_json document = nlohmann::ordered_json::array();
    for (const FoundDevice& device : devices) {
        document.push_back({{"address", ipv4_text(device.address)},
                            {"port", device.port},
                            {"version", device.version},
                            {"mac", device.mac}});
    }
    return document;
}

nlohmann::ordered_json differences_json(const std::vector<SettingDifference>& differences)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SettingDifference& difference : differences) {
        const auto text = [&](const std::string& value) {
            return difference.is_title ? cp932_to_utf8(value) : value;
        };
        list.push_back({{"setting", difference.setting},
                        {"file", text(difference.program_value)},
                        {"device", text(difference.device_value)}});
    }
    return list;
}

nlohmann::ordered_json device_json(const DeviceReport& report)
{
    nlohmann::ordered_json object = {{"address", report.address}};
    if (report.port)
        object["port"] = *report.port;
    if (report.mac)
        object["mac"] = *report.mac;
    if (report.version)
        object["version"] = *report.version;
    object["result"] = report.result;
    if (report.step)
        object["step"] = *report.step;
    if (report.command)
        object["command"] = *report.command;
    if (report.reply)
        object["reply"] = *report.reply;
    if (report.error)
        object["error"] = *report.error;
    if (report.file)
        object["file"] = *report.file;
    // An empty list still gives "differences": []; the key is missing only when the optional is
    // unset.
    if (report.differences)
        object["differences"] = differences_json(*report.differences);
    return object;
}

bool print_json(const nlohmann::ordered_json& document, std::FILE* out)
{
    // A byte that is no UTF-8 (a reply, a file name) becomes U+FFFD instead of an exception.
    const std::string text = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                             "\n";
    // The flush counts too: buffered bytes may fail only when they leave the buffer, as on a full
    // disk.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace tqz::cli
