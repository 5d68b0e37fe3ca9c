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

#include "ui/user_interface.h"

struct RecordedBox {
    std::string caption;
    std::string text;
    tqz::BoxIcon icon = tqz::BoxIcon::none;
    bool beep = false;
    bool question = false;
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
    std::optional<QString> choose_open_file(const QString& title, const QString& filters) override;
    using UserInterface::choose_save_file;
    std::optional<QString> choose_save_file(const QString& title, const QString& filters,
                                            const QString& proposed_name) override;
    std::optional<QString> choose_folder(const QString& title) override;

    // Texts of the boxes and questions so far, in order.
    std::vector<std::string> texts() const;
    int count(std::string_view text) const;
    // Waits (handling events) until a box with `text` has been shown `times` times.
    bool wait_for(std::string_view text, int times = 1, int timeout_ms = 10000) const;
    // The first box whose text begins with `prefix`, if any.
    std::optional<RecordedBox> find(std::string_view prefix) const;
    void clear() { boxes.clear(); }

    std::vector<RecordedBox> boxes;
    std::deque<bool> answers;                         // Yes when empty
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
