#pragma once

// What the other areas and the composition root call of the social area: its windows and the friend
// list's refreshes.

#include "core/realtime/realtime_handle.hpp"
#include "social/interface/friend_item.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <string>

namespace halvenport::social {

// The chat window and the friends window as realtime events change them. Their controllers implement
// these views; the realtime handling reaches an open window through SocialServices::chat_window and
// SocialServices::friends_window (null while closed). Every call runs on the UI thread.
class ChatWindowServices {
public:
    virtual ~ChatWindowServices() = default;
    virtual QString peer_id() const = 0;
    virtual QString peer_username() const = 0;
    virtual void set_peer_presence(const QString& status, const QString& game_id) = 0;
    virtual void set_peer_typing(bool typing) = 0;
    // Shows the newest message.
    virtual void scroll_to_bottom() = 0;
};

class FriendsWindowServices {
public:
    virtual ~FriendsWindowServices() = default;
    virtual QList<social::FriendItem> rows() const = 0;
    // Replaces the whole list with its online count.
    virtual void set_rows(QList<social::FriendItem> rows, int online_count) = 0;
    // The effective own presence key (a realtime echo of the user's own presence).
    virtual void set_status_key(const QString& status) = 0;
    // The effective key, the chosen key and whether the user hosts a world (the presence sync).
    virtual void set_own_presence(const QString& effective, const QString& chosen, bool hosting) = 0;
    // The own name and its avatar letter (the profile saved with a new display name).
    virtual void set_own_display_name(const QString& display_name) = 0;
    // Whether the server cannot be reached now (the realtime link is down).
    virtual void set_server_unreachable(bool unreachable) = 0;
};

// The friends and chat windows.
struct SocialServices {
    // Hides the friends and chat windows (the quit path).
    std::function<void()> hide_social_windows;
    // The open chat and friends windows, or null while they are closed.
    std::function<ChatWindowServices*()> chat_window;
    std::function<FriendsWindowServices*()> friends_window;
    // Marks the open friends window as hosting; callable from any thread.
    std::function<void()> mark_friends_window_hosting;
    // The friend list, blocked users and unread counts of the session into the main window (the
    // session start-up's refresh: no friends window).
    std::function<void()> spawn_friends_refresh;
    // The same after a realtime friend event, also into the friends window while it is shown.
    std::function<void()> refresh_friends_after_event;
    // Opens (or raises) the chat window with a friend.
    std::function<void(const std::string& user_id)> open_chat_window;
    // Publishes the effective presence again and shows it (a game started or ended); any thread.
    std::function<void()> sync_presence;
    // Offline mode as the realtime connection's echo of the own presence says; saved.
    std::function<void(bool offline)> save_offline_mode;
    // The current session's realtime connection changed where it stands: the presence shown follows it,
    // and a status chosen while it was not up is confirmed or said to have failed. UI thread.
    std::function<void(core::realtime::LinkState state)> presence_link_changed;
};

}  // namespace halvenport::social
