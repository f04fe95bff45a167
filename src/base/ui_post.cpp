/*
 * Keeps one poster behind a mutex that stays locked while it runs, so a poster must not call these
 * functions itself.
 */
#include "base/ui_post.hpp"

#include <mutex>

namespace halvenport::base {

namespace {

std::mutex g_mutex;
UiPoster g_poster;

}  // namespace

void set_ui_poster(UiPoster poster) {
    std::lock_guard lock(g_mutex);
    g_poster = std::move(poster);
}

void clear_ui_poster() {
    // Declared before the lock, so the old poster is destroyed after the mutex is free.
    UiPoster old;
    std::lock_guard lock(g_mutex);
    old = std::move(g_poster);
    g_poster = nullptr;
}

void post_to_ui(UiClosure closure) {
    std::lock_guard lock(g_mutex);
    if (g_poster) g_poster(std::move(closure));
}

}  // namespace halvenport::base
