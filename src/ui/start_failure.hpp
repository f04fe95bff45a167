#pragma once

#include <string>

namespace halvenport::ui {

// Says `text` in a small window when the launcher cannot start, and returns once it is closed. Makes its
// own QApplication, so it is called before any other exists. Where no window can be seen (no display, or
// the offscreen and minimal platforms) it returns at once: standard error and the log then say it alone.
void show_start_failure(int& argc, char** argv, const std::string& text);

}  // namespace halvenport::ui
