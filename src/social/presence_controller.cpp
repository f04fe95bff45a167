#include "social/presence_controller.hpp"

#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/presence.hpp"
#include "social/interface/social_services.hpp"
#include "ui/qt_text.hpp"

namespace halvenport::social {

namespace {

constexpr auto presence_log = base::module_logger<"halvenport::handlers::window">;

using ui::qtext;

}  // namespace

core::ws::SetPresence effective_presence(const core::AppState& state,
                                         const std::optional<game_session::RunningGame>& running) {
    std::optional<core::PresenceGame> game;
    if (running) {
        game = core::PresenceGame{
            .id = running->game_id,
            .name = running->game_name,
            .rich_presence = running->rich_presence,
            .app_id = running->app_id ? std::optional<std::int32_t>(static_cast<std::int32_t>(*running->app_id))
                                      : std::nullopt};
    }
    return core::presence_line(state.presence_status, state.config.offline_mode, game);
}

void sync_effective_presence(const handlers::HandlerContext& context, const handlers::BridgeServices& bridge,
                             std::shared_ptr<PresenceView> view, std::shared_ptr<const social::SocialServices> social) {
    const auto running = context.game_activity->running_game();
    auto [chosen, line] = context.app_state->with([&](core::AppState& state) {
        return std::pair{state.presence_status, effective_presence(state, running)};
    });
    presence_log().info({{"base", chosen}, {"effective", line.status}, {"game", line.game_id.value_or("none")}},
                        "Effective presence: offline, then invisible, then in game, then the chosen status");

    if (context.realtime) {
        context.realtime->with([&](std::optional<core::RealtimeConnectionPtr>& slot) {
            if (!slot || !*slot) return;
            if (line.status == "offline") {
                (void)(*slot)->queue_disconnect();
            } else {
                (*slot)->queue_reconnect();
                (*slot)->set_presence(line);
            }
        });
    }

    const bool hosting = bridge.is_hosting_game();
    base::post_to_ui([view = std::move(view), effective = line.status, chosen, hosting] {
        view->show_presence(qtext(effective), qtext(chosen), hosting);
    });
    if (!social) return;
    base::post_to_ui([social = std::move(social), effective = line.status, chosen, hosting] {
        if (social::FriendsWindowView* friends = social->friends_window())
            friends->set_own_presence(qtext(effective), qtext(chosen), hosting);
    });
}

PresenceController::PresenceController(const handlers::HandlerContext& context, std::shared_ptr<PresenceView> view,
                                       std::shared_ptr<ui::Toasts> toasts,
                                       std::shared_ptr<const handlers::BridgeServices> bridge,
                                       std::shared_ptr<const social::SocialServices> social)
    : m_context(context),
      m_view(std::move(view)),
      m_toasts(std::move(toasts)),
      m_bridge(std::move(bridge)),
      m_social(std::move(social)) {}

void PresenceController::choose(const QString& chosen) {
    const std::string key = chosen.toStdString();
    presence_log().info("User requested status change to: {}", key);
    const bool offline = key == "offline";
    m_context.app_state->with([&](core::AppState& state) {
        state.config.offline_mode = offline;
        state.presence_status = key;
        if (key == "online" || key == "away" || key == "invisible") state.config.persona_status = key;
        (void)core::config::save_config(state.config);
    });
    sync_effective_presence(m_context, *m_bridge, m_view, m_social);

    if (offline) {
        m_toasts->show(ui::Toast{.kind = "system",
                                 .icon = "X",
                                 .title = "MODO OFFLINE",
                                 .message = "Você entrou no Modo Offline.",
                                 .detail = "Jogos instalados continuam jogáveis. Presença e chat desconectados."});
    } else {
        m_toasts->show(ui::Toast{.kind = "system",
                                 .icon = "✓",
                                 .title = "STATUS ATUALIZADO",
                                 .message = "Status alterado para " + key,
                                 .detail = "Sincronizado com os servidores e lista de amigos."});
    }
}

std::function<void(const handlers::HandlerContext&)> make_presence_sync(
    const std::shared_ptr<const handlers::BridgeServices>& bridge, std::shared_ptr<PresenceView> view,
    const std::shared_ptr<const social::SocialServices>& social) {
    return [bridge = std::weak_ptr<const handlers::BridgeServices>(bridge), view = std::move(view),
            social = std::weak_ptr<const social::SocialServices>(social)](const handlers::HandlerContext& context) {
        if (auto held = bridge.lock()) sync_effective_presence(context, *held, view, social.lock());
    };
}

}  // namespace halvenport::social
