// A user interface for tests: records every box and question, answers questions and file
// dialogs from queues, and lets a test act while a box "is open" (on_message runs inside the
// call, where a real box would run its nested event loop).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "gui/ui/user_interface.h"

struct RecordedBox {
    std::string caption;
    std::string text;
    tqz::BoxIcon icon = tqz::BoxIcon::none;
    bool beep = false;
    bool question = false;
    std::vector<std::string> buttons;  // a choice's own buttons
    // The box's own text without the lines under it that say where and why.
    std::string first_line() const { return text.substr(0, text.find('\n')); }
};

struct RecordedFileDialog {
    bool save = false;
    QString title;
    QString filters;
    QString proposed_name;
};

class RecordingUserInterface : public UserInterface {
public:
    void message(std::string_view caption, std::string_view text, tqz::BoxIcon icon, bool beep) override;
    bool ask(std::string_view caption, std::string_view text) override;
    // Recorded as a question with its buttons; answered from `choices` (the first button, the
    // default, when none is queued).
    int choose(std::string_view caption, std::string_view text, const std::vector<std::string>& buttons,
               int escape) override;
    std::optional<QString> choose_open_file(const QString& title, const QString& filters) override;
    using UserInterface::choose_save_file;
    std::optional<QString> choose_save_file(const QString& title, const QString& filters,
                                            const QString& proposed_name) override;
    std::optional<QString> choose_folder(const QString& title) override;

    // Texts of the boxes and questions so far, in order.
    std::vector<std::string> texts() const;
    // Their first lines (RecordedBox::first_line).
    std::vector<std::string> first_lines() const;
    // Boxes with `text`; a `text` of one line counts the boxes whose first line it is.
    int count(std::string_view text) const;
    // Boxes whose text begins with `prefix`.
    int count_starting(std::string_view prefix) const;
    // Waits (handling events) until a box with `text` (as count) has been shown `times` times.
    bool wait_for(std::string_view text, int times = 1, int timeout_ms = 10000) const;
    // The first box whose text begins with `prefix`, if any.
    std::optional<RecordedBox> find(std::string_view prefix) const;
    void clear() { boxes.clear(); }

    std::vector<RecordedBox> boxes;
    // The first start's interface choice: counted, answered from the queue (cancelled when
    // empty).
    std::optional<FirstLinkChoice> choose_first_link() override
    {
        ++first_link_questions;
        if (first_link_answers.empty())
            return std::nullopt;
        std::optional<FirstLinkChoice> answer = first_link_answers.front();
        first_link_answers.pop_front();
        return answer;
    }
    int first_link_questions = 0;
    std::deque<std::optional<FirstLinkChoice>> first_link_answers;

    std::deque<bool> answers;                         // Yes when empty
    std::deque<int> choices;                          // the first button when empty
    std::deque<std::optional<QString>> file_answers;  // cancelled when empty
    std::vector<RecordedFileDialog> file_dialogs;
    // Runs inside message(), as if the box were open.
    std::function<void(const RecordedBox&)> on_message;
    // How deeply boxes were nested: 1 unless a box opened while another was open.
    int depth = 0;
    int max_depth = 0;

private:
    // The next queued file dialog answer, taken off the queue; cancelled when none is left.
    std::optional<QString> next_file_answer();
};
