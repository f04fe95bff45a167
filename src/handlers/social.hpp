#pragma once

// The social area's controllers as the launcher makes them: the friends controller on the main
// window's panel with the friends window, and the chat window's controller, both kept with the main
// window and sharing the record of the social windows the quit path hides.

#include "app/context.hpp"
#include "app/services.hpp"
#include "handlers/realtime.hpp"
#include "social/friends.hpp"
#include "social/main_window_links.hpp"

#include <QPointer>

#include <memory>

namespace halvenport::handlers {

// The main window's toasts and the slices the social area calls, held weakly as a slice's member holds
// them (services.hpp).
struct SocialLinks {
    std::shared_ptr<ui::Toasts> toasts;
    std::weak_ptr<const GameServices> game;
    std::weak_ptr<const BridgeServices> bridge;
};

// The account, profile and library of the main window, as the friends controller asks for them;
// "online" and nothing once the window is gone.
class WindowLinks final : public social::MainWindowLinks {
public:
    explicit WindowLinks(ui::MainWindowState& win) : m_win(&win) {}

    QString presence_status() const override;
    QString chosen_presence_status() const override;
    void set_presence_status(const QString& key) override;
    void show_user_profile(const QString& user_id) override;
    void show_game_in_library(const QString& game_id) override;

private:
    QPointer<ui::MainWindowState> m_win;
};

// The friends controller on `win`'s panel as the registration makes it, with the friends window of
// `host` kept in `windows`; it serves `social`'s friends members.
std::shared_ptr<social::FriendsController> make_friends_controller(
    ui::MainWindowState& win, const HandlerContext& context, const std::shared_ptr<SocialServices>& social,
    const SocialLinks& links, social::FriendsWindowHost host, std::shared_ptr<social::SocialWindows> windows);

// Fills every member of `social`; until the friends and chat controllers are made on the main window,
// no window opens and none is shown. `windows` are the friends and chat windows both controllers
// share, which the quit path hides. Returns the social area's subscriber to each new session's realtime
// messages, which shows them in the main window of the session's context.
realtime::SessionSubscriber install_social_services(const std::shared_ptr<SocialServices>& social,
                                                    const SocialLinks& links,
                                                    const std::shared_ptr<social::SocialWindows>& windows);

}  // namespace halvenport::handlers
