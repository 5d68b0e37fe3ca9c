// A prompter that records every box and answers questions from a queue (Yes when empty).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/link/prompter.h"

namespace tqz::test {

struct RecordedBox {
    std::string caption;
    std::string text;
    BoxIcon icon;
    bool beep;
    bool question;
};

class RecordingPrompter : public Prompter {
public:
    void message(std::string_view caption, std::string_view text, BoxIcon icon, bool beep) override;
    bool ask(std::string_view caption, std::string_view text) override;

    std::vector<std::string> texts() const;
    void clear() { boxes.clear(); }

    std::vector<RecordedBox> boxes;
    std::deque<bool> answers;
};

}  // namespace tqz::test
