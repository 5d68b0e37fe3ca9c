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
    auto identity = std::make_unique<ConfigImage>();
    LinkState unused;
    reset_config_image(*identity, unused);
    identity->eth_mac_address.clear();
    identity->firmware_version.clear();
    CliPrompter quiet;
    std::unique_ptr<Session> kept = std::move(session_);
    session_ = std::unique_ptr<Session>(new Session{*identity, link_, *io_, quiet, trace_});
    const int failures = failures_;
    const std::string first_failure = first_failure_;
    const std::optional<FirstFailure> detail = first_failure_detail_;

    for (const std::string& command : {mac_address_read_command(), firmware_version_read_command()}) {
        exchange(command);
        if (stop_)
            break;
    }
    session_ = std::move(kept);
    failures_ = failures;
    first_failure_ = first_failure;
    first_failure_detail_ = detail;
    stop_ = false;
    owed_.clear();
    link_.reply_error = 0;
    link_.bulk_error = 0;

    if (is_mac_address_text(identity->eth_mac_address))
        mac_ = identity->eth_mac_address;
    if (!identity->firmware_version.empty())
        version_ = identity->firmware_version;
    if (!mac_)
        console_.line(std::string("the device did not tell its MAC address") +
                      (options_.json && options_.backup_dir.empty() && !reads_into_folder(options_)
                           ? ""
                           : ": its files are named by its address"));
}

std::string Driver::address_for_file(bool with_port) const
{
    if (tcp()) {
        if (options_.link == LinkKind::tcp_server) {
            const std::size_t colon = peer_.rfind(':');
            const std::string address = colon == std::string::npos ? peer_ : peer_.substr(0, colon);
            const std::string port = colon == std::string::npos ? "" : peer_.substr(colon + 1);
            return file_name_part(address) + (with_port && !port.empty() ? "-" + file_name_part(port) : "");
        }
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

std::string Driver::folder_file()
{
    std::string name = mac_ ? *mac_ : address_for_file(true);
    if (taken_names_ != nullptr) {
        if (taken_names_->contains(name)) {
            console_.line("another device of this run reported the MAC address " + name +
                          " as well: this one's file is named by its address");
            name = address_for_file(true);
        }
        taken_names_->insert(name);
    }
    return options_.file + name + ".dat";
}

bool Driver::run_backup()
{
    run_label_ = "backup ";
    const bool read = read_into_scratch();
    run_label_.clear();
    console_.end_progress();
    if (!read || output_failed_) {
        console_.line("the backup read failed: nothing was sent");
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Two backups of one device within a second get a number.
    const std::string file = new_backup_path(options_.backup_dir,
                                             backup_device_name(mac_.value_or(""), address_for_file(false)),
                                             local)
                                 .string();
    const SettingsWriteResult written = write_settings_file(*scratch_, file);
    if (!written.ok) {
        console_.line("backup: " + written.error + ": nothing was sent");
        ++failures_;
        return false;
    }
    if (written.replaced.characters > 0)
        console_.line(file + ": " + std::to_string(written.replaced.characters) +
                      " character(s) of the device's titles cannot stand in a settings file and were "
                      "written as spaces");
    written_file_ = file;
    const std::string line = file + "\n";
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
    DeviceReport report;
    if (tcp() && options_.link == LinkKind::tcp_server) {
        set_endpoint(report, peer_);
    } else if (tcp()) {
        report.address = options_.host;
        report.port = options_.port;
    } else {
        report.address = serial_device_path(options_.serial_device);
    }
    report.mac = mac_;
    report.version = version_;
    if (!written_file_.empty())
        report.file = written_file_;
    report.differences = found_;
    const bool differs = found_ && !found_->empty();
    if (first_failure_detail_) {
        report.result = first_failure_detail_->step ? "stopped" : "failed";
        report.step = first_failure_detail_->step;
        report.command = first_failure_detail_->command;
        report.reply = first_failure_detail_->reply;
        report.error = first_failure_;
    } else if (status == kExitOk || (status == kExitFailed && differs)) {
        report.result = "done";
    } else {
        report.result = "failed";
    }
    return report;
}

}  // namespace tqz::cli
