#pragma once

// The chat window and the friends window as realtime events change them. Their owners implement
// these views; the realtime handler reaches an open window through SocialServices::chat_window and
// SocialServices::friends_window (null while closed). Every call runs on the UI thread.

#include "ui/row_types.hpp"

#include <QList>
#include <QString>

namespace halvenport::handlers {

class ChatWindowView {
public:
    virtual ~ChatWindowView() = default;
    virtual QString peer_id() const = 0;
    virtual QString peer_username() const = 0;
    virtual void set_peer_presence(const QString& status, const QString& game_id) = 0;
    virtual void set_peer_typing(bool typing) = 0;
    // Shows the newest message.
    virtual void scroll_to_bottom() = 0;
};

class FriendsWindowView {
public:
    virtual ~FriendsWindowView() = default;
    virtual QList<ui::FriendItem> rows() const = 0;
    // Replaces the whole list with its online count.
    virtual void set_rows(QList<ui::FriendItem> rows, int online_count) = 0;
    // The effective own presence key (a realtime echo of the user's own presence).
    virtual void set_status_key(const QString& status) = 0;
    // The effective key, the chosen key and whether the user hosts a world (the presence sync).
    virtual void set_own_presence(const QString& effective, const QString& chosen, bool hosting) = 0;
    // The own name and its avatar letter (the profile saved with a new display name).
    virtual void set_own_display_name(const QString& display_name) = 0;
};

}  // namespace halvenport::handlers
