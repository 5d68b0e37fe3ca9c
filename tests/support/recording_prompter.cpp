/*
 * Records messages and questions alike as boxes in call order, so a test can check what was shown,
 * and answers questions from the front of a queue the test fills.
 */
#include "support/recording_prompter.h"

namespace tqz::test {

void RecordingPrompter::message(std::string_view caption, std::string_view text, BoxIcon icon, bool beep)
{
    boxes.push_back({std::string(caption), std::string(text), icon, beep, false});
}

bool RecordingPrompter::ask(std::string_view caption, std::string_view text)
{
    boxes.push_back({std::string(caption), std::string(text), BoxIcon::question, false, true});
    // The box is already recorded, so a question answered by default is still seen.
    if (answers.empty())
        return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> RecordingPrompter::texts() const
{
    std::vector<std::string> result;
    for (const RecordedBox& box : boxes)
        result.push_back(box.text);
    return result;
}

}  // namespace tqz::test
