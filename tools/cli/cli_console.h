// Standard error of the tool: one line per failure, and a progress bar while a run goes on,
// the latter only when standard error is a terminal.
#pragma once

#include <string>
#include <string_view>

namespace tqz::cli {

inline constexpr std::string_view kToolName = "tqz470nrv-cli";

class Console {
public:
    // `show_progress`: draw the bar (normally: standard error is a terminal).
    explicit Console(bool show_progress);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // "tqz470nrv-cli: <text>" on a line of its own; a bar on screen is cleared first and
    // drawn again by the next progress call.
    void line(std::string_view text);

    // The bar: `done` of `total`, and the percentage text the run shows (the core's text).
    void progress(std::string_view run, int done, int total, std::string_view percent_text);
    // Removes the bar from the screen.
    void end_progress();

    bool shows_progress() const { return show_progress_; }

    // Put in front of every further line (the device a push is working on); "" for none.
    void set_prefix(std::string prefix) { prefix_ = std::move(prefix); }

private:
    void clear_bar();

    bool show_progress_;
    bool bar_on_screen_ = false;
    std::string last_bar_;
    std::string prefix_;
};

// True when standard error is a terminal.
bool stderr_is_terminal();

}  // namespace tqz::cli
