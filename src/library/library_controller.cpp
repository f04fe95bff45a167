#include "library/library_controller.hpp"

#include "library/library_controller_parts.hpp"

#include "api/game_catalog.hpp"
#include "api/requests.hpp"
#include "app/startup.hpp"
#include "base/format.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/content/activity.hpp"
#include "core/content/content_source.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/installer.hpp"
#include "core/content/library.hpp"
#include "core/content/manifest.hpp"
#include "core/content/safe_paths.hpp"
#include "core/content/signature.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/config.hpp"
#include "core/state/secrets.hpp"
#include "library/downloads_state.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "library/session_card.hpp"
#include "library/storage_controller.hpp"
#include "ui/bind.hpp"
#include "ui/images.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"
#include "ui/web_links.hpp"

#include <QThread>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace halvenport::library {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using halvenport::app::Session;
using halvenport::app::SessionSource;
using namespace detail;

LibraryController::LibraryController(LibraryState& library, DownloadsState& downloads, LibraryLinks links)
    : m_library(&library), m_downloads(&downloads), m_links(std::move(links)) {
    m_activity =
        m_links.content_activity ? m_links.content_activity : std::make_shared<core::content::ContentActivity>();
    if (!m_links.games) m_links.games = std::make_shared<app::game_session::GameActivity>();
    if (m_links.launch_game) {
        m_selected = *m_links.launch_game;
        m_chosen = m_selected;
    }
    if (m_links.store_games != nullptr)
        m_art = std::make_unique<LibraryArt>(library, *m_links.store_games, m_links.images);
}

LibraryController::~LibraryController() = default;

bool LibraryController::alive() const {
    return !m_library.isNull() && !m_downloads.isNull();
}

bool LibraryController::content_busy() const {
    if (m_download && !m_download->paused) return true;
    const std::string selected = selected_id();
    const auto found = m_cards.find(selected);
    if (found == m_cards.end()) return false;
    return found->second.state == InstallState::Checking || found->second.state == InstallState::Downloading;
}

void LibraryController::write_card(const CardView& view) {
    write_card_to(*m_library, view);
}

// Writes the stored card of the selected game over what the list builder wrote, so a rebuilt list does
// not hide a download or a check under way.
void LibraryController::reapply_selected_card(const std::string& selected) {
    // The progress bar belongs to the download's own card.
    m_downloads->set_show_download_progress(m_download && m_download->game_id == selected &&
                                            m_downloads->download_pending());
    write_download_lines();
    const auto found = m_cards.find(selected);
    if (found == m_cards.end()) return;
    // The list builder knows only an installed game's version; the one the last check accepted stays.
    if (const auto& prepared = found->second.prepared)
        m_library->set_selected_game_version(qtext(prepared->accepted.manifest.version));
    if (!found->second.view) return;
    if (found->second.state == InstallState::Idle) return;
    write_card(*found->second.view);
}

// After the catalogue changed: the list, the achievements, and the card when nothing is known of it yet.
// A game that launches or runs keeps its session's card and is looked at once it has ended, so that
// what the catalogue now offers for it shows then.
void LibraryController::refresh_views() {
    const std::string selected = rebuild_model();
    refresh_achievements();
    if (selected.empty()) return;
    GameCard& entry = card_of(selected);
    if (m_links.games->launched_or_running(selected)) {
        entry.look_again = true;
        return;
    }
    if (entry.state == InstallState::Idle || entry.state == InstallState::Failed || entry.unreached)
        update_game_card(false);
}

bool LibraryController::session_shown(const std::string& game_id) const {
    return m_links.session_card && m_links.session_card->in_session(game_id);
}

// The session's last status is the game's card now: a list rebuilt later (a settings save, another
// account's sign-in) shows it, not what the card said before the game started. What was held back while
// the game launched or ran is looked at now: a newer version is offered then.
void LibraryController::session_ended(const std::string& game_id, const app::game_session::LaunchStatus& last) {
    if (!alive()) return;
    GameCard& entry = card_of(game_id);
    CardView view = entry.view.value_or(CardView{});
    view.status = qtext(last.title);
    view.detail = qtext(last.detail);
    if (last.action) {
        view.action = QStringLiteral("play");
        view.label = qtext(last.action->label);
        view.enabled = last.action->enabled;
    }
    entry.view = std::move(view);
    if (!std::exchange(entry.look_again, false)) return;
    // Another selected game keeps its card; this one is looked at when it is selected again.
    if (selected_id() == game_id) update_game_card(false);
}

GameCard& LibraryController::card_of(const std::string& id) {
    return m_cards[id];
}

bool LibraryController::is_download_game(const std::string& id) const {
    return m_download && m_download->game_id == id && !m_download->paused;
}

std::string LibraryController::rebuild_model() {
    build_model();
    return m_selected;
}

// Records a game's card and shows it when the game is the selected one, unless its session's card is
// shown: then the game is looked at again once the session has ended.
void LibraryController::show(const std::string& game_id, InstallState state, const CardView& view) {
    GameCard& entry = card_of(game_id);
    entry.state = state;
    entry.view = view;
    write_download_lines();
    if (!alive() || selected_id() != game_id) return;
    if (session_shown(game_id)) {
        entry.look_again = true;
        return;
    }
    write_card(view);
}

// ---------------------------------------------------------------------------------------------------
// The list and the selected game

std::string build_library_list(LibraryState& library, DownloadsState& downloads,
                               const core::state::config::LauncherConfig& config,
                               const std::vector<api::GameEntry>& catalogue,
                               const app::game_session::GameActivity& game_activity, std::string_view wanted) {
    const auto owned = owned_game_ids(config);
    std::vector<const api::GameEntry*> games;
    for (const auto& game : catalogue) {
        if (std::ranges::find(owned, game.id) != owned.end()) games.push_back(&game);
    }

    std::string selected = wanted.empty() ? config.selected_game_id : std::string(wanted);
    if (std::ranges::none_of(games, [&](const api::GameEntry* g) { return g->id == selected; }))
        selected = games.empty() ? std::string() : games.front()->id;

    QList<library::LibraryGameItem> rows;
    const api::GameEntry* current = nullptr;
    bool current_installed = false;
    for (const api::GameEntry* game : games) {
        library::LibraryGameItem row;
        row.id = QString::fromStdString(game->id);
        row.title = QString::fromStdString(game->name);
        const bool installed = core::content::is_plain_game_id(game->id) &&
                               directory_has_entries(core::content::game_install_dir(config, game->id));
        // What is installed here plays here, whatever a catalogue says of it.
        row.available = has_linux(*game) || installed;
        row.installed = installed;
        row.status = library_row_status(row.available, installed, game_activity.launched_or_running(game->id));
        row.selected = game->id == selected;
        if (row.selected) {
            current = game;
            current_installed = installed;
        }
        rows.append(std::move(row));
    }
    library.library_games().set_rows(std::move(rows));
    library.set_library_has_games(!games.empty());
    library.set_library_count(static_cast<int>(games.size()));
    library.set_selected_game_id(QString::fromStdString(selected));
    library.set_selected_game_running(game_activity.launched_or_running(selected));
    if (!downloads.download_pending()) downloads.set_show_download_progress(false);

    if (current == nullptr) {
        library.set_selected_game_title({});
        library.set_selected_game_description({});
        library.set_selected_game_version({});
        library.set_selected_game_last_played(QStringLiteral("Nunca jogado"));
        library.set_selected_game_installed(false);
        library.set_library_folder_label({});
        write_card_to(library, card("Nenhum jogo na biblioteca",
                                    "Adquira jogos na Loja Orvek para adicioná-los à sua biblioteca.", "primary",
                                    "EXPLORAR LOJA"));
        return selected;
    }

    library.set_selected_game_title(QString::fromStdString(current->name));
    library.set_selected_game_description(QString::fromStdString(current->description));
    library.set_selected_game_last_played(QString::fromStdString(
        base::format_playtime(core::state::config::signed_in_settings(config).playtime_seconds, current->id)));
    library.set_selected_game_supports_linux(has_linux(*current));
    library.set_selected_game_supports_macos(current->platforms.contains("macos"));
    library.set_selected_game_supports_windows(current->platforms.contains("windows"));
    library.set_selected_game_version_available(has_linux(*current));
    library.set_selected_game_installed(current_installed);
    library.set_library_folder_label(QString::fromStdString(core::content::library_folder_label(config, current->id)));
    std::optional<core::content::InstalledMarker> marker;
    if (current_installed)
        marker = core::content::read_installed_marker(core::content::game_install_dir(config, current->id));
    library.set_selected_game_version(marker ? QString::fromStdString(marker->version) : QString());

    if (current_installed)
        write_card_to(library, card("Pronto para jogar", "", "play", "JOGAR"));
    else if (!has_linux(*current))
        write_card_to(library, card(core::content::kVersionUnavailableText, "", "secondary", "INSTALAR", false));
    else
        write_card_to(library, card("Jogo não instalado", "", "download", "INSTALAR"));
    return selected;
}

void LibraryController::build_model() {
    if (!alive()) return;
    const core::state::config::LauncherConfig config = m_links.config->copy();
    const std::vector<api::GameEntry> catalogue = library_games(config);
    drop_unowned_queued(config);
    // The chosen game, else the saved one: either may be listed only once the catalogue's refresh is in
    // (the built-in one knows two games), and the first listed game only stands in for it meanwhile.
    const std::string wanted = m_chosen ? *m_chosen : app::initial_selected_game_id(std::nullopt, config, catalogue);
    m_selected = build_library_list(*m_library, *m_downloads, config, catalogue, *m_links.games, wanted);
    reapply_selected_card(m_selected);
    look_for_partial_downloads();
    // A game that launches or runs shows its session's card over what the list knows of it.
    if (m_links.session_card) m_links.session_card->show_session(m_selected);
    // Last, so the art follows the rows and the selection just written.
    if (m_art) m_art->apply();
    // A launch request that waited for its game acts now that the list holds it.
    if (m_run_when_listed == m_selected)
        post(weak_from_this(), [selected = m_selected](LibraryController& self) {
            if (self.m_run_when_listed == selected) self.run_requested_game(selected);
        });
    // A selected game never looked at (the first list after a sign-in) shows neither its version nor
    // its download size from the list alone: it is checked once the list is written.
    const std::string selected = m_selected;
    if (selected.empty() || card_of(selected).state != InstallState::Idle || is_download_game(selected)) return;
    post(weak_from_this(), [selected](LibraryController& self) {
        if (self.selected_id() != selected || self.card_of(selected).state != InstallState::Idle) return;
        if (!self.is_download_game(selected)) self.update_game_card(false);
    });
}

void LibraryController::select_game(const QString& id_text) {
    const std::string id = id_text.toStdString();
    m_chosen = id;
    m_run_when_listed.reset();
    // Written by the file's writer: a busy disk never holds the click. The game shown may not be the saved
    // one (that one was not listed), so a click on it is saved too.
    m_links.settings.change(
        [&](core::state::config::LauncherConfig& config) { return std::exchange(config.selected_game_id, id) != id; });
    if (std::exchange(m_selected, id) == id) return;
    if (!alive()) return;
    const std::string selected = rebuild_model();
    refresh_achievements();
    // A running download keeps its card; every other game is looked at again.
    if (is_download_game(selected)) return;
    update_game_card(false);
}

void LibraryController::select_bought_game(const QString& notice) {
    if (!alive()) return;
    const QString id = game_named_first(notice, m_library->library_games().rows());
    if (!id.isEmpty()) select_game(id);
}

void LibraryController::keep_owned_game_selected(const std::vector<std::string>& owned) {
    // Until a game is chosen the saved one is the selection, whatever stands in for it while unlisted.
    const std::string current =
        m_chosen ? *m_chosen : m_links.settings.read([](const core::state::config::LauncherConfig& config) {
            return config.selected_game_id;
        });
    const bool kept = std::ranges::find(owned, current) != owned.end();
    if (owned.empty() || (kept && !m_chosen)) return;
    if (!kept) {
        m_selected = owned.front();
        if (m_chosen) m_chosen = m_selected;
    }
    // A chosen game (a launch request made while signed out) is saved once the account owns it.
    const std::string saved = m_chosen.value_or(m_selected);
    m_links.settings.change([&](core::state::config::LauncherConfig& config) {
        return std::exchange(config.selected_game_id, saved) != saved;
    });
}

void LibraryController::select_for_download(const std::string& game_id) {
    m_chosen = game_id;
    if (std::exchange(m_selected, game_id) == game_id) return;
    if (!alive()) return;
    const std::string selected = rebuild_model();
    refresh_achievements();
    if (!is_download_game(selected)) update_game_card(false);
}

void LibraryController::run_requested_game(const std::string& game_id) {
    m_run_when_listed.reset();
    if (!alive() || m_chosen != game_id) return;
    // The game may be chosen but not listed yet (the catalogue's refresh is not in): what stands in for
    // it must not act.
    const auto& rows = m_library->library_games().rows();
    if (m_selected != game_id || std::ranges::find(rows, qtext(game_id), &LibraryGameItem::id) == rows.end()) {
        m_run_when_listed = game_id;
        return;
    }
    run_game_action();
}

void LibraryController::files_moved(const std::string& game_id) {
    if (!alive()) return;
    GameCard& entry = card_of(game_id);
    entry.prepared = nullptr;
    entry.state = InstallState::Idle;
    entry.view.reset();
    const std::string selected = rebuild_model();
    if (selected == game_id && !is_download_game(game_id)) update_game_card(false);
}

void LibraryController::branch_changed(const std::string& game_id) {
    if (!alive() || selected_id() != game_id || is_download_game(game_id)) return;
    card_of(game_id).prepared = nullptr;
    update_game_card(false);
}

// ---------------------------------------------------------------------------------------------------
// Actions

void LibraryController::run_game_action() {
    if (!alive()) return;
    const std::string game_id = selected_id();
    if (game_id.empty()) {
        if (m_library->selected_game_action() == QStringLiteral("primary")) m_links.host->open_store();
        return;
    }
    if (is_download_game(game_id)) {
        pause_running();
        return;
    }
    GameCard& entry = card_of(game_id);
    switch (entry.state) {
        case InstallState::Idle:
        case InstallState::Checking:
            if (play_without_waiting(game_id)) break;
            // Kept and carried out when the preparation ends (a launch from a desktop entry, an early click).
            keep_press(game_id);
            if (entry.state == InstallState::Idle) update_game_card(false);
            break;
        case InstallState::ReadyToInstall:
            if (install_folder_moved(entry)) {
                // The setup wizard or the settings chose another library folder since the card was
                // checked: it is checked again against that folder, and the install goes there.
                entry.prepared = nullptr;
                keep_press(game_id);
                update_game_card(false);
                break;
            }
            start_game_download();
            break;
        case InstallState::Paused:
            start_game_download();
            break;
        case InstallState::ReadyToPlay:
            play(game_id);
            break;
        case InstallState::Failed:
            update_game_card(false);
            break;
        case InstallState::Downloading:
            break;
    }
}

void LibraryController::play(const std::string& game_id) {
    if (!alive()) return;
    app::GameSessionRequest request;
    const std::optional<api::GameEntry> game = find_game(game_id);
    const bool ready = m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        const fs::path dir = core::content::game_install_dir(config, game_id);
        request.game_id = game_id;
        request.game_name = game ? game->name : game_id;
        request.app_id = game ? game->app_id : std::nullopt;
        request.install_dir = dir.string();
        if (const auto& prepared = card_of(game_id).prepared) {
            request.exec = prepared->accepted.manifest.exec_linux;
        } else if (auto marker = core::content::read_installed_marker(dir); marker && marker->exec_linux) {
            request.exec = *marker->exec_linux;
        }
        return !request.exec.empty() && core::content::is_safe_relative_path(request.exec);
    });
    if (!ready) {
        library_controller_log().warn({{"game_id", game_id}}, "Cannot launch game: no valid executable is known");
        return;
    }
    // The game is the clicking account's: started with its name and saves, or not at all.
    request.session = m_links.sessions->current();
    request.server_out_of_reach = server_out_of_reach();
    request.rich_presence = "Jogando " + request.game_name;
    request.status_title = "Jogo em execução";
    request.status_detail = "Divirta-se!";
    m_links.host->launch_game(request);
}

void LibraryController::keep_press(const std::string& game_id) {
    const auto session = m_links.sessions->current();
    GameCard& entry = card_of(game_id);
    entry.press.reset();
    if (!session || !session->scope().live()) return;
    entry.press = GameCard::KeptPress{
        .scope = session->scope_handle(),
        .dropped = session->scope().on_end_while_held([owner = weak_from_this(), game_id] {
            const auto self = owner.lock();
            if (!self) return;
            const auto card = self->m_cards.find(game_id);
            if (card == self->m_cards.end() || !std::exchange(card->second.press, std::nullopt)) return;
            library_controller_log().info({{"game_id", game_id}}, "Deferred game action dropped: its session ended");
        })};
}

bool LibraryController::install_folder_moved(const GameCard& entry) const {
    if (!entry.prepared) return false;
    return m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        return install_folder(config, entry.prepared->game_id) != entry.prepared->layout.library_folder();
    });
}

void LibraryController::start_game_download() {
    const std::string game_id = selected_id();
    GameCard& entry = card_of(game_id);
    if (!entry.prepared) return;            // nothing prepared: nothing to start
    if (is_download_game(game_id)) return;  // already under way
    begin_download(game_id, entry.prepared, m_links.sessions->current());
}

bool LibraryController::refused_while_running(const std::string& game_id, std::string_view step) {
    if (!m_links.games->launched_or_running(game_id)) return false;
    library_controller_log().info({{"game_id", game_id}}, "{} not started: the game is starting or running", step);
    if (m_links.toasts)
        m_links.toasts->show(ui::Toast{"warning",
                                       "!",
                                       std::string(core::content::kGameRunningTitle),
                                       std::string(core::content::kCloseGameToContinueText),
                                       "",
                                       {},
                                       {}});
    return true;
}

void LibraryController::check_game_files() {
    const std::string game_id = selected_id();
    if (game_id.empty()) return;
    if (is_download_game(game_id)) return;
    if (refused_while_running(game_id, "File check")) return;
    // Chosen from a menu over another page, the check is shown where its texts are: the library page.
    m_links.host->show_page(kLibraryPage);
    update_game_card(true);
}

void LibraryController::uninstall_game() {
    if (!alive()) return;
    const std::string game_id = selected_id();
    if (!core::content::is_plain_game_id(game_id)) return;
    if (is_download_game(game_id)) {
        // The run writes into the game's folders: it is paused or cancelled first, by the user, who is told so.
        library_controller_log().info({{"game_id", game_id}}, "Uninstall not started: the game is downloading");
        if (m_links.toasts)
            m_links.toasts->show(ui::Toast{"warning",
                                           "!",
                                           "Download em andamento",
                                           "Pause ou cancele o download para desinstalar o jogo.",
                                           "",
                                           {},
                                           {}});
        return;
    }
    if (m_activity->is_busy(game_id)) return;
    if (m_links.games->launched_or_running(game_id)) return;
    // The game's own download, paused, interrupted or waiting in the queue, goes with it, staging and all:
    // nothing the user removed comes back by itself.
    if (m_download && m_download->game_id == game_id) {
        library_controller_log().info({{"game_id", game_id}}, "Cancelling the paused download of an uninstalled game");
        drop_download(*std::exchange(m_download, std::nullopt));
        write_cancelled_download();
        start_next_queued();
    }
    if (auto queued = take_queued(game_id)) {
        library_controller_log().info({{"game_id", game_id}}, "Cancelling queued download of an uninstalled game");
        drop_download(std::move(*queued));
    }
    core::state::config::LauncherConfig config = m_links.config->copy();
    // The engine's move record keeps downloads, verifications, moves and launches of the game away
    // while its files go.
    auto ticket = m_activity->begin_move(game_id);
    if (!ticket) {
        library_controller_log().info({{"game_id", game_id}}, "Uninstall not started: {}", ticket.error());
        return;
    }
    // Deleting a large tree takes time: it runs on the blocking pool and the result comes back here.
    // The record ends before the engine that holds it goes, however the result is dropped.
    struct Held {
        std::shared_ptr<core::content::ContentActivity> activity;
        core::content::ContentActivity::Ticket ticket;
    };
    auto held = std::make_shared<Held>(Held{m_activity, std::move(*ticket)});
    m_links.runtime->spawn_blocking([owner = weak_from_this(), config = std::move(config), game_id, held] {
        auto removed = core::content::uninstall_game_files(config, game_id);
        post(owner, [game_id, held, removed = std::move(removed)](LibraryController& self) {
            held->ticket.release();
            self.uninstall_finished(game_id, removed);
        });
    });
}

void LibraryController::uninstall_finished(const std::string& game_id,
                                           const std::expected<void, std::string>& removed) {
    if (!alive()) return;
    if (!removed) {
        library_controller_log().warn({{"game_id", game_id}}, "Uninstall failed: {}", removed.error());
        show(game_id, InstallState::Failed, card(removed.error(), "", "download", "TENTAR NOVAMENTE"));
        return;
    }
    library_controller_log().info({{"game_id", game_id}}, "Game uninstalled");
    forget_completed(game_id);
    GameCard& entry = card_of(game_id);
    entry.prepared = nullptr;
    entry.damaged.clear();
    entry.state = InstallState::Idle;
    entry.view.reset();
    // Another game selected meanwhile keeps its own card.
    if (rebuild_model() != game_id) return;
    m_library->set_status_text(QStringLiteral("Jogo desinstalado com sucesso."));
    m_library->set_status_detail_text({});
    update_game_card(false);
    // The check that follows keeps the uninstall's words on the card until it has an answer.
    m_library->set_status_text(QStringLiteral("Jogo desinstalado com sucesso."));
    m_library->set_status_detail_text({});
}

void LibraryController::open_game_folder() {
    const std::string game_id = selected_id();
    if (!core::content::is_plain_game_id(game_id)) return;
    const fs::path dir = m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        return core::content::game_install_dir(config, game_id);
    });
    std::error_code ec;
    ui::open_on_desktop(m_links.runtime, m_links.toasts, {ui::DesktopItem::folder, fs::absolute(dir, ec).string()});
}

void LibraryController::start_launcher_update() {
    if (!alive()) return;
    const bool pending =
        m_links.pending_update && m_links.pending_update->with([](const auto& update) { return update.has_value(); });
    if (pending) {
        m_links.host->update_launcher_now();
        return;
    }
    refresh_catalog();
    m_links.host->check_for_launcher_update();
}

void LibraryController::apply_launcher_update() {
    if (alive()) m_links.host->update_launcher_now();
}

GameSettingsController& LibraryController::properties() {
    if (!m_properties) {
        GameSettingsMainWindowLinks host = m_links.properties;
        host.branch_changed = [weak = weak_from_this()](const std::string& game_id) {
            if (auto self = weak.lock()) self->branch_changed(game_id);
        };
        GameSettingsLinks links{.runtime = m_links.runtime,
                                .games = m_links.games,
                                .catalogue = m_links.catalogue,
                                .config = m_links.config,
                                .settings = m_links.settings,
                                .sessions = m_links.sessions,
                                .content_client = m_links.clients.content,
                                .content_activity = m_activity};
        m_properties =
            std::make_unique<GameSettingsController>(*m_library, std::move(host), std::move(links), *m_links.vault);
    }
    return *m_properties;
}

void LibraryController::open_game_properties(const QString& id) {
    if (alive()) properties().open(id.toStdString());
}

void LibraryController::open_downloads_page() {
    if (!alive()) return;
    log_downloads().info("Navigating to Downloads & Updates page");
    m_links.host->show_page(kDownloadsPage);
}

void LibraryController::start_queued_download(const QString& game_id) {
    if (!alive()) return;
    const std::string id = game_id.toStdString();
    // The rows are the signed-in account's: another account's downloads are not its to start.
    if (std::ranges::none_of(m_queue, [&](const QueuedDownload& q) {
            return q.download.game_id == id && for_current_account(q.download);
        }))
        return;
    log_downloads().info("Start game download from queue: {}", id);
    select_for_download(game_id.toStdString());
    m_links.host->show_page(kLibraryPage);
    start_game_download();
}

void LibraryController::refresh_folder_rows() {
    if (m_storage) m_storage->refresh_folder_rows(m_links.config->copy());
}

void LibraryController::change_folders(const std::function<bool(core::state::config::LauncherConfig&)>& edit,
                                       core::state::SaveDone done) {
    m_links.settings.change(edit, std::move(done));
}

void LibraryController::connect() {
    const auto self = shared_from_this();
    // A refresh replaces the list on a worker thread; the views follow on the UI thread.
    m_catalogue_changes = m_links.catalogue->on_change(
        [owner = weak_from_this()] { post(owner, [](LibraryController& held) { held.refresh_views(); }); });
    m_library->on_run_game_action().set_handler(ui::bind(self, &LibraryController::run_game_action));
    m_library->on_select_game().set_handler(ui::bind(self, &LibraryController::select_game));
    m_library->on_select_bought_game().set_handler(ui::bind(self, &LibraryController::select_bought_game));
    m_library->on_check_game_files().set_handler(ui::bind(self, &LibraryController::check_game_files));
    m_library->on_uninstall_game().set_handler(ui::bind(self, &LibraryController::uninstall_game));
    m_library->on_open_game_folder().set_handler(ui::bind(self, &LibraryController::open_game_folder));
    m_library->on_open_game_properties().set_handler(ui::bind(self, &LibraryController::open_game_properties));
    m_downloads->on_pause_resume_download().set_handler(ui::bind(self, &LibraryController::toggle_pause));
    m_downloads->on_cancel_download().set_handler(ui::bind(self, &LibraryController::cancel_download));
    m_downloads->on_cancel_game_download().set_handler(ui::bind(self, &LibraryController::cancel_game_download));
    m_downloads->on_open_downloads_page().set_handler(ui::bind(self, &LibraryController::open_downloads_page));
    m_downloads->on_start_queued_download().set_handler(ui::bind(self, &LibraryController::start_queued_download));
    if (m_links.session_card)
        m_links.session_card->on_session_ended(
            [owner = weak_from_this()](const std::string& game_id, const app::game_session::LaunchStatus& last) {
                if (auto held = owner.lock()) held->session_ended(game_id, last);
            });
    m_storage = std::make_shared<StorageController>(*m_library,
                                                    StorageLinks{.runtime = m_links.runtime,
                                                                 .games = m_links.games,
                                                                 .catalogue = m_links.catalogue,
                                                                 .settings = m_links.settings,
                                                                 .content_activity = m_activity,
                                                                 .toasts = m_links.toasts,
                                                                 .sessions = m_links.sessions},
                                                    self);
    m_storage->connect();
    m_shown_account = account_id();
    m_session_change = app::on_session_change(m_links.sessions, weak_from_this(),
                                              [](LibraryController& held, const auto&) { held.account_changed(); });
}

}  // namespace halvenport::library
