// What the runs on one device came to: reports, the judging of replies, the device's files and
// its result.
#include "cli_run_record.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "cli_compare.h"
#include "cli_driver.h"
#include "cli_runs.h"
#include "core/link/device_push.h"
#include "core/link/device_scan.h"
#include "core/model/backup_files.h"
#include "core/model/escaped_text.h"
#include "core/model/field_encoding.h"
#include "core/model/settings_file.h"

namespace tqz::cli {

namespace {

namespace fs = std::filesystem;

// Counted in raw bytes, before escaping and without the quotes, so the text shown can be longer
// than this.
constexpr std::size_t kShownReplyChars = 60;

// Takes off every CR and LF at the end, in whatever order they stand: "OK\r\n" gives "OK", and a
// text of line ends alone gives an empty one. Line ends inside the text stay.
std::string strip_line_end(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

std::string shown_reply(std::string_view text)
{
    // The cut is made before the escaping, so no escape is split in the middle. A reply of 60
    // bytes is shown whole; one of 61 shows its first 60 and "...".
    const bool cut = text.size() > kShownReplyChars;
    return "\"" + escape_bytes(text.substr(0, kShownReplyChars)) + (cut ? "..." : "") + "\"";
}

// Only the no_answer kind uses `cut_short` and `timeout_ms`, and only line_failed uses
// `serial_device`. The closed kind drops the failure's detail.
std::string link_failure_text(const CliLink::Failure& failure, bool cut_short, int timeout_ms,
                              const std::string& serial_device)
{
    const std::string wait = std::to_string(timeout_ms) + " ms";
    switch (failure.kind) {
    case CliLink::FailureKind::no_answer:
        return cut_short ? "the reply did not end within " + wait : "no answer within " + wait;
    case CliLink::FailureKind::closed:
        return "the device closed the connection";
    case CliLink::FailureKind::write_failed:
        return "cannot send: " + failure.detail;
    case CliLink::FailureKind::line_failed:
        return "the serial line " + serial_device_path(serial_device) + " failed: " + failure.detail;
    }
    // The switch has no default, so this serves only a kind that none of its cases names.
    return failure.detail;
}

std::unique_ptr<ConfigImage> default_image()
{
    return default_config_image();
}

// Only two outcomes count as a refusal. A refused title at step 5 names CA005 and does not let the
// run go on; a refused hold time names ADT and does. Every other outcome gives nullopt.
std::optional<Refusal> refusal(StepOutcome outcome, int step)
{
    if (outcome == StepOutcome::title_refused)
        return Refusal{"CA" + three_digits(step), false};
    if (outcome == StepOutcome::hold_time_refused)
        return Refusal{"ADT", true};
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Reports

std::string RunRecord::where(const Owed& owed) const
{
    if (!in_run_)
        return owed.command;
    // The label is joined as it stands and must bring its own space: "verify " at step 5 gives
    // "verify step 5 (CA005)".
    return run_label_ + "step " + std::to_string(owed.step) + " (" + owed.command + ")";
}

// The first call also fills first_failure_, which push_text and device_report read later. Later
// calls only say their line and add to the count, so the cause is not hidden by what follows from
// it.
void RunRecord::report(const Owed& owed, const std::string& text)
{
    if (!first_failure_) {
        // For the one line of a push: a long command (a title) by its start.
        Owed shortened = owed;
        // A command of 17 characters or more keeps its first five, so a title command reads
        // "CA005..."; one of 16 stays whole. Only this copy is shortened: the stored command and
        // the line said below keep the full text.
        if (shortened.command.size() > 16)
            shortened.command = shortened.command.substr(0, 5) + "...";
        first_failure_ = FirstFailure{where(shortened) + ": " + text,
                                      in_run_ ? std::optional<int>(owed.step) : std::nullopt, owed.command,
                                      handling_reply_ ? reply_ : std::nullopt};
    }
    say(where(owed) + ": " + text);
    ++failures_;
}

// All that is pending is charged to the one command given, the prompter's boxes before the link's
// failures. Each goes through report(), so each counts as a failure of its own.
void RunRecord::report_boxes(const Owed& owed)
{
    for (const std::string& text : prompter_.take_problems())
        report(owed, text);
    // Must be noted before the list is emptied below. discard_problems() clears the list without
    // setting this flag.
    if (!link_failures_.empty())
        link_failure_seen_ = true;
    // The exchange empties the member first, so no failure is reported twice.
    for (const LinkFailure& failure : std::exchange(link_failures_, {}))
        report(owed, one_line(failure.text));
}

void RunRecord::discard_problems()
{
    prompter_.discard_problems();
    link_failures_.clear();
}

// Only the count and the first failure are kept. The reply, the number of replies and
// link_failure_seen_ are not part of it, so restore() leaves them as the run in between set them.
RunRecord::Kept RunRecord::keep() const
{
    return Kept{failures_, first_failure_};
}

void RunRecord::restore(const Kept& kept)
{
    failures_ = kept.failures;
    first_failure_ = kept.first_failure;
}

// ---------------------------------------------------------------------------------------
// Replies

bool RunRecord::judge_reply(const Owed& owner, const DispatchResult& result, Expect expect,
                            GlyphSize glyph_size)
{
    // Counted before any judging, so even an overlong or refused line shows that a device is
    // there. The result is true only where the run must stop; a failure may be reported and the
    // result still be false.
    ++replies_taken_;
    const std::string line = strip_line_end(result.kind == ReplyKind::too_long ? std::string() : result.line);
    // A line dropped as too long was never taken in: `send` has no reply to print.
    if (result.kind == ReplyKind::too_long)
        reply_.reset();
    else
        reply_ = line;
    // What is reported from here on is about this reply.
    handling_reply_ = true;
    // Clears the flag on every way out, the early returns included. Without it a later failure
    // that has nothing to do with a reply, such as a timeout, would be stored with this reply in
    // first_failure_.
    const struct EndOfReply {
        bool& flag;
        ~EndOfReply() { flag = false; }
    } end_of_reply{handling_reply_};
    // Looked at before the expectation, so that a reply which already raised a problem is not
    // reported a second time as unexpected.
    if (problems_pending()) {  // error codes, MENU, malformed replies; GN outside a run
        report_boxes(owner);
        return true;
    }
    const auto unexpected = [&] {
        report(owner, "unexpected reply " + shown_reply(line));
        return true;
    };
    switch (expect) {
    case Expect::anything:
        break;
    // A GN here is reported and counted, yet ends in false, so the steps after it are still sent.
    // Any other kind but an acknowledgement stops the run.
    case Expect::acknowledgement:
        if (result.kind == ReplyKind::negative)
            report(owner, "the device refused the setting (GN)");  // the run goes on
        else if (result.kind != ReplyKind::acknowledged)
            return unexpected();
        break;
    case Expect::setting:
    case Expect::glyph: {
        const ReplyKind wanted = expect == Expect::setting ? ReplyKind::setting : ReplyKind::glyph;
        // Unlike a refused setting, a refused read stops the run.
        if (result.kind == ReplyKind::negative) {
            report(owner, "the device refused the read (GN)");
            return true;
        }
        if (result.kind != wanted || (wanted == ReplyKind::glyph && result.glyph_size != glyph_size))
            return unexpected();  // also a glyph of another size (it went into that size's store)
        break;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The device's identity and files

void RunRecord::take_identity(const ConfigImage& identity, const Options& options)
{
    // Only text in the form of a MAC address is taken, since mac_ becomes part of file names.
    // Otherwise mac_ stays as it was, and folder_file falls back to the address.
    if (is_mac_address_text(identity.eth_mac_address))
        mac_ = identity.eth_mac_address;
    if (!identity.firmware_version.empty())
        version_ = identity.firmware_version;
    // The remark on file names is left out only with --json when there is neither a backup folder
    // nor a read into a folder, as no file is named then.
    if (!mac_)
        say(std::string("the device did not tell its MAC address") +
            (options.json && options.backup_dir.empty() && !reads_into_folder(options)
                 ? ""
                 : ": its files are named by its address"));
}

std::string RunRecord::folder_file(const Options& options, const std::string& address,
                                   std::set<std::string>* taken_names) const
{
    std::string name = mac_ ? *mac_ : address;
    // The name chosen is entered in the set, so the order of the calls decides who gets it: of two
    // devices with the same MAC address the first keeps it and the second is named by its address.
    // With a null set nothing is compared.
    if (taken_names != nullptr) {
        if (taken_names->contains(name)) {
            say("another device of this run reported the MAC address " + name +
                " as well: this one's file is named by its address");
            name = address;
        }
        taken_names->insert(name);
    }
    // options.file is a plain prefix here; no separator is put between it and the name.
    return options.file + name + ".dat";
}

bool RunRecord::write_read_file(ConfigImage& read, const std::string& file)
{
    // A failed write is said but not counted here, so the caller has to act on the false.
    // Characters replaced by spaces are counted as a failure although the file was written and the
    // result is true.
    const SettingsWriteResult written = write_settings_file(read, file);
    if (!written.ok) {
        say(written.error);
        return false;
    }
    written_file_ = file;
    if (written.replaced.characters > 0) {
        std::string lines;
        for (const int line : written.replaced.title_lines)
            lines += (lines.empty() ? "" : ", ") + std::to_string(line + 1);
        say(file + ": " + std::to_string(written.replaced.characters) + " character(s) of title line(s) " +
            lines + " cannot stand in a settings file and were written as spaces");
        ++failures_;
    }
    return true;
}

bool RunRecord::write_backup(ConfigImage& read, const std::string& folder, const std::string& address)
{
    // Without a MAC address an empty name is passed along with the address.
    const BackupWriteResult backup = write_backup_file(
        read, folder, backup_device_name(mac_.value_or(""), address), backup_local_time());
    const std::string file = backup.file.string();
    const SettingsWriteResult& written = backup.written;
    if (!written.ok) {
        say("backup: " + written.error + ": nothing was sent");
        // Counted here, unlike in write_read_file. Replaced characters are the other way round:
        // here they are only said.
        ++failures_;
        return false;
    }
    if (written.replaced.characters > 0)
        say(file + ": " + std::to_string(written.replaced.characters) +
            " character(s) of the device's titles cannot stand in a settings file and were "
            "written as spaces");
    written_file_ = file;
    return true;
}

bool RunRecord::take_differences(std::vector<SettingDifference> found, bool verifying, std::FILE* out,
                                 const std::string& prefix)
{
    // Set even when the list is empty: an empty list means compared and equal, nullopt means never
    // compared, and device_report passes that on. It is stored before the printing, so the
    // differences remain known if the output fails.
    found_ = std::move(found);
    if (!print_differences(*found_, out, prefix))
        return false;
    if (verifying && !found_->empty())
        say("verify: " + std::to_string(found_->size()) +
            " setting(s) differ on the device from what was sent");
    return true;
}

// ---------------------------------------------------------------------------------------
// The result

std::string RunRecord::push_text(const Options& options, int slot, const std::string& peer, int status) const
{
    DevicePushResult pushed;
    pushed.slot = slot;
    pushed.address = peer;
    pushed.done = status == kExitOk;
    pushed.stopped_at = first_failure();
    pushed.differences = differences();
    std::string text = push_result_text(pushed);
    // A diff that ran through is told by its count. One that failed, or ended with kExitUsage,
    // keeps the general text, as a count of 0 would otherwise read as "no difference".
    if (options.command == CommandKind::diff_device && !first_failure_ && status != kExitUsage)
        text = pushed.differences == 0 ? "no difference"
                                       : std::to_string(pushed.differences) + " setting(s) differ";
    if (status == kExitOk && reads_into_folder(options))
        text += ": " + written_file_;
    return text;
}

DeviceReport RunRecord::device_report(int status) const
{
    DeviceReport report;
    report.mac = mac_;
    report.version = version_;
    if (!written_file_.empty())
        report.file = written_file_;
    report.differences = found_;
    // Needed because a comparison that finds differences may exit with kExitFailed although
    // nothing went wrong; with no failure reported, that is still "done".
    const bool differs = found_ && !found_->empty();
    if (first_failure_) {
        // A reported failure decides the result before the status is looked at: with a step it is
        // "stopped", without one "failed". The error text stays unset when only the status tells
        // of the failure.
        report.result = first_failure_->step ? "stopped" : "failed";
        report.step = first_failure_->step;
        report.command = first_failure_->command;
        report.reply = first_failure_->reply;
        report.error = first_failure_->text;
    } else if (status == kExitOk || (status == kExitFailed && differs)) {
        report.result = "done";
    } else {
        report.result = "failed";
    }
    return report;
}

}  // namespace tqz::cli
