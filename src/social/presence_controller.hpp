#pragma once

// The user's presence: the status chosen in the friends menus and the effective one the launcher
// publishes, which also depends on offline mode and on the game the launcher is running.

#include "app/context.hpp"
#include "app/game_activity.hpp"
#include "core/realtime_messages.hpp"
#include "social/interface/social_services.hpp"
#include "ui/toasts.hpp"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::social {

// The effective presence for the shared state as it is now, with the game that runs.
core::ws::SetPresence effective_presence(const core::AppState& state,
                                         const std::optional<game_session::RunningGame>& running);

// Where the main window shows the user's presence: the effective and chosen status keys, and whether a
// world is hosted. The composition root implements it over the main window's pages, which may be gone
// by then. UI thread.
class PresenceView {
public:
    virtual ~PresenceView() = default;

    virtual void show_presence(const QString& effective, const QString& chosen, bool hosting) = 0;
};

// Publishes the effective presence on the realtime connection (a disconnect when it is "offline")
// and posts the chosen and effective statuses to `view`, and to the friends window while it is shown
// (`social`, when given). Callable from any thread. `bridge` tells whether the user hosts a world.
void sync_effective_presence(const handlers::HandlerContext& context, const handlers::BridgeServices& bridge,
                             std::shared_ptr<PresenceView> view,
                             std::shared_ptr<const social::SocialServices> social = nullptr);

// Serves the status the user chose in a menu (the composition root routes the account popup's
// `set_presence_status` to `choose`): it is kept in the state, saved for "online", "away" and
// "invisible", published, shown on `view`, and confirmed through `toasts` (the composition root gives
// toasts without a desktop notification: the user just chose it). UI thread.
class PresenceController {
public:
    PresenceController(const handlers::HandlerContext& context, std::shared_ptr<PresenceView> view,
                       std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const handlers::BridgeServices> bridge,
                       std::shared_ptr<const social::SocialServices> social = nullptr);
    PresenceController(const PresenceController&) = delete;
    PresenceController& operator=(const PresenceController&) = delete;

    void choose(const QString& key);

private:
    handlers::HandlerContext m_context;
    std::shared_ptr<PresenceView> m_view;
    std::shared_ptr<ui::Toasts> m_toasts;
    std::shared_ptr<const handlers::BridgeServices> m_bridge;
    std::shared_ptr<const social::SocialServices> m_social;
};

// Sends the presence the user chose, or "in game" while a game runs, and shows it on `view`; holds
// the slices weakly.
std::function<void(const handlers::HandlerContext&)> make_presence_sync(
    const std::shared_ptr<const handlers::BridgeServices>& bridge, std::shared_ptr<PresenceView> view,
    const std::shared_ptr<const social::SocialServices>& social = nullptr);

}  // namespace halvenport::social
