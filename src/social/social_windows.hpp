#pragma once

// The launcher's secondary social windows, each made on first use in the signed-in account's scope and
// gone with it, so the next account opens new ones: closing hides a window, and the quit path hides
// them all. UI thread only.

#include "social/interface/chat_window_state.hpp"
#include "social/interface/friends_window_state.hpp"

#include "app/scoped_window.hpp"

namespace halvenport::social {

struct SocialWindows {
    // The friends window, shown or hidden, once it has been created for this account.
    app::ScopedWindow<FriendsWindowState> friends_window;
    // The chat window, reused for every friend of this account.
    app::ScopedWindow<ChatWindowState> chat_window;

    // Hides every window held here.
    void hide_all() const {
        if (!friends_window.isNull())
            if (QQuickWindow* window = friends_window->window()) window->hide();
        if (!chat_window.isNull())
            if (QQuickWindow* window = chat_window->window()) window->hide();
    }
};

}  // namespace halvenport::social
