#include "core/link/device_push_run.h"

#include <utility>

#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/model/backup_files.h"
#include "core/model/config_image.h"
#include "core/model/settings_compare.h"
#include "core/model/settings_file.h"

namespace tqz {

DevicePushRun::DevicePushRun(ConfigImage& image, const LinkState& base, int slot, LinkIo& io,
                             LinkTrace* trace, Options options, Backup backup)
    : image_(image), slot_(slot), io_(io), trace_(trace), options_(options), backup_(std::move(backup)),
      link_(device_run_link(base, slot))
{
}

DevicePushRun::~DevicePushRun() = default;

void DevicePushRun::start(Clock::time_point now)
{
    begin(backup_.folder.empty() ? Phase::send : Phase::backup, now);
}

void DevicePushRun::begin(Phase phase, Clock::time_point now)
{
    phase_ = phase;
    ConfigImage* image = &image_;
    if (phase != Phase::send) {
        // What the read does not bring keeps the defaults: in the check it shows as a
        // difference; in the backup it is what a read-all of the device leaves there.
        scratch_ = default_config_image();
        if (phase == Phase::backup)
            scratch_->eth_mac_address.clear();  // a device that tells none is named by its address
        image = scratch_.get();
    }
    BulkRunPlan plan = phase == Phase::backup   ? backup_read_plan()
                       : phase == Phase::verify ? read_all_plan()
                                                : send_all_plan();
    run_ = std::make_unique<DeviceBulkRun>(
        Session{*image, link_, io_, *this, trace_, this}, std::move(plan),
        DeviceBulkRun::Pace{options_.fast, options_.fast ? 0 : options_.period_ms});
    last_step_ = 0;
    if (run_->start(false, now) != BulkStart::started) {
        end_.cause = box_;
        finish(DevicePushEnd::How::not_started);
        return;
    }
    // A device that does not answer one step answers none of the next.
    link_.bulk_stops_at_no_answer = 1;
    advance(now);
}

bool DevicePushRun::due(Clock::time_point now) const
{
    if (ended_)
        return false;
    return run_->due(now) || (abort_requested_ && link_.owed.empty());
}

void DevicePushRun::advance(Clock::time_point now)
{
    if (ended_)
        return;
    run_->overdue(now);  // fails the owed reply; the run stops at its next tick
    while (due(now))
        tick(now);
}

void DevicePushRun::tick(Clock::time_point now)
{
    if (abort_requested_) {
        if (abort_bulk_run(link_))
            finish(DevicePushEnd::How::aborted);
        return;
    }
    const BulkTickResult result = run_->tick(now);
    if (result.step != 0)
        last_step_ = result.step;
    if (result.status == BulkTickStatus::running)
        return;
    if (result.status == BulkTickStatus::stopped) {
        end_.cause = device_closed_                ? std::string(kDeviceClosed)
                     : !link_.last_failure.empty() ? link_.last_failure
                                                   : box_;
        finish(DevicePushEnd::How::stopped);
        return;
    }
    if (phase_ == Phase::send) {
        end_.note = box_;  // a box that let the run go on
        if (options_.verify) {
            begin(Phase::verify, now);
            return;
        }
        finish(DevicePushEnd::How::done);
        return;
    }
    // A read that brought nothing leaves the default in its place: such a check proves
    // nothing, such a backup is not the device's.
    if (link_.failed_reads > 0) {
        end_.unread = link_.failed_reads;
        finish(DevicePushEnd::How::unread);
        return;
    }
    if (phase_ == Phase::backup) {
        if (write_backup()) {
            box_.clear();
            begin(Phase::send, now);
        }
        return;
    }
    end_.differences = compare_settings(image_, *scratch_, ComparedSettings::read_back).size();
    finish(DevicePushEnd::How::done);
}

bool DevicePushRun::write_backup()
{
    if (const std::optional<std::string> problem = backup_folder_problem(backup_.folder)) {
        end_.cause = *problem;
        finish(DevicePushEnd::How::unwritten);
        return false;
    }
    const std::tm local = backup_.local_time ? backup_.local_time() : backup_local_time();
    const std::string address = peer_file_name(
        client_peer_text(link_.clients[static_cast<std::size_t>(slot_)]), false);
    const BackupWriteResult backup = write_backup_file(
        *scratch_, backup_.folder, backup_device_name(scratch_->eth_mac_address, address), local);
    if (!backup.written.ok) {
        end_.cause = backup.written.error;
        finish(DevicePushEnd::How::unwritten);
        return false;
    }
    end_.backup_file = backup.file;
    scratch_.reset();
    return true;
}

void DevicePushRun::finish(DevicePushEnd::How how)
{
    end_.how = how;
    end_.verifying = phase_ == Phase::verify;
    end_.backing_up = phase_ == Phase::backup;
    end_.step = last_step_;
    ended_ = true;
    link_.bulk_busy = 0;
    link_.owed.clear();
    scratch_.reset();
}

void DevicePushRun::received(std::string_view bytes, Clock::time_point now)
{
    if (!ended_)
        run_->received(bytes);
    advance(now);
}

void DevicePushRun::closed(Clock::time_point now)
{
    if (ended_)
        return;
    device_closed_ = true;
    if (!link_.owed.empty())
        run_->received_in_buffer(0);  // the reply it waited for will not come
    // Otherwise the next send fails ("Socket 送信").
    advance(now);
}

void DevicePushRun::abort(Clock::time_point now)
{
    abort_requested_ = true;
    advance(now);
}

std::optional<DevicePushRun::Clock::time_point> DevicePushRun::wake_at() const
{
    if (ended_)
        return std::nullopt;
    return run_->wake_at();
}

void DevicePushRun::failed(const LinkFailure& failure)
{
    if (box_.empty())
        box_ = failure.text;
}

void DevicePushRun::message(std::string_view, std::string_view text, BoxIcon, bool)
{
    if (box_.empty())
        box_.assign(text);
}

}  // namespace tqz
