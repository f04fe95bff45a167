#pragma once

// Friends: the sync of the friend list, blocked users and unread counts into the main window and
// the friends window; the friend actions of both windows (requests, answers, removal, blocking,
// copying the own code); game invitations and joining a friend's world; the friends window itself.

#include "app/context.hpp"
#include "handlers/social_windows.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvenport::ui {
class FriendsWindowState;
class MainWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers {

// What the friends area calls in the other areas.
struct FriendsServices {
    std::shared_ptr<const ShellServices> shell;
    std::shared_ptr<const AccountServices> account;
    std::shared_ptr<const SocialServices> social;
    std::shared_ptr<const GameServices> game;
    std::shared_ptr<const BridgeServices> bridge;
};

// The same slices as a slice's member holds them: weakly (services.hpp).
struct FriendsLinks {
    std::weak_ptr<const ShellServices> shell;
    std::weak_ptr<const AccountServices> account;
    std::weak_ptr<const SocialServices> social;
    std::weak_ptr<const GameServices> game;
    std::weak_ptr<const BridgeServices> bridge;

    FriendsServices lock() const { return {shell.lock(), account.lock(), social.lock(), game.lock(), bridge.lock()}; }
};

}  // namespace halvenport::handlers

namespace halvenport::handlers::friends {

// Where one sync delivers: the main window, and the friends window when one was given.
struct SyncTarget {
    QPointer<ui::MainWindowState> main_window;
    QPointer<ui::FriendsWindowState> friends_window;
};

// The friend list, then the blocked users (shown even when the list failed), then the unread counts;
// with a list, the rows, counts and the process-wide friend list are replaced. Returns at once.
// Only while `session` is the current one; none spawns nothing.
void spawn_friends_refresh(const HandlerContext& context, SyncTarget target, std::shared_ptr<const Session> session);

// Accepted friends whose status is not "offline" ("invisible" counts as online).
int online_friend_count(const QList<ui::FriendItem>& rows);

// The code a friend adds the user by: "#" and the account number, else "@" and the user name.
std::string friend_code_text(const api::AuthUserInfo& user);

// Puts `text` on the desktop clipboard through wl-copy, else xclip; reports nothing.
void copy_to_clipboard(std::string_view text);

// Invites a friend (by user name) into the running or hosted game. UI thread.
void invite_friend_to_game(const HandlerContext& context, const FriendsServices& services, const std::string& username);

// Joins the world a friend hosts: toast, library page, the game selected, then the P2P connection and
// the game's launch in the background. UI thread.
void join_friend_game_session(const HandlerContext& context, const FriendsServices& services,
                              const std::string& friend_user_id, std::string game_id);

// How the friends window is made, shown and hidden; tests stand in for the window system.
struct FriendsWindowHost {
    // The window's state with its window; nullptr, with the error, when it cannot be made.
    std::function<ui::FriendsWindowState*(std::string& error)> create;
    std::function<void(ui::FriendsWindowState&)> show;
    std::function<void(ui::FriendsWindowState&)> hide;
    std::function<void(ui::FriendsWindowState&)> minimize;
    // Brings the launcher's main window back from the tray or from behind other windows.
    std::function<void()> restore_launcher;
};

// The QML window in the main window's engine, and the lifecycle's restore.
FriendsWindowHost desktop_friends_window_host(const HandlerContext& context);

// Registers the main window's friend callbacks and keeps what the friends window needs.
void register_friends_callbacks(ui::MainWindowState& win, const HandlerContext& context, FriendsServices services,
                                FriendsWindowHost host);

// Creates (first time) or raises the friends window, fills the own data and refreshes its list.
void show_friends_window();

// The friends window while it is shown, else null (UI thread).
ui::FriendsWindowState* friends_window_handle();

// The friends window once created, shown or hidden (tests).
ui::FriendsWindowState* friends_window();

// The record of the social windows this registration made (null before it); the chat window is kept
// there too.
std::shared_ptr<SocialWindows> social_windows();

// Fills the friends members of `social`.
void install_friends_services(const std::shared_ptr<SocialServices>& social, const FriendsLinks& links);

}  // namespace halvenport::handlers::friends
