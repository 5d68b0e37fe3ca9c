/*
 * Plays the user in a test: boxes and questions are appended to `boxes`, file dialogs to
 * `file_dialogs`, and a question's result comes from the front of the matching queue or a default
 * when that is empty. The record is made before the queue is looked at, so a question without a
 * queued answer is still seen. The queries at the end read `boxes` alone; clear() therefore resets
 * them but leaves queued answers, file dialogs and max_depth as they are.
 */
#include "recording_ui.h"

#include <algorithm>

#include <QTest>

void RecordingUserInterface::message(std::string_view caption, std::string_view text, tqz::BoxIcon icon,
                                     bool beep)
{
    // Raised before on_message and lowered after it, so a message() called from inside on_message
    // gives a max_depth of 2.
    ++depth;
    max_depth = std::max(max_depth, depth);
    boxes.push_back({std::string(caption), std::string(text), icon, beep, false, {}});
    if (on_message) {
        // A copy, because on_message may open another box, and that push_back can reallocate
        // `boxes` and leave a reference dangling.
        const RecordedBox box = boxes.back();
        on_message(box);
    }
    --depth;
}

bool RecordingUserInterface::ask(std::string_view caption, std::string_view text)
{
    boxes.push_back({std::string(caption), std::string(text), tqz::BoxIcon::question, false, true, {}});
    if (answers.empty())
        return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

int RecordingUserInterface::choose(std::string_view caption, std::string_view text,
                                   const std::vector<std::string>& buttons, int escape)
{
    (void)escape;
    boxes.push_back({std::string(caption), std::string(text), tqz::BoxIcon::question, false, true, buttons});
    if (choices.empty())
        return 0;
    // The queued number is returned as it is, without a check against the size of `buttons`.
    const int answer = choices.front();
    choices.pop_front();
    return answer;
}

std::optional<QString> RecordingUserInterface::choose_open_file(const QString& title, const QString& filters)
{
    file_dialogs.push_back({false, title, filters, QString()});
    return next_file_answer();
}

std::optional<QString> RecordingUserInterface::choose_folder(const QString& title)
{
    // Recorded like an open dialog with no filters. The three file dialogs share one queue, so
    // answers must be queued in the order the dialogs open.
    file_dialogs.push_back({false, title, QString(), QString()});
    return next_file_answer();
}

std::optional<QString> RecordingUserInterface::choose_save_file(const QString& title, const QString& filters,
                                                                const QString& proposed_name)
{
    file_dialogs.push_back({true, title, filters, proposed_name});
    return next_file_answer();
}

std::optional<QString> RecordingUserInterface::next_file_answer()
{
    // Only a chosen name is moved out, as a QString: copying the queued std::optional itself
    // makes GCC 12 at -O2 warn that the payload of a cancelled answer may be uninitialized.
    if (file_answers.empty() || !file_answers.front()) {
        // A queued std::nullopt stands for one cancelled dialog and is used up here; an empty
        // queue cancels too, but must not be popped.
        if (!file_answers.empty())
            file_answers.pop_front();
        return std::nullopt;
    }
    QString name = std::move(*file_answers.front());
    file_answers.pop_front();
    return name;
}

std::vector<std::string> RecordingUserInterface::texts() const
{
    std::vector<std::string> result;
    for (const RecordedBox& box : boxes)
        result.push_back(box.text);
    return result;
}

std::vector<std::string> RecordingUserInterface::first_lines() const
{
    std::vector<std::string> result;
    for (const RecordedBox& box : boxes)
        result.push_back(box.first_line());
    return result;
}

int RecordingUserInterface::count(std::string_view text) const
{
    // A one-line `text` is a box's first line: the lines under it say where and why.
    const bool first_line = text.find('\n') == std::string_view::npos;
    // With a box "Failed\nCOM1", both "Failed" and "Failed\nCOM1" count 1, while "Fail" counts 0.
    // For a box of one line, find gives npos and substr keeps the whole text.
    return static_cast<int>(
        std::count_if(boxes.begin(), boxes.end(), [text, first_line](const RecordedBox& box) {
            const std::string_view shown(box.text);
            return (first_line ? shown.substr(0, shown.find('\n')) : shown) == text;
        }));
}

int RecordingUserInterface::count_starting(std::string_view prefix) const
{
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [prefix](const RecordedBox& box) {
        return std::string_view(box.text).starts_with(prefix);
    }));
}

bool RecordingUserInterface::wait_for(std::string_view text, int times, int timeout_ms) const
{
    // Boxes shown before the call count too, so this can return true at once; more than `times`
    // boxes also satisfy it.
    return QTest::qWaitFor([&] { return count(text) >= times; }, timeout_ms);
}

std::optional<RecordedBox> RecordingUserInterface::find(std::string_view prefix) const
{
    for (const RecordedBox& box : boxes) {
        if (std::string_view(box.text).starts_with(prefix))
            return box;
    }
    return std::nullopt;
}
