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
    scratch_ = default_image();
    session_ = std::unique_ptr<Session>(
        new Session{*scratch_, link_, *io_, record_.prompter(), trace_, &record_});
    const bool completed = run_settings(false);
    session_ = std::unique_ptr<Session>(
        new Session{*image_, link_, *io_, record_.prompter(), trace_, &record_});
    return completed && !stop_ && record_.failures() == 0;
}

int Driver::run_diff()
{
    const bool read = read_into_scratch();
    console_.end_progress();
    if (output_failed_ || !read || record_.problem_seen())
        return kExitUsage;
    if (dry_run())
        return kExitOk;  // nothing was read
    if (!record_.take_differences(compare_settings(*image_, *scratch_, ComparedSettings::read_back), false,
                                  human_out(), difference_prefix_)) {
        console_.line("cannot write standard output");
        return kExitUsage;
    }
    return record_.differences() == 0 ? kExitOk : kExitFailed;
}

// After a send-all run: what the device holds now, compared with what was sent.
bool Driver::verify()
{
    record_.set_run_label("verify ");
    const bool read = read_into_scratch();
    record_.set_run_label({});
    if (!read)
        return false;
    if (!record_.take_differences(compare_settings(*image_, *scratch_, ComparedSettings::read_back), true,
                                  human_out(), difference_prefix_)) {
        console_.line("cannot write standard output");
        output_failed_ = true;
        return false;
    }
    return true;
}

}  // namespace tqz::cli
