/*
 * Works out the presence to publish from the chosen status, offline mode and the running game, and
 * carries it to the realtime connection and the windows. A menu choice is first written to the
 * shared state; the sync then reads that state back, so the state must be updated before the sync
 * runs. Connection requests are made on the calling thread, while window changes are posted to the
 * UI thread. Account code reaches the same sync through an installed callback that owns neither
 * the bridge nor the social services.
 */
#include "handlers/presence.hpp"

#include "app/social_windows.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/presence.hpp"
#include "handlers/toast.hpp"
#include "ui/main_window_state.hpp"

namespace halvenport::handlers::presence {

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::window">;

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

// Reads the state without locking, so callers run it inside app_state->with, as the sync below
// does. With no running game, the optional stays empty and only the status and offline mode decide
// the result.
core::ws::SetPresence effective_presence(core::AppState& state) {
    std::optional<core::PresenceGame> game;
    if (const auto& running = state.running_game) {
        game = core::PresenceGame{
            .id = running->game_id,
            .name = running->game_name,
            .rich_presence = running->rich_presence,
            .app_id = running->app_id ? std::optional<std::int32_t>(static_cast<std::int32_t>(*running->app_id))
                                      : std::nullopt};
    }
    return core::presence_line(state.presence_status, state.config.offline_mode, game);
}

void sync_effective_presence(const HandlerContext& context, const BridgeServices& bridge,
                             std::shared_ptr<const SocialServices> social) {
    // Both values are read under one lock, so the chosen status and the effective line describe
    // the same moment even if another thread changes the state right after.
    auto [chosen, line] = context.app_state->with([](core::AppState& state) {
        return std::pair{state.presence_status, effective_presence(state)};
    });
    log().info({{"base", chosen}, {"effective", line.status}, {"game", line.game_id.value_or("none")}},
               "Effective presence: offline, then invisible, then in game, then the chosen status");

    if (context.realtime) {
        context.realtime->with([&](std::optional<core::RealtimeConnectionPtr>& slot) {
            // The slot can be empty or hold a null pointer; the windows are still updated below in
            // that case.
            if (!slot || !*slot) return;
            if (line.status == "offline") {
                (void)(*slot)->queue_disconnect();
            } else {
                (*slot)->queue_reconnect();
                (*slot)->set_presence(line);
            }
        });
    }

    // Read now because bridge is only a reference; the posted jobs carry the bool and need no
    // bridge when they run later.
    const bool hosting = bridge.is_hosting_game();
    base::post_to_ui([window = context.main_window, effective = line.status, chosen, hosting] {
        // The window may be destroyed between posting and running, so it is checked inside the
        // job.
        if (window.isNull()) return;
        window->account().write_presence_status(qtext(effective));
        window->account().set_chosen_presence_status(qtext(chosen));
        window->library().set_hosting_game(hosting);
    });
    if (!social) return;
    base::post_to_ui([social = std::move(social), effective = line.status, chosen, hosting] {
        if (FriendsWindowView* friends = social->friends_window())
            friends->set_own_presence(qtext(effective), qtext(chosen), hosting);
    });
}

void set_presence_status(ui::MainWindowState& win, const HandlerContext& context, const BridgeServices& bridge,
                         const std::string& key, std::shared_ptr<const SocialServices> social) {
    log().info("User requested status change to: {}", key);
    const bool offline = key == "offline";
    // One locked step changes the flag, the status and the saved file together. Choosing "offline"
    // sets offline_mode and leaves persona_status at, say, "away"; choosing "away" later clears
    // offline_mode again.
    context.app_state->with([&](core::AppState& state) {
        state.config.offline_mode = offline;
        state.presence_status = key;
        if (key == "online" || key == "away" || key == "invisible") state.config.persona_status = key;
        (void)core::config::save_config(state.config);
    });
    sync_effective_presence(context, bridge, std::move(social));

    if (offline) {
        toast::show_direct_toast(win, ui::Toast{.kind = "system",
                                                .icon = "X",
                                                .title = "MODO OFFLINE",
                                                .message = "Você entrou no Modo Offline.",
                                                .detail = "Jogos instalados continuam jogáveis. Presença e chat "
                                                          "desconectados."});
    } else {
        toast::show_direct_toast(win, ui::Toast{.kind = "system",
                                                .icon = "✓",
                                                .title = "STATUS ATUALIZADO",
                                                .message = "Status alterado para " + key,
                                                .detail = "Sincronizado com os servidores e lista de amigos."});
    }
}

void install_presence_services(AccountServices& account, const std::shared_ptr<const BridgeServices>& bridge,
                               const std::shared_ptr<const SocialServices>& social) {
    // Weak handles keep this callback from prolonging the life of either service. Without the
    // bridge nothing is synced; without the social services the sync still runs, and only the
    // friends window is skipped.
    account.sync_effective_presence =
        [bridge = weakly(bridge), social = std::weak_ptr<const SocialServices>(social)](const HandlerContext& context) {
            if (auto held = bridge.lock()) sync_effective_presence(context, *held, social.lock());
        };
}

}  // namespace halvenport::handlers::presence
