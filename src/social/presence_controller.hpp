#pragma once

// The user's presence: the status chosen in the friends menus and the effective one the launcher
// publishes, which also depends on offline mode and on the game the launcher is running.

#include "app/game_activity.hpp"
#include "app/services.hpp"
#include "app/session.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "core/state/config_file.hpp"
#include "core/state/shared.hpp"
#include "social/interface/social_services.hpp"
#include "ui/toasts.hpp"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::social {

// Where the main window shows the user's presence: the effective and chosen status keys, and whether a
// world is hosted. The composition root implements it over the main window's pages, which may be gone
// by then. UI thread.
class PresenceWindowLinks {
public:
    virtual ~PresenceWindowLinks() = default;

    virtual void show_presence(const QString& effective, const QString& chosen, bool hosting) = 0;
};

// What the presence controller is given.
struct PresenceLinks {
    // The connection the presence is published on is the current session's.
    std::shared_ptr<const app::SessionSource> sessions;
    // The presence section of the configuration file: the persona status and offline mode.
    core::state::PresenceSettingsWriter settings;
    // The game the launcher runs now, if any; callable from any thread.
    std::function<std::optional<app::game_session::RunningGame>()> running_game;
    // Tells whether the user hosts a world.
    std::shared_ptr<const app::BridgeServices> bridge;
    // The friends window while it is shown; none leaves it alone.
    std::shared_ptr<const SocialServices> social;
};

// The effective presence for a chosen status, offline mode and the game running, if any.
core::realtime::ws::SetPresence effective_presence(const std::string& chosen, bool offline,
                                                   const std::optional<app::game_session::RunningGame>& running);

// Owns the status each account chose (when the account comes, "offline" in its offline mode, else its
// saved persona status).
// Serves the choice made in a menu (the composition root routes the account popup's
// `set_presence_status` to `choose`): it is kept, saved for "online", "away" and "invisible",
// published, shown on `view` (offline while the connection is not up: nothing goes out then), and
// confirmed through `toasts` once the connection carries it (the composition root gives toasts without a
// desktop notification: the user just chose it).
class PresenceController {
public:
    PresenceController(PresenceLinks links, std::shared_ptr<PresenceWindowLinks> view,
                       std::shared_ptr<ui::Toasts> toasts);
    PresenceController(const PresenceController&) = delete;
    PresenceController& operator=(const PresenceController&) = delete;

    // UI thread.
    void choose(const QString& key);

    // Publishes the effective presence on the current session's connection (a disconnect when it is
    // "offline") and posts the chosen and effective statuses to the view, and to the friends window
    // while it is shown. Callable from any thread.
    void sync() const;

    // Offline mode as the realtime connection's echo of the own presence says; saved.
    void save_offline_mode(bool offline) const;

    // The current session's connection now stands at `state`: shown again, and a status chosen while it
    // was not up is confirmed once it is, or said to have failed once an attempt failed. UI thread.
    void link_changed(core::realtime::LinkState state);

    // The status the signed-in account chose.
    std::string chosen() const;

private:
    struct Chosen {
        std::string user_id;
        std::string status;
    };
    struct Choice {
        std::string user_id;
        std::string status;
        bool offline = false;
    };
    // The signed-in account's choice, taken from its saved settings when the account is not the one
    // chosen for last.
    Choice current_choice() const;
    void confirm(const std::string& key) const;

    // A status chosen while the connection was not up, told only once the connection answers. UI thread.
    struct Unconfirmed {
        std::weak_ptr<const app::Session> session;
        std::string key;
    };
    std::optional<Unconfirmed> m_unconfirmed;

    PresenceLinks m_links;
    std::shared_ptr<PresenceWindowLinks> m_view;
    std::shared_ptr<ui::Toasts> m_toasts;
    // The last account's choice; read by syncs on any thread.
    mutable core::state::Locked<std::optional<Chosen>> m_chosen;
};

// Serves `social`'s sync_presence, save_offline_mode and presence_link_changed from `controller`, held
// weakly.
void serve_presence(SocialServices& social, const std::shared_ptr<PresenceController>& controller);

}  // namespace halvenport::social
