#pragma once

// A delayed job on the UI thread, as a value, so code that waits a moment (a scroll after the rows
// settle, a typing mark that fades) can be driven step by step in tests.

#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace halvenport::ui {

using UiTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> job)>;

// Runs each job once, `delay` later, on the thread that asked (the UI thread).
inline UiTimer qt_ui_timer() {
    return
        [](std::chrono::milliseconds delay, std::function<void()> job) { QTimer::singleShot(delay, std::move(job)); };
}

}  // namespace halvenport::ui
