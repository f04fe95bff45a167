/*
 * Turns the status an account chose, its offline mode and the running game into one effective
 * presence, publishes it on the session's realtime connection and shows it in the main and friends
 * windows. A choice is first kept in memory and in the settings, then sync() reads both back, so
 * publishing and showing have a single path. When the link is not up, the toast that answers a
 * choice waits in m_unconfirmed until link_changed() settles it. Syncs may run on any thread, so
 * m_chosen is locked, while m_unconfirmed belongs to the UI thread.
 */
#include "social/presence_controller.hpp"

#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/realtime/presence.hpp"
#include "core/state/account_settings.hpp"
#include "social/interface/social_services.hpp"
#include "ui/qt_text.hpp"

namespace halvenport::social {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto presence_log = base::module_logger<"halvenport::handlers::window">;

using ui::qtext;

namespace config = core::state::config;

// The status an account comes with: what its saved settings say.
std::string saved_status(const config::AccountSettings& settings) {
    // Offline mode wins over the persona: with the flag set and "away" saved, the account starts
    // as "offline", and "away" stays in the settings.
    return settings.offline_mode ? std::string("offline") : settings.persona_status;
}

}  // namespace

core::realtime::ws::SetPresence effective_presence(const std::string& chosen, bool offline,
                                                   const std::optional<app::game_session::RunningGame>& running) {
    std::optional<core::realtime::PresenceGame> game;
    if (running) {
        // The app id is converted to the signed 32-bit type the presence carries; a game without
        // one leaves the field empty rather than sending a number.
        game = core::realtime::PresenceGame{
            .id = running->game_id,
            .name = running->game_name,
            .rich_presence = running->rich_presence,
            .app_id = running->app_id ? std::optional<std::int32_t>(static_cast<std::int32_t>(*running->app_id))
                                      : std::nullopt};
    }
    return core::realtime::presence_line(chosen, offline, game);
}

PresenceController::PresenceController(PresenceLinks links, std::shared_ptr<PresenceWindowLinks> view,
                                       std::shared_ptr<ui::Toasts> toasts)
    : m_links(std::move(links)), m_view(std::move(view)), m_toasts(std::move(toasts)) {}

PresenceController::Choice PresenceController::current_choice() const {
    // The current session's account's own choice: another account's never carries over.
    const auto session = m_links.sessions->current();
    // Without a session the id is empty and counts as an account of its own, so the first read
    // after a sign-out replaces the last account's choice.
    const std::string user_id = session ? session->user_id() : std::string();
    const config::AccountSettings saved =
        m_links.settings.read([&](const config::LauncherConfig& c) { return config::account_settings_of(c, user_id); });
    // Compared and replaced under one lock, so syncs on two threads cannot mix one account's id
    // with another's status. The settings were read before it, so the two are not held together
    // here.
    return m_chosen.with([&](std::optional<Chosen>& chosen) {
        if (!chosen || chosen->user_id != user_id) chosen = Chosen{user_id, saved_status(saved)};
        // The status comes from memory but the offline flag from the settings each time. If "away"
        // was chosen and an echo then saved offline mode, this gives "away" with offline true, and
        // effective_presence weighs the two.
        return Choice{user_id, chosen->status, saved.offline_mode};
    });
}

std::string PresenceController::chosen() const {
    return current_choice().status;
}

void PresenceController::sync() const {
    const Choice choice = current_choice();
    const std::string& chosen = choice.status;
    const bool offline = choice.offline;
    // The running game counts only as its own account's: a game left running for another shows nobody else
    // in game.
    const auto session = m_links.sessions->current();
    auto running = m_links.running_game ? m_links.running_game() : std::nullopt;
    // Without a session the game is kept, which affects only what is shown, as nothing is
    // published then.
    if (running && session && running->user_id != session->user_id()) running.reset();
    const auto line = effective_presence(chosen, offline, running);
    presence_log().info({{"base", chosen}, {"effective", line.status}, {"game", line.game_id.value_or("none")}},
                        "Effective presence: offline, then invisible, then in game, then the chosen status");

    if (session) {
        if (const auto connection = session->realtime()) {
            // Decided by the effective status, not the chosen one: offline mode can take the link
            // down while the choice is still "away".
            if (line.status == "offline") {
                (void)connection->queue_disconnect();
            } else {
                // Queued on every sync that is not offline, because nothing here remembers whether
                // an earlier one asked for a disconnect; the line is handed over after it.
                connection->queue_reconnect();
                connection->set_presence(line);
            }
        }
    }

    // What is shown follows the connection: no presence goes out until it is up.
    const bool carried = !session || !session->realtime() || session->events().link() == core::realtime::LinkState::up;
    // Only the effective status is replaced. With "away" chosen while the link is connecting, the
    // windows get "offline" as effective and "away" as chosen, so the user's pick is not lost from
    // view.
    const std::string shown = carried ? line.status : std::string("offline");
    const bool hosting = m_links.bridge && m_links.bridge->is_hosting_game();
    base::post_to_ui([view = m_view, effective = shown, chosen, hosting] {
        view->show_presence(qtext(effective), qtext(chosen), hosting);
    });
    if (!m_links.social) return;
    base::post_to_ui([social = m_links.social, effective = shown, chosen, hosting] {
        // Looked up inside the posted job, on the UI thread, since the window may open or close
        // between the post and its run.
        if (social::FriendsWindowServices* friends = social->friends_window())
            friends->set_own_presence(qtext(effective), qtext(chosen), hosting);
    });
}

void PresenceController::choose(const QString& chosen) {
    const std::string key = chosen.toStdString();
    presence_log().info("User requested status change to: {}", key);
    const bool offline = key == "offline";
    const std::string user_id = current_choice().user_id;
    // Must come before sync(), which reads the choice back through current_choice(). It is kept
    // even when the account has no settings entry to save into.
    m_chosen.with([&](std::optional<Chosen>& last) { last = Chosen{user_id, key}; });
    m_links.settings.change([&](config::LauncherConfig& c) {
        config::AccountSettings* own = config::account_settings_for(c, user_id);
        if (own == nullptr) return false;
        own->offline_mode = offline;
        // "offline" sets only the flag above, so the saved persona survives it: after "away" and
        // then "offline", the settings hold offline mode together with "away".
        if (key == "online" || key == "away" || key == "invisible") own->persona_status = key;
        return true;
    });
    sync();

    // A new choice replaces one still waiting for the link, so only the last is answered. Going
    // offline needs no link and is told at once.
    m_unconfirmed.reset();
    if (offline) {
        m_toasts->show(ui::Toast{.kind = "system",
                                 .icon = "X",
                                 .title = "MODO OFFLINE",
                                 .message = "Você entrou no Modo Offline.",
                                 .detail = "Jogos instalados continuam jogáveis. Presença e chat desconectados."});
        return;
    }
    // Synchronised only once the connection carries it: until then nothing reached the servers.
    const auto session = m_links.sessions->current();
    if (session && session->realtime() && session->events().link() != core::realtime::LinkState::up) {
        m_unconfirmed = Unconfirmed{session, key};
        return;
    }
    confirm(key);
}

void PresenceController::confirm(const std::string& key) const {
    m_toasts->show(ui::Toast{.kind = "system",
                             .icon = "✓",
                             .title = "STATUS ATUALIZADO",
                             .message = "Status alterado para " + key,
                             .detail = "Sincronizado com os servidores e lista de amigos."});
}

void PresenceController::link_changed(core::realtime::LinkState state) {
    using core::realtime::LinkState;
    sync();
    // While connecting the outcome is still open, so the choice goes on waiting.
    if (!m_unconfirmed || state == LinkState::connecting) return;
    // Taken out before any toast, so later link changes do not answer the same choice twice.
    const Unconfirmed unconfirmed = *std::exchange(m_unconfirmed, std::nullopt);
    // If a different session has become current since the choice, it is dropped without a toast.
    if (unconfirmed.session.lock() != m_links.sessions->current()) return;
    if (state == LinkState::up) {
        confirm(unconfirmed.key);
        return;
    }
    m_toasts->show(ui::Toast{.kind = "error",
                             .icon = "!",
                             .title = "SEM CONEXÃO",
                             .message = "Não foi possível conectar ao servidor.",
                             .detail = "O Halvenport tenta de novo sozinho; jogos instalados continuam jogáveis."});
}

void PresenceController::save_offline_mode(bool offline) const {
    // The echo comes on the current session's connection: it is that account's.
    const auto session = m_links.sessions->current();
    if (!session) return;
    m_links.settings.change([&](config::LauncherConfig& c) {
        config::AccountSettings* own = config::account_settings_for(c, session->user_id());
        // A repeated echo changes nothing and returns false. Only the flag is written: the chosen
        // status and the persona stay as they are, and the next sync picks the flag up.
        if (own == nullptr || own->offline_mode == offline) return false;
        own->offline_mode = offline;
        return true;
    });
}

void serve_presence(SocialServices& social, const std::shared_ptr<PresenceController>& controller) {
    // The controller's links can hold these same services, so a strong capture here could make the
    // two keep each other alive. Once the controller is gone the calls do nothing.
    const std::weak_ptr<PresenceController> weak = controller;
    social.sync_presence = [weak] {
        if (const auto held = weak.lock()) held->sync();
    };
    social.save_offline_mode = [weak](bool offline) {
        if (const auto held = weak.lock()) held->save_offline_mode(offline);
    };
    social.presence_link_changed = [weak](core::realtime::LinkState state) {
        if (const auto held = weak.lock()) held->link_changed(state);
    };
}

}  // namespace halvenport::social
