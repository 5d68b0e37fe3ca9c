/*
 * Wraps a bulk read of the device in a scratch image. The constructor puts the scratch image in
 * place, the run made from plan() fills it, and finish() brings the program's image back, names
 * the device and, for a full read, writes the file. The static functions take the settings from
 * the preferences and derive a name from the link.
 */
#include "gui/dialogs/device/backup_run.h"

#include <cstdlib>
#include <ctime>
#include <optional>

#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/model/backup_files.h"
#include "core/model/preferences.h"
#include "core/model/settings_file.h"
#include "gui/app/preferences_writer.h"
#include "gui/link/serial_link.h"

// The scratch image is made in the initialiser list, so the clear() in the body already works on
// it and the program's own MAC address is kept.
BackupRun::BackupRun(tqz::ConfigImage& session_image, Read read)
    : read_(read), scratch_(std::make_unique<ScratchImage>(session_image))
{
    // The reply to "REMA" lands here; a device that answers none leaves it empty.
    session_image.eth_mac_address.clear();
}

tqz::BulkRunPlan BackupRun::plan() const
{
    return tqz::backup_read_plan(read_ == Read::mac_only);
}

std::string BackupRun::step_command(int step)
{
    return tqz::backup_read_command(step);
}

BackupRun::Result BackupRun::finish(const tqz::LinkState& link, const std::string& address,
                                    const std::filesystem::path& folder)
{
    Result result;
    // The image goes back before the first return, so every failure below leaves the program's
    // settings in place too. scratch_ is empty afterwards: finish() may be called once per object.
    const std::unique_ptr<tqz::ConfigImage> device = scratch_->restore();
    scratch_.reset();
    result.device = tqz::backup_device_name(device->eth_mac_address, address);
    // Here both file and error stay empty, so an empty error alone does not mean that a file was
    // written.
    if (read_ == Read::mac_only)
        return result;
    if (const int unread = link.failed_reads; unread > 0) {
        result.error = QStringLiteral("%1 項目を読めませんでした").arg(unread);
        return result;
    }
    if (const std::optional<std::string> problem = tqz::backup_folder_problem(folder)) {
        result.error = QString::fromStdString(*problem);
        return result;
    }
    // What the read brought, as a read-all of the device writes it; the MAC address is not
    // a line of the file.
    const tqz::BackupWriteResult written = tqz::write_backup_file(*device, folder, result.device,
                                                                  tqz::backup_local_time());
    if (!written.written.ok) {
        result.error = QString::fromStdString(written.written.error);
        return result;
    }
    result.file = written.file;
    return result;
}

bool BackupRun::enabled(const PreferencesWriter& preferences)
{
    // A missing key counts as on; a stored value that converts to 0 turns the backup off.
    const std::optional<std::string> value = tqz::read_preference(preferences.file(),
                                                                  tqz::kKeyBackupBeforeSend);
    return !value || tqz::preference_to_int(*value) != 0;
}

std::filesystem::path BackupRun::folder(const PreferencesWriter& preferences)
{
    const std::optional<std::string> value = tqz::read_preference(preferences.file(), tqz::kKeyBackupFolder);
    // An empty stored folder counts as none and falls through to the default.
    if (value && !value->empty())
        return *value;
    return tqz::default_backup_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string BackupRun::device_address(const tqz::LinkState& link, const SerialLink& serial)
{
    const int number = link.select_number;
    if (tqz::is_tcp(link) && tqz::is_server(link)) {
        // Slot 0 is refused as well as numbers past the end, so the index below stays within 1 to
        // kClientSlots - 1.
        if (number < 1 || number >= tqz::kClientSlots)
            return "server";
        return link.clients[static_cast<std::size_t>(number)].address;
    }
    if (tqz::is_tcp(link)) {
        // Checked against the filled length and the array's capacity, since list_count alone would
        // not bound the index.
        if (number < 0 || number >= link.list_count || number >= tqz::kMaxHosts)
            return "client";
        const tqz::Ipv4& host = link.host_list[static_cast<std::size_t>(number)];
        return std::to_string(host[0]) + "." + std::to_string(host[1]) + "." + std::to_string(host[2]) + "." +
               std::to_string(host[3]);
    }
    // filename() drops the directory, so "/dev/ttyUSB0" puts no slash into a name that becomes
    // part of a file name.
    std::string name = std::filesystem::path(serial.device_of(link.com_port)).filename().string();
    if (tqz::is_rs485(link))
        name += "-" + std::to_string(link.target_address);
    return name;
}
