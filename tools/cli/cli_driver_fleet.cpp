// The driver's parts for many devices: the device's MAC address and version, the backup
// before a send-all, the file of a fleet read, and the report of a device for --json.
#include "cli_driver.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "cli_runs.h"
#include "core/link/commands.h"
#include "core/link/device_scan.h"
#include "core/model/backup_files.h"
#include "core/model/settings_file.h"

namespace tqz::cli {

namespace fs = std::filesystem;

// The address and version serve file names and the JSON report, so other runs skip the two extra
// commands. The link must be open, as dry_run() asks io_.
bool Driver::wants_identity() const
{
    if (dry_run())
        return false;  // nobody answers
    return !options_.backup_dir.empty() || reads_into_folder(options_) || options_.json;
}

void Driver::identify()
{
    // Into an image of its own, with a prompter whose boxes nobody reports: a device that
    // does not answer these two is no failure of the run that follows.
    const std::unique_ptr<ConfigImage> identity = default_image();
    identity->eth_mac_address.clear();
    identity->firmware_version.clear();
    CliPrompter quiet;
    std::unique_ptr<Session> kept = std::move(session_);
    session_ = std::unique_ptr<Session>(new Session{*identity, link_, *io_, quiet, trace_});
    const RunRecord::Kept kept_record = record_.keep();

    for (const std::string& command : {mac_address_read_command(), firmware_version_read_command()}) {
        exchange(command);
        if (stop_)
            break;
    }
    session_ = std::move(kept);
    record_.restore(kept_record);
    stop_ = false;
    owed_.clear();
    link_.reply_error = 0;
    link_.bulk_error = 0;

    record_.take_identity(*identity, options_);
}

std::string Driver::address_for_file(bool with_port) const
{
    if (tcp()) {
        if (options_.link == LinkKind::tcp_server)
            return peer_file_name(peer_, with_port);
        return file_name_part(options_.host) + (with_port ? "-" + std::to_string(options_.port) : "");
    }
    std::string name = file_name_part(
        fs::path(serial_device_path(options_.serial_device)).filename().string());
    if (options_.rs485_address)
        name += "-" + std::to_string(*options_.rs485_address);
    return name;
}

std::FILE* Driver::human_out() const
{
    return options_.json ? stderr : stdout;
}

bool Driver::run_backup()
{
    record_.set_run_label("backup ");
    const bool read = read_into_scratch();
    record_.set_run_label({});
    console_.end_progress();
    if (!read || output_failed_) {
        console_.line("the backup read failed: nothing was sent");
        return false;
    }
    if (!record_.write_backup(*scratch_, options_.backup_dir, address_for_file(false)))
        return false;
    const std::string line = record_.written_file() + "\n";
    if (std::fwrite(line.data(), 1, line.size(), human_out()) != line.size() ||
        std::fflush(human_out()) != 0) {
        console_.line("cannot write standard output");
        output_failed_ = true;
        return false;
    }
    return true;
}

std::optional<DeviceReport> Driver::device_report(int status) const
{
    if (!io_)
        return std::nullopt;  // no device was reached
    DeviceReport report = record_.device_report(status);
    if (tcp() && options_.link == LinkKind::tcp_server) {
        set_endpoint(report, peer_);
    } else if (tcp()) {
        report.address = options_.host;
        report.port = options_.port;
    } else {
        report.address = serial_device_path(options_.serial_device);
    }
    return report;
}

}  // namespace tqz::cli
