#pragma once

#include "ui/file_chooser.hpp"

#include <deque>
#include <utility>
#include <vector>

namespace halvenport::test {

// Answers each request at once with the next queued answer (cancelled when the queue is empty) and
// keeps every request for the test to look at.
class RecordingFileChooser final : public ui::FileChooser {
public:
    std::vector<ui::FileChooserRequest> requests;
    std::deque<std::optional<std::filesystem::path>> answers;

    void choose(const ui::FileChooserRequest& request, ui::FileChooserDone done) override {
        requests.push_back(request);
        std::optional<std::filesystem::path> answer;
        if (!answers.empty()) {
            answer = std::move(answers.front());
            answers.pop_front();
        }
        done(std::move(answer));
    }
};

}  // namespace halvenport::test
