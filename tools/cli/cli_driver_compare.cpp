// The driver's comparisons with the device: diff FILE.dat and send-all --verify, each a
// read-all run into a scratch image.
#include "cli_driver.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli_compare.h"
#include "cli_runs.h"
#include "core/model/settings_compare.h"

namespace tqz::cli {

// The read-all run into a scratch image, leaving the image read from the file untouched.
bool Driver::read_into_scratch()
{
    scratch_ = std::make_unique<ConfigImage>();
    LinkState unused;
    reset_config_image(*scratch_, unused);
    session_ = std::unique_ptr<Session>(new Session{*scratch_, link_, *io_, prompter_, trace_, this});
    const bool completed = run_settings(false);
    session_ = std::unique_ptr<Session>(new Session{*image_, link_, *io_, prompter_, trace_, this});
    return completed && !stop_ && failures_ == 0;
}

int Driver::run_diff()
{
    const bool read = read_into_scratch();
    console_.end_progress();
    if (output_failed_ || !read || problem_seen())
        return kExitUsage;
    if (dry_run())
        return kExitOk;  // nothing was read
    const std::vector<SettingDifference> found = compare_settings(*image_, *scratch_,
                                                                  ComparedSettings::read_back);
    differences_ = found.size();
    found_ = found;
    if (!print_differences(found, human_out(), difference_prefix_)) {
        console_.line("cannot write standard output");
        return kExitUsage;
    }
    return found.empty() ? kExitOk : kExitFailed;
}

// After a send-all run: what the device holds now, compared with what was sent.
bool Driver::verify()
{
    run_label_ = "verify ";
    const bool read = read_into_scratch();
    run_label_.clear();
    if (!read)
        return false;
    const std::vector<SettingDifference> found = compare_settings(*image_, *scratch_,
                                                                  ComparedSettings::read_back);
    differences_ = found.size();
    found_ = found;
    if (!print_differences(found, human_out(), difference_prefix_)) {
        console_.line("cannot write standard output");
        output_failed_ = true;
        return false;
    }
    if (!found.empty())
        console_.line("verify: " + std::to_string(found.size()) +
                      " setting(s) differ on the device from what was sent");
    return true;
}

}  // namespace tqz::cli
