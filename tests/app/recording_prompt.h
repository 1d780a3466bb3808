// A prompt for the tests: records every message and answers from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/user_prompt.h"

namespace list_test {

class RecordingPrompt : public IUserPrompt {
public:
    struct Shown {
        std::string text;
        std::string title;
        PromptButtons buttons;
        PromptIcon icon;
    };

    // Answers given in order to the questions (not to OK messages); kNo once they run out.
    std::deque<PromptAnswer> answers;
    std::vector<Shown> shown;

    PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons, PromptIcon icon) override {
        shown.push_back(Shown{std::string(text), std::string(title), buttons, icon});
        if (buttons == PromptButtons::kOk) return PromptAnswer::kOk;
        if (answers.empty()) return PromptAnswer::kNo;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace list_test
