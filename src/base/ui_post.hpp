#pragma once

#include <functional>

namespace halvenport::base {

using UiClosure = std::move_only_function<void()>;
// Hands a closure to the UI event loop; installed by the UI layer, called from any thread.
using UiPoster = std::move_only_function<void(UiClosure)>;

// Installs the poster the UI event loop provides (replacing any earlier one).
void set_ui_poster(UiPoster poster);

// Removes the poster once the loop has ended: later posts are dropped.
void clear_ui_poster();

// Queues `closure` to run on the UI thread; dropped when no UI loop is running.
void post_to_ui(UiClosure closure);

}  // namespace halvenport::base
