#pragma once

#include "ui/toasts.hpp"

#include <vector>

namespace halvenport::testing {

// Toasts a test reads back from `shown`: a list of their own, or the one the test passes in.
class RecordingToasts final : public ui::Toasts {
    std::vector<ui::Toast> m_own;

public:
    RecordingToasts() : shown(m_own) {}
    explicit RecordingToasts(std::vector<ui::Toast>& list) : shown(list) {}
    RecordingToasts(const RecordingToasts&) = delete;
    RecordingToasts& operator=(const RecordingToasts&) = delete;

    void show(const ui::Toast& toast) override { shown.push_back(toast); }
    void withdraw(const ui::Toast& toast) override { withdrawn.push_back(toast); }

    std::vector<ui::Toast>& shown;
    std::vector<ui::Toast> withdrawn;
};

}  // namespace halvenport::testing
