#pragma once

// Friends: the sync of the friend list, blocked users and unread counts into the main window's panel
// and the friends window; the friend actions of both (requests, answers, removal, blocking, copying
// the own code); game invitations and joining a friend's world; the friends window itself.

#include "app/services.hpp"
#include "social/conversation.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/social_account.hpp"
#include "social/interface/social_services.hpp"
#include "social/social_links.hpp"
#include "social/social_window_links.hpp"
#include "social/social_windows.hpp"
#include "ui/toasts.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QQmlEngine;

namespace halvenport::social {

class FriendsState;
class FriendsWindowState;

// Where one sync delivers: the account's friend list, the unread counts of the conversations, the main
// window's panel, and the friends window when one was given.
struct SyncTarget {
    std::shared_ptr<SocialAccount> account;
    std::shared_ptr<Conversations> conversations;
    QPointer<FriendsState> panel;
    QPointer<FriendsWindowState> friends_window;
};

// The friend list, then the blocked users (shown even when the list failed), then the unread counts;
// with a list, the rows and the process-wide friend list are replaced and the counts seed the
// conversations. Returns at once.
// Only while `session` is the current one, and only in the places no newer refresh was asked for
// since; none spawns nothing.
void spawn_friends_refresh(const SocialLinks& links, SyncTarget target, std::shared_ptr<const app::Session> session);

// Accepted friends whose status is not "offline" ("invisible" counts as online).
int online_friend_count(const QList<social::FriendItem>& rows);

// The code a friend adds the user by: "#" and the account number, else "@" and the user name.
std::string friend_code_text(const api::AuthUserInfo& user);

// Puts `text` on the desktop clipboard through wl-copy, else xclip; reports nothing.
void copy_to_clipboard(std::string_view text);

// How the friends window is made, shown and hidden; tests stand in for the window system.
struct FriendsWindowLinks {
    // The window's state with its window; nullptr, with the error, when it cannot be made.
    std::function<FriendsWindowState*(std::string& error)> create;
    std::function<void(FriendsWindowState&)> show;
    std::function<void(FriendsWindowState&)> hide;
    std::function<void(FriendsWindowState&)> minimize;
    // Lets go of a window whose account's scope ended; the desktop deletes it with its state.
    std::function<void(FriendsWindowState*)> drop;
    // Brings the launcher's main window back from the tray or from behind other windows.
    std::function<void()> restore_launcher;
};

// The QML window in the main window's engine, and the lifecycle's restore.
FriendsWindowLinks desktop_friends_window_links(QQmlEngine* engine);

// What the friends controller calls in the other areas.
struct FriendsLinks {
    std::shared_ptr<const social::SocialServices> social;
    std::shared_ptr<const app::GameServices> game;
    std::shared_ptr<const app::BridgeServices> bridge;
    // The running game an invitation names, and joining a friend's world.
    GameLinks game_session;
};

// Serves the main window's friends panel (its friend list, requests, blocked users and conversation)
// and owns the friends window: made on first use, kept in `windows`, filled and refreshed each time it
// opens. Toasts go to `toasts`; the account, profile and library are reached through `window_links`. UI thread
// only.
class FriendsController : public std::enable_shared_from_this<FriendsController> {
public:
    // Made with the panel's callbacks connected to it.
    static std::shared_ptr<FriendsController> create(SocialLinks links, FriendsState& panel,
                                                     std::shared_ptr<ui::Toasts> toasts,
                                                     std::shared_ptr<MainWindowLinks> window_links,
                                                     FriendsLinks services, FriendsWindowLinks host,
                                                     std::shared_ptr<SocialWindows> windows,
                                                     std::shared_ptr<Conversations> conversations,
                                                     std::shared_ptr<SocialAccount> account);
    // Use create(): the panel is connected once the controller is shared.
    FriendsController(SocialLinks links, FriendsState& panel, std::shared_ptr<ui::Toasts> toasts,
                      std::shared_ptr<MainWindowLinks> window_links, FriendsLinks services, FriendsWindowLinks host,
                      std::shared_ptr<SocialWindows> windows, std::shared_ptr<Conversations> conversations,
                      std::shared_ptr<SocialAccount> account);
    ~FriendsController();
    FriendsController(const FriendsController&) = delete;
    FriendsController& operator=(const FriendsController&) = delete;

    // Creates (first time) or raises the friends window, fills the own data and refreshes its list.
    void show_friends_window();

    // The friends window once created, shown or hidden.
    FriendsWindowState* friends_window() const;
    // The friends window while it is shown, else null.
    FriendsWindowState* shown() const { return m_shown.data(); }
    // What the realtime handler changes in the shown window, else null.
    social::FriendsWindowServices* view() const;

    // Marks the shown friends window as hosting a world (UI thread; elsewhere nothing).
    void mark_shown_window_hosting();
    // The friend list, blocked users and unread counts into the panel (the session start-up's
    // refresh: no friends window); signed out, nothing.
    void refresh_panel();
    // The friend list into the panel, and into the friends window while it is shown (after a realtime
    // friend event); signed out, nothing.
    void refresh_after_event();
    // Hides the friends window and the chat window kept beside it.
    void hide_windows() const { m_windows->hide_all(); }

    // Invites a friend (by user name) into the running or hosted game.
    void invite_friend_to_game(const std::string& username);
    // Joins the world a friend hosts: toast, library page, the game selected, then the P2P connection and
    // the game's launch in the background.
    void join_friend_game_session(const std::string& friend_user_id, std::string game_id);

private:
    class StateView;

    void connect_panel();
    // Nothing of the account that signed out stays: its friends, its conversation, its invitation and
    // its windows.
    void leave_account();
    void register_window_callbacks(FriendsWindowState& window);
    void set_shown(FriendsWindowState* window);
    // The own data, the sign-in rule and a fresh list each time the window opens.
    void fill_and_refresh(FriendsWindowState& window);
    SyncTarget both() const;

    // The panel's callbacks.
    void panel_send_friend_request(const QString& typed);
    void panel_answer_friend_request(const QString& friendship_id, const QString& answer);
    void panel_remove_friend(const QString& user_id);
    void panel_block_user(const QString& user_id);
    void panel_unblock_user(const QString& user_id);
    void panel_copy_friend_code();
    void panel_open_friends_window();
    // The friends window's callbacks.
    void window_send_friend_request(const QString& typed);
    void window_set_presence_status(const QString& key);
    void window_close();
    void window_copy_friend_code();
    void window_open_chat(const QString& user_id);
    void window_minimize();
    void window_open_profile(const QString& user_id);
    void window_open_launcher();
    // Both.
    void invite_friend(const QString& user_id, const QString& username);
    void join_friend(const QString& user_id, const QString& game_id);

    SocialLinks m_links;
    QPointer<FriendsState> m_panel;
    std::shared_ptr<ui::Toasts> m_toasts;
    std::shared_ptr<MainWindowLinks> m_window_links;
    FriendsLinks m_services;
    FriendsWindowLinks m_host;
    std::shared_ptr<SocialWindows> m_windows;
    // The panel's conversations, shared with the chat window and the realtime messages; the friends
    // window shows their unread counts.
    std::shared_ptr<Conversations> m_conversations;
    // What the social area keeps of the signed-in account.
    std::shared_ptr<SocialAccount> m_account;
    // The friends window while it is shown (from an opening to the next closing), with its view.
    QPointer<FriendsWindowState> m_shown;
    std::unique_ptr<StateView> m_view;
    app::SessionSource::Subscription m_session_change;
};

// Serves `social`'s friends_window, mark_friends_window_hosting, spawn_friends_refresh,
// refresh_friends_after_event and hide_social_windows from `controller`, held weakly.
void serve_friends(social::SocialServices& social, const std::shared_ptr<FriendsController>& controller);

}  // namespace halvenport::social
