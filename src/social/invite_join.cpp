#include "social/invite_join.hpp"

#include "app/net_bridge/bridge.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/content/library.hpp"
#include "core/content/manifest.hpp"

namespace halvenport::social::invite_join {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto invite_join_log = base::module_logger<"halvenport::handlers::window">;

constexpr std::string_view kP2pPrefix = "p2p:";

// Connects to the friend through the bridge, then starts the game towards the local address.
// Selects a joined game on the library page it was accepted on, while that page exists.
std::function<void(const std::string&)> selecting_on(const std::shared_ptr<library::LibraryJoinServices>& library) {
    return [library](const std::string& game_id) { library->select_game(game_id); };
}

boost::asio::awaitable<void> run_invite_join_task(JoinLinks services,
                                                  std::function<void(const std::string&)> select_game, std::string peer,
                                                  std::string game_id, std::string from_username,
                                                  std::shared_ptr<const app::Session> accepted_by) {
    auto address = co_await services.bridge->connect_friend_game(peer, game_id);
    if (!address) {
        invite_join_log().error("Falha ao conectar via P2P a partir do convite: {}", address.error());
        base::post_to_ui([toasts = services.toasts, from_username, error = address.error()] {
            toasts->show(ui::Toast{.kind = "error",
                                   .icon = "❌",
                                   .title = "ERRO AO CONECTAR",
                                   .message = "Não foi possível entrar no mundo de " + from_username + ": " + error,
                                   .detail = "Verifique se o anfitrião ainda está com o mundo aberto."});
        });
        co_return;
    }
    services.game_session.join_friend_game(std::move(select_game), game_id, app::net_bridge::endpoint_text(*address),
                                           from_username, std::move(accepted_by));
}

}  // namespace

std::optional<std::string> p2p_peer(std::string_view connect_string, std::string_view from_user_id) {
    if (connect_string == "p2p") return std::string(from_user_id);
    if (!connect_string.starts_with(kP2pPrefix)) return std::nullopt;
    while (connect_string.starts_with(kP2pPrefix)) connect_string.remove_prefix(kP2pPrefix.size());
    return std::string(connect_string);
}

void join_game_session(const std::shared_ptr<library::LibraryJoinServices>& library, const SocialLinks& links,
                       const JoinLinks& services, const app::PendingGameInvite& invite) {
    const auto dir = links.config->read([&](const core::state::config::LauncherConfig& config) {
        return core::content::game_install_dir(config, invite.game_id);
    });
    if (!core::content::read_installed_marker(dir)) {
        // What the user is offered next acts on the invited game, never on the game the page had selected.
        if (library->show_listed_game(invite.game_id)) {
            library->show_status(QStringLiteral("Jogo não instalado"),
                                 QString::fromStdString("Instale " + invite.game_name + " para aceitar o convite"));
        } else if (services.open_store_page) {
            services.open_store_page(invite.game_id);
        }
        return;
    }
    auto peer = p2p_peer(invite.connect_string, invite.from_user_id);
    if (!peer) {
        services.game_session.join_friend_game(selecting_on(library), invite.game_id, invite.connect_string,
                                               invite.from_username, links.sessions->current());
        return;
    }
    // Only the inviting friend's own world is joined: anyone else's id would send the user into a
    // stranger's session.
    if (*peer != invite.from_user_id) {
        invite_join_log().warn({{"from_user_id", invite.from_user_id}, {"peer", *peer}},
                               "Invitation not followed: it names another user's world");
        return;
    }
    // The invitation was accepted by the session signed in now; the game launches for it or not at all.
    links.runtime->spawn(run_invite_join_task(services, selecting_on(library), std::move(*peer), invite.game_id,
                                              invite.from_username, links.sessions->current()));
}

std::shared_ptr<JoinTarget> install_invite_join_services(app::GameServices& game,
                                                         const std::shared_ptr<ui::Toasts>& toasts,
                                                         const std::shared_ptr<const app::BridgeServices>& bridge) {
    auto target = std::make_shared<JoinTarget>();
    game.join_game_session = [toasts, target, bridge = app::weakly(bridge)](const app::PendingGameInvite& invite) {
        if (auto library = target->library.lock())
            join_game_session(library, target->links,
                              {toasts, bridge.lock(), target->game_session, target->open_store_page}, invite);
    };
    return target;
}

}  // namespace halvenport::social::invite_join
