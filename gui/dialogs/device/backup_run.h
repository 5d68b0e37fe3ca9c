// The backup before a send-all, and the way back to it. A backup is the read-all run, with
// the device's MAC address asked first, into a scratch image of the defaults (the program's
// settings wait meanwhile and are never touched), written atomically as a settings file into
// the backups' folder: "MAC-YYYYmmdd-HHMMSS.dat", or the device's address when it tells no MAC
// address, the same file the tool's "send-all --backup" writes of that device. The folder and
// whether the dialog backs up are preferences ("backup_folder", "backup_before_send").
//
// A BackupRun lives while its run goes: made before the dialog starts the run with plan(),
// finish()ed when the run finished, dropped when it stopped (the program's image is back then).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QString>

#include "core/link/bulk_run.h"
#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "gui/dialogs/device/scratch_image.h"

class PreferencesWriter;
class SerialLink;

class BackupRun {
public:
    // `mac_only`: the MAC address alone, to find the device's backups; `everything`: the backup.
    enum class Read { mac_only, everything };
    BackupRun(tqz::ConfigImage& session_image, Read read);

    // The run's steps: "REMA", then (everything) the 306 reads of the read-all run.
    tqz::BulkRunPlan plan() const;
    // What step `step` of plan() sent, for a report of where it stopped: "REMA", "RCA038".
    static std::string step_command(int step);

    struct Result {
        std::string device;          // the MAC address, or the address the files are named by
        std::filesystem::path file;  // everything: the backup written
        QString error;               // why there is no backup; empty when it was written
    };
    // The run finished: the program's image back in its place, the device's name and (for
    // everything) the backup written into `folder`. A read that brought nothing for some step
    // (link.failed_reads) writes no file: such a file would not be the device's.
    Result finish(const tqz::LinkState& link, const std::string& address,
                  const std::filesystem::path& folder);

    // The preferences: whether the dialog backs up (default yes) and the folder (default
    // the user's data folder, tqz::default_backup_folder).
    static bool enabled(const PreferencesWriter& preferences);
    static std::filesystem::path folder(const PreferencesWriter& preferences);
    // The link's device as a name for a device without a MAC address: the server role's peer
    // or the client role's host (dotted, without the port), or the serial device's name
    // ("ttyUSB0"; "ttyUSB0-5" with the RS-485 slave address 5).
    static std::string device_address(const tqz::LinkState& link, const SerialLink& serial);

private:
    Read read_;
    std::unique_ptr<ScratchImage> scratch_;
};
