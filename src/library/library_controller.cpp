#include "library/library_controller.hpp"

#include "api/game_catalog.hpp"
#include "api/requests.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/activity.hpp"
#include "core/config.hpp"
#include "core/content_source.hpp"
#include "core/downloader.hpp"
#include "core/installer.hpp"
#include "core/library.hpp"
#include "core/manifest.hpp"
#include "core/safe_paths.hpp"
#include "core/secrets.hpp"
#include "core/signature.hpp"
#include "library/downloads_state.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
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

namespace halvenport::library {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using core::SharedAppState;
using halvenport::Session;
using halvenport::SessionSource;
using handlers::GameSessionRequest;

namespace {

constexpr auto library_controller_log = base::module_logger<"halvenport::handlers::library">;

constexpr auto achievements_log = base::module_logger<"halvenport::handlers::achievements">;

constexpr auto log_downloads = base::module_logger<"halvenport::handlers::downloads">;

constexpr int kLibraryPage = 1;
constexpr int kDownloadsPage = 4;

using ui::qtext;

const QString kZeroRate = QStringLiteral("0 B/s");

CardView card(std::string_view status, std::string_view detail, std::string_view action, std::string_view label,
              bool enabled = true) {
    return {qtext(status), qtext(detail), qtext(action), qtext(label), enabled};
}

void write_card_to(LibraryState& library, const CardView& view) {
    library.set_status_text(view.status);
    library.set_status_detail_text(view.detail);
    library.set_selected_game_action(view.action);
    library.set_selected_game_action_label(view.label);
    library.set_selected_game_action_enabled(view.enabled);
}

const CardView& paused_card() {
    static const CardView view =
        card("Download pausado", "Pausado pelo usuário. Clique em RETOMAR para continuar.", "download", "RETOMAR");
    return view;
}

bool directory_has_entries(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    return fs::directory_iterator(dir, ec) != fs::directory_iterator();
}

// Where the game's files go: its library folder when something is installed, else the default one.
fs::path install_folder(const core::config::LauncherConfig& config, const std::string& game_id) {
    return directory_has_entries(core::game_install_dir(config, game_id)) ? core::game_library_folder(config, game_id)
                                                                          : core::default_library_path(config);
}

std::vector<std::string> owned_game_ids(const core::AppState& state) {
    if (state.config.auth_user && state.config.auth_user->owned_game_ids)
        return *state.config.auth_user->owned_game_ids;
    return {};
}

bool has_linux(const api::GameEntry& game) {
    return game.platforms.contains("linux");
}

}  // namespace

LibraryController::LibraryController(LibraryState& library, DownloadsState& downloads, LibraryLinks links)
    : m_library(&library), m_downloads(&downloads), m_links(std::move(links)) {
    m_activity = m_links.content_activity ? m_links.content_activity : std::make_shared<core::ContentActivity>();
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
void LibraryController::refresh_views() {
    const std::string selected = rebuild_model();
    refresh_achievements();
    if (selected.empty()) return;
    const InstallState state = card_of(selected).state;
    if (state == InstallState::Idle || state == InstallState::Failed) update_game_card(false);
}

std::string LibraryController::selected_id() const {
    return m_links.app_state->with([](core::AppState& state) { return state.selected_game_id; });
}

GameCard& LibraryController::card_of(const std::string& id) {
    return m_cards[id];
}

bool LibraryController::is_download_game(const std::string& id) const {
    return m_download && m_download->game_id == id && !m_download->paused;
}

std::string LibraryController::rebuild_model() {
    return m_links.app_state->with([&](core::AppState& state) {
        build_model(state);
        return state.selected_game_id;
    });
}

// Records a game's card and shows it when the game is the selected one.
void LibraryController::show(const std::string& game_id, InstallState state, const CardView& view) {
    GameCard& entry = card_of(game_id);
    entry.state = state;
    entry.view = view;
    if (alive() && selected_id() == game_id) write_card(view);
}

template <class F>
void LibraryController::post(std::weak_ptr<LibraryController> owner, F job) {
    base::post_to_ui([owner = std::move(owner), job = std::move(job)]() mutable {
        auto self = owner.lock();
        if (!self || !self->alive()) return;
        job(*self);
    });
}

// ---------------------------------------------------------------------------------------------------
// The list and the selected game

void build_library_list(LibraryState& library, DownloadsState& downloads, core::AppState& state) {
    const auto owned = owned_game_ids(state);
    std::vector<const api::GameEntry*> games;
    for (const auto& game : state.catalog) {
        if (std::ranges::find(owned, game.id) != owned.end()) games.push_back(&game);
    }

    std::string selected = state.selected_game_id.empty() ? state.config.selected_game_id : state.selected_game_id;
    if (std::ranges::none_of(games, [&](const api::GameEntry* g) { return g->id == selected; }))
        selected = games.empty() ? std::string() : games.front()->id;
    state.selected_game_id = selected;

    QList<library::LibraryGameItem> rows;
    const api::GameEntry* current = nullptr;
    bool current_installed = false;
    for (const api::GameEntry* game : games) {
        library::LibraryGameItem row;
        row.id = QString::fromStdString(game->id);
        row.title = QString::fromStdString(game->name);
        row.available = has_linux(*game);
        const bool installed =
            core::is_plain_game_id(game->id) && directory_has_entries(core::game_install_dir(state.config, game->id));
        row.status = !row.available ? QStringLiteral("Indisponível no OS")
                     : installed    ? QStringLiteral("Instalado")
                                    : QStringLiteral("Não instalado");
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
    library.set_selected_game_running(state.launched_or_running(selected));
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
        return;
    }

    library.set_selected_game_title(QString::fromStdString(current->name));
    library.set_selected_game_description(QString::fromStdString(current->description));
    library.set_selected_game_last_played(QString::fromStdString(core::format_playtime(state, current->id)));
    library.set_selected_game_supports_linux(has_linux(*current));
    library.set_selected_game_supports_macos(current->platforms.contains("macos"));
    library.set_selected_game_supports_windows(current->platforms.contains("windows"));
    library.set_selected_game_version_available(has_linux(*current));
    library.set_selected_game_installed(current_installed);
    library.set_library_folder_label(QString::fromStdString(core::library_folder_label(state.config, current->id)));
    std::optional<core::InstalledMarker> marker;
    if (current_installed) marker = core::read_installed_marker(core::game_install_dir(state.config, current->id));
    library.set_selected_game_version(marker ? QString::fromStdString(marker->version) : QString());

    if (!has_linux(*current))
        write_card_to(library, card(core::kVersionUnavailableText, "", "secondary", "INSTALAR", false));
    else if (current_installed)
        write_card_to(library, card("Pronto para jogar", "", "play", "JOGAR"));
    else
        write_card_to(library, card("Jogo não instalado", "", "download", "INSTALAR"));
}

void LibraryController::build_model(core::AppState& state) {
    if (!alive()) return;
    build_library_list(*m_library, *m_downloads, state);
    reapply_selected_card(state.selected_game_id);
    // Last, so the art follows the rows and the selection just written.
    if (m_art) m_art->apply();
    // A selected game never looked at (the first list after a sign-in) shows neither its version nor
    // its download size from the list alone: it is checked once the state is no longer held.
    const std::string selected = state.selected_game_id;
    if (selected.empty() || card_of(selected).state != InstallState::Idle || is_download_game(selected)) return;
    post(weak_from_this(), [selected](LibraryController& self) {
        if (self.selected_id() != selected || self.card_of(selected).state != InstallState::Idle) return;
        if (!self.is_download_game(selected)) self.update_game_card(false);
    });
}

void LibraryController::select_game(const QString& id_text) {
    const std::string id = id_text.toStdString();
    const bool changed = m_links.app_state->with([&](core::AppState& state) {
        if (state.selected_game_id == id) return false;
        state.selected_game_id = id;
        return true;
    });
    if (!changed) return;
    if (!m_links.settings.change([&](core::config::LauncherConfig& config) { config.selected_game_id = id; }))
        library_controller_log().warn("Could not save the selected game");
    if (!alive()) return;
    const std::string selected = rebuild_model();
    refresh_achievements();
    // A running download keeps its card; every other game is looked at again.
    if (is_download_game(selected)) return;
    update_game_card(false);
}

void LibraryController::select_for_download(const std::string& game_id) {
    const bool changed = m_links.app_state->with(
        [&](core::AppState& state) { return std::exchange(state.selected_game_id, game_id) != game_id; });
    if (!changed) return;
    if (!alive()) return;
    const std::string selected = rebuild_model();
    refresh_achievements();
    if (!is_download_game(selected)) update_game_card(false);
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
// Preparation: manifest, local comparison, card

void LibraryController::update_game_card(bool deep) {
    if (!alive()) return;
    PrepareInputs inputs;
    inputs.deep = deep;
    const bool found = m_links.app_state->with([&](core::AppState& state) {
        inputs.game_id = state.selected_game_id;
        const api::GameEntry* game = state.find_game(inputs.game_id);
        if (game == nullptr || !core::is_plain_game_id(inputs.game_id)) return false;
        inputs.title = game->name;
        inputs.app_id = game->app_id;
        const auto& config = state.config;
        core::ContentSourceInputs source_inputs;
        source_inputs.server_url = config.server_url;
        source_inputs.offline_mode = config.offline_mode;
        if (const auto session = m_links.sessions->current(); session && session->has_token())
            source_inputs.content_api = core::new_content_api_client(session->client(m_links.clients.content));
        if (const auto settings = config.game_settings.find(inputs.game_id); settings != config.game_settings.end()) {
            source_inputs.branch = settings->second.branch;
            if (!settings->second.branch_code_fallback.empty())
                source_inputs.access_code = settings->second.branch_code_fallback;
        }
        inputs.plain_client = m_links.clients.objects;
        const fs::path game_dir = core::game_install_dir(config, inputs.game_id);
        source_inputs.installed = core::read_installed_marker(game_dir);
        inputs.source = core::choose_content_source(*game, source_inputs);
        inputs.layout = core::InstallLayout::make(install_folder(config, inputs.game_id), inputs.game_id);
        if (source_inputs.installed) inputs.installed_version = source_inputs.installed->version;
        return true;
    });
    if (!found || inputs.game_id.empty()) return;

    const std::string game_id = inputs.game_id;
    GameCard& entry = card_of(game_id);
    if (is_download_game(game_id)) return;

    core::ContentActivity::Ticket ticket;
    if (deep) {
        auto started = m_activity->begin_verification(game_id);
        if (!started) {
            library_controller_log().info("Deep verification not started: {}", started.error());
            return;
        }
        ticket = std::move(*started);
        m_downloads->set_show_download_progress(false);
        show(game_id, InstallState::Checking,
             card("Iniciando verificação profunda de integridade (SHA-256)...", "", "secondary", "VERIFICANDO", false));
    } else {
        CardView view = entry.view.value_or(CardView{m_library->status_text(),
                                                     {},
                                                     m_library->selected_game_action(),
                                                     m_library->selected_game_action_label(),
                                                     m_library->selected_game_action_enabled()});
        view.status = QStringLiteral("Buscando atualizações...");
        view.detail.clear();
        show(game_id, InstallState::Checking, view);
    }
    const std::uint64_t serial = ++entry.check_serial;
    m_links.runtime->spawn(
        prepare_task(weak_from_this(), serial, std::move(inputs), m_links.runtime, m_activity, std::move(ticket)));
}

asio::awaitable<void> LibraryController::prepare_task(std::weak_ptr<LibraryController> owner, std::uint64_t serial,
                                                      PrepareInputs inputs, base::Runtime* runtime,
                                                      std::shared_ptr<core::ContentActivity> activity,
                                                      core::ContentActivity::Ticket ticket) {
    (void)activity;  // keeps the record behind `ticket` alive
    PrepareResult result;
    const std::string game_id = inputs.game_id;
    const bool deep = inputs.deep;
    auto finish = [&] {
        post(owner, [serial, game_id, deep, prepared_result = std::move(result)](LibraryController& self) mutable {
            self.apply_prepared(serial, game_id, deep, std::move(prepared_result));
        });
    };
    if (!inputs.source || !inputs.layout) {
        result.fetch_error = core::ManifestFetchError{core::ManifestFetchError::Kind::Missing,
                                                      std::string(core::kVersionUnavailableText), ""};
        finish();
        co_return;
    }
    if (inputs.source->branch) {
        // A beta's access code lives in the secret store; the configuration's copy is the fallback.
        auto read_code = [game_id] { return core::secrets::read_vault_secret("beta:" + game_id); };
        if (auto code = co_await runtime->run_blocking(std::move(read_code)))
            inputs.source->access_code = std::move(*code);
    }
    auto accepted = co_await core::fetch_manifest(*inputs.source, inputs.plain_client, core::builtin_publisher_key(),
                                                  halvenport::kVersion);
    if (!accepted && deep && accepted.error().kind == core::ManifestFetchError::Kind::Connection &&
        inputs.installed_version) {
        // Without the server a deep verification checks against the manifest this install accepted.
        auto read_copy = [game_dir = inputs.layout->game_dir(), game_id] {
            return core::read_installed_manifest(game_dir, game_id, core::builtin_publisher_key(),
                                                 halvenport::kVersion);
        };
        auto local = co_await runtime->run_blocking(std::move(read_copy));
        if (local && local->manifest.version == *inputs.installed_version) {
            library_controller_log().info({{"game_id", game_id}}, "Verifying against the local manifest copy: {}",
                                          accepted.error().detail_text);
            accepted = std::move(*local);
        } else if (!local) {
            library_controller_log().warn({{"game_id", game_id}}, "Local manifest copy not usable: {}",
                                          local.error().detail);
        }
    }
    if (!accepted) {
        result.fetch_error = std::move(accepted.error());
        finish();
        co_return;
    }
    post(owner, [serial, game_id, title = inputs.title, version = accepted->manifest.version](LibraryController& self) {
        const GameCard& entry = self.card_of(game_id);
        if (entry.check_serial != serial || self.selected_id() != game_id) return;
        self.m_library->set_selected_game_title(QString::fromStdString(title));
        self.m_library->set_selected_game_version(QString::fromStdString(version));
        if (entry.view && entry.view->action != QStringLiteral("secondary")) {
            CardView view = *entry.view;
            view.status = QStringLiteral("Verificando arquivos locais...");
            self.show(game_id, InstallState::Checking, view);
        }
    });

    auto prepared = std::make_shared<Prepared>(
        Prepared{game_id, inputs.title, inputs.app_id, *inputs.source, std::move(*accepted), *inputs.layout, {}, 0});
    std::uint64_t total = 0;
    for (const auto& file : prepared->accepted.manifest.files) total += file.size;
    const auto file_count = static_cast<std::uint32_t>(prepared->accepted.manifest.files.size());
    auto meter = std::make_shared<core::ProgressMeter>(total, file_count,
                                                       [owner, serial, game_id, deep](const core::DownloadProgress& e) {
                                                           if (!deep) return;
                                                           post(owner, [serial, game_id, e](LibraryController& self) {
                                                               self.apply_verification_progress(serial, game_id, e);
                                                           });
                                                       });
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    auto check = [prepared, meter, version = inputs.installed_version, deep, threads] {
        return core::check_local_files(prepared->accepted.manifest, prepared->layout, version,
                                       deep ? core::CheckDepth::Deep : core::CheckDepth::Quick, meter.get(), nullptr,
                                       threads);
    };
    auto checked = co_await runtime->run_blocking(std::move(check));
    ticket.release();
    if (!checked) {
        result.check_error = checked.error();
    } else {
        prepared->pending = checked->pending;
        prepared->pending_bytes = checked->pending_bytes;
        result.partial_found = checked->partial_found;
        result.prepared = std::move(prepared);
    }
    finish();
}

void LibraryController::apply_verification_progress(std::uint64_t serial, const std::string& game_id,
                                                    const core::DownloadProgress& e) {
    const GameCard& entry = card_of(game_id);
    if (entry.check_serial != serial || entry.state != InstallState::Checking) return;
    if (!alive() || selected_id() != game_id) return;
    // A standalone check shows its progress in the card only; the download properties follow downloads.
    m_library->set_status_text(qtext(fmt::format("Verificando SHA-256 [{}/{}]...", e.file_index, e.file_count)));
    m_library->set_status_detail_text(qtext(fmt::format("Validando integridade: {}", e.current_file)));
}

void LibraryController::apply_prepared(std::uint64_t serial, const std::string& game_id, bool deep,
                                       PrepareResult result) {
    GameCard& entry = card_of(game_id);
    if (entry.check_serial != serial) return;
    if (is_download_game(game_id)) return;  // a download started meanwhile owns the card
    const bool run_now = std::exchange(entry.run_when_ready, false);

    const bool has_marker = m_links.app_state->with([&](core::AppState& state) {
        return core::read_installed_marker(core::game_install_dir(state.config, game_id)).has_value();
    });

    if (result.fetch_error || result.check_error) {
        entry.prepared = nullptr;
        const std::string status =
            result.fetch_error ? result.fetch_error->status_text : std::string(core::kConnectionFailedText);
        const std::string detail = result.fetch_error ? result.fetch_error->detail_text : *result.check_error;
        if (result.fetch_error)
            library_controller_log().warn({{"game_id", game_id}}, "Game preparation failed: {} {}", status, detail);
        else
            library_controller_log().warn({{"game_id", game_id}}, "Checking the local files failed: {}", detail);
        if (has_marker && !deep) {
            // Installed games stay playable without the server.
            show(game_id, InstallState::ReadyToPlay, card(status, detail, "play", "JOGAR"));
        } else if (result.fetch_error && result.fetch_error->kind == core::ManifestFetchError::Kind::Missing) {
            show(game_id, InstallState::Failed, card(status, detail, "secondary", "INSTALAR", false));
        } else {
            show(game_id, InstallState::Failed, card(status, detail, "download", "TENTAR NOVAMENTE"));
        }
        if (run_now && entry.state == InstallState::ReadyToPlay) run_game_action();
        return;
    }

    entry.prepared = result.prepared;
    const Prepared& prepared = *result.prepared;
    if (prepared.pending.empty() && has_marker) {
        show(game_id, InstallState::ReadyToPlay,
             card("Todos os arquivos atualizados!", "Pronto para iniciar", "play", "JOGAR"));
    } else {
        const std::string count = fmt::format("{} arquivos pendentes para download", prepared.pending.size());
        const std::string size =
            fmt::format("Tamanho total do download: {}", core::format_download_size(prepared.pending_bytes));
        if (result.partial_found)
            show(game_id, InstallState::Paused, card(count, size, "download", "RETOMAR"));
        else
            show(game_id, InstallState::ReadyToInstall, card(count, size, "download", "INSTALAR"));
    }
    if (run_now) run_game_action();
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
            // Kept and carried out when the preparation ends (a launch from a desktop entry, an early click).
            entry.run_when_ready = true;
            if (entry.state == InstallState::Idle) update_game_card(false);
            break;
        case InstallState::ReadyToInstall:
            if (install_folder_moved(entry)) {
                // The setup wizard or the settings chose another library folder since the card was
                // checked: it is checked again against that folder, and the install goes there.
                entry.prepared = nullptr;
                entry.run_when_ready = true;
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
    GameSessionRequest request;
    const bool ready = m_links.app_state->with([&](core::AppState& state) {
        const api::GameEntry* game = state.find_game(game_id);
        const fs::path dir = core::game_install_dir(state.config, game_id);
        request.game_id = game_id;
        request.game_name = game ? game->name : game_id;
        request.app_id = game ? game->app_id : std::nullopt;
        request.install_dir = dir.string();
        if (const auto& prepared = card_of(game_id).prepared) {
            request.exec = prepared->accepted.manifest.exec_linux;
        } else if (auto marker = core::read_installed_marker(dir); marker && marker->exec_linux) {
            request.exec = *marker->exec_linux;
        }
        return !request.exec.empty() && core::is_safe_relative_path(request.exec);
    });
    if (!ready) {
        library_controller_log().warn({{"game_id", game_id}}, "Cannot launch game: no valid executable is known");
        return;
    }
    request.rich_presence = "Jogando " + request.game_name;
    request.status_title = "Jogo em execução";
    request.status_detail = "Divirta-se!";
    m_links.host->launch_game(request);
}

bool LibraryController::install_folder_moved(const GameCard& entry) const {
    if (!entry.prepared) return false;
    return m_links.app_state->with([&](core::AppState& state) {
        return install_folder(state.config, entry.prepared->game_id) != entry.prepared->layout.library_folder();
    });
}

void LibraryController::start_game_download() {
    const std::string game_id = selected_id();
    GameCard& entry = card_of(game_id);
    if (!entry.prepared) return;  // nothing prepared: nothing to start
    if (std::ranges::any_of(m_cancelled, [&](const auto& run) { return run.second == game_id; })) {
        m_start_after_cleanup = game_id;
        return;
    }
    if (m_download && m_download->game_id == game_id && m_download->task_running) {
        // The previous run of this game is still winding down; it resumes once it has stopped.
        m_download->resume_when_stopped = true;
        return;
    }
    begin_download(game_id, entry.prepared);
}

void LibraryController::begin_download(const std::string& game_id, std::shared_ptr<const Prepared> prepared) {
    if (!alive()) return;
    if (refused_while_running(game_id, "Download")) return;
    if (auto created = core::create_staging(prepared->layout); !created) {
        show(game_id, InstallState::Failed,
             card("Download interrompido", created.error(), "download", "TENTAR NOVAMENTE"));
        return;
    }
    api::DownloadHandle handle = api::new_downloader(m_links.clients.downloader);
    auto ticket = m_activity->begin_download(game_id, {handle.cancel, handle.pause});
    if (!ticket) {
        library_controller_log().info({{"game_id", game_id}}, "Download not started: {}", ticket.error());
        show(game_id, card_of(game_id).state, card(ticket.error(), "", "download", "INSTALAR"));
        return;
    }
    // Another game's download was paused by the engine record; its own task reports it.
    if (m_download && m_download->game_id != game_id && !m_download->paused) {
        m_download->paused = true;
        show(m_download->game_id, InstallState::Paused, paused_card());
    }
    // Resuming the same files, the download goes on from what its progress showed: it never steps back.
    const bool resumed =
        m_download && m_download->game_id == game_id && same_download_files(*m_download->prepared, *prepared);
    const std::uint64_t shown = resumed ? m_download->shown_bytes : 0;

    const std::uint64_t serial = m_next_serial++;
    const QString name = QString::fromStdString(
        !prepared->title.empty() ? prepared->title : prepared->accepted.manifest.name.value_or(game_id));
    m_download = ActiveDownload{serial, game_id, name, handle, std::move(*ticket), prepared};
    m_download->shown_bytes = shown;

    m_downloads->set_download_pending(true);
    m_downloads->set_download_active(true);
    m_downloads->set_download_paused(false);
    m_downloads->set_download_progress(core::download_fraction(shown, prepared->pending_bytes));
    m_downloads->set_download_game_name(name);
    m_downloads->set_download_status_text({});
    m_downloads->set_download_rate_text(kZeroRate);
    m_downloads->set_download_network_rate(kZeroRate);
    m_downloads->set_download_disk_rate(kZeroRate);
    m_downloads->set_download_peak_rate(kZeroRate);
    m_downloads->set_download_phase_text({});
    m_downloads->set_download_eta_text({});
    write_download_sizes(*m_downloads, shown, prepared->pending_bytes);
    if (selected_id() == game_id) m_downloads->set_show_download_progress(true);
    show(game_id, InstallState::Downloading,
         card("Iniciando download...", "Preparando arquivos no staging...", "cancel", "PAUSAR"));
    library_controller_log().info({{"game_id", game_id}}, "Starting game download");

    // The marker names the branch of the manifest fetched, which offline is the public one whatever is chosen.
    core::InstallJob job{prepared->layout, prepared->accepted, prepared->pending, prepared->source.branch};
    core::InstallContext context;
    context.runtime = m_links.runtime;
    context.handle = handle;
    context.patcher_client = m_links.clients.patcher;
    context.locator = core::make_object_locator(prepared->source,
                                                core::object_paths_of(prepared->accepted.manifest, prepared->pending));
    // The progress hand-over: each event is copied onto the UI loop, or dropped once the loop is gone.
    context.on_progress = [owner = weak_from_this(), serial](const core::DownloadProgress& event) {
        post(owner, [serial, event](LibraryController& self) { self.apply_download_progress(serial, event); });
    };
    context.shown_bytes = shown;
    m_links.runtime->spawn(install_task(weak_from_this(), serial, std::move(job), std::move(context)));
}

asio::awaitable<void> LibraryController::install_task(std::weak_ptr<LibraryController> owner, std::uint64_t serial,
                                                      core::InstallJob job, core::InstallContext context) {
    const core::InstallOutcome outcome = co_await core::run_install(std::move(job), std::move(context));
    post(owner, [serial, outcome](LibraryController& self) { self.apply_outcome(serial, outcome); });
}

bool same_download_files(const Prepared& a, const Prepared& b) {
    return a.layout.game_dir() == b.layout.game_dir() && a.pending == b.pending && a.accepted.bytes == b.accepted.bytes;
}

void write_download_sizes(DownloadsState& downloads, std::uint64_t done_bytes, std::uint64_t total_bytes) {
    const QString done = qtext(core::format_download_size(done_bytes));
    const QString total = qtext(core::format_download_size(total_bytes));
    downloads.set_download_done_size(done);
    downloads.set_download_total_size(total);
    downloads.set_download_amount_text(done + QStringLiteral(" / ") + total);
}

StatusLines write_download_progress(DownloadsState& downloads, const core::DownloadProgress& e,
                                    std::uint64_t peak_bps) {
    // The bar and the byte counts show the same event in every phase.
    downloads.set_download_progress(e.fraction);
    write_download_sizes(downloads, e.done_bytes, e.total_bytes);
    downloads.set_download_peak_rate(qtext(core::format_download_rate(peak_bps)));
    if (e.phase != core::DownloadPhase::Downloading) {
        const QString disk = qtext(core::format_download_rate(std::max(e.network_bps, e.disk_bps)));
        downloads.set_download_network_rate(kZeroRate);
        downloads.set_download_rate_text(kZeroRate);
        downloads.set_download_disk_rate(disk);
        downloads.set_download_eta_text({});
        if (e.phase == core::DownloadPhase::Verifying) {
            downloads.set_download_phase_text(QStringLiteral("Validando..."));
            return {qtext(fmt::format("Verificando SHA-256 [{}/{}]...", e.file_index, e.file_count)),
                    qtext(fmt::format("Validando integridade: {}", e.current_file))};
        }
        downloads.set_download_phase_text(QStringLiteral("Descomprimindo..."));
        return {qtext(fmt::format("Descomprimindo [{}/{}]...", e.file_index, e.file_count)),
                qtext(fmt::format("Extraindo arquivo Zstd: {}", e.current_file))};
    }
    const std::string network = core::format_download_rate(e.network_bps);
    const std::string done = core::format_download_size(e.done_bytes);
    const std::string total = core::format_download_size(e.total_bytes);
    const std::string eta = e.remaining_secs ? core::format_eta(*e.remaining_secs) : std::string();
    downloads.set_download_network_rate(qtext(network));
    downloads.set_download_rate_text(qtext(network));
    downloads.set_download_disk_rate(qtext(core::format_download_rate(e.disk_bps)));
    downloads.set_download_eta_text(qtext(eta));
    downloads.set_download_phase_text({});
    const double percent = static_cast<double>(std::clamp(e.fraction, 0.0f, 1.0f)) * 100.0;
    return {qtext(fmt::format("Baixando [{}/{}]: {:.0f}%{}", e.file_index, e.file_count, percent,
                              eta.empty() ? std::string() : " • " + eta)),
            qtext(fmt::format("{} ({}/{} - {})", e.current_file, done, total, network))};
}

void LibraryController::apply_download_progress(std::uint64_t serial, const core::DownloadProgress& event) {
    if (!alive() || !m_download || m_download->serial != serial || m_download->paused) return;
    m_download->peak = std::max(m_download->peak, event.network_bps);
    m_download->shown_bytes = event.done_bytes;
    m_downloads->set_download_active(true);
    const StatusLines lines = write_download_progress(*m_downloads, event, m_download->peak);
    if (selected_id() == m_download->game_id) m_downloads->set_show_download_progress(true);
    show(m_download->game_id, InstallState::Downloading, {lines.status, lines.detail, "cancel", "PAUSAR", true});
}

void LibraryController::write_stopped_rates() {
    m_downloads->set_download_rate_text(kZeroRate);
    m_downloads->set_download_network_rate(kZeroRate);
    m_downloads->set_download_disk_rate(kZeroRate);
    m_downloads->set_download_eta_text({});
}

void LibraryController::pause_running() {
    if (!alive() || !m_download || m_download->paused) return;
    library_controller_log().info("Pausing active download");
    m_download->handle.pause->store(true);
    m_download->paused = true;
    m_downloads->set_download_paused(true);
    m_downloads->set_download_active(false);
    write_stopped_rates();
    m_downloads->set_download_phase_text(QStringLiteral("Pausado"));
    show(m_download->game_id, InstallState::Paused, paused_card());
}

void LibraryController::toggle_pause() {
    if (!m_download) return;
    if (!m_download->paused) {
        pause_running();
        return;
    }
    library_controller_log().info("Resuming paused download");
    const std::string game_id = m_download->game_id;
    if (m_download->task_running) {
        m_download->resume_when_stopped = true;
        return;
    }
    const auto& fresh = card_of(game_id).prepared;
    begin_download(game_id, fresh ? fresh : m_download->prepared);
}

void LibraryController::write_cancelled_download() {
    m_downloads->set_download_active(false);
    m_downloads->set_download_paused(false);
    m_downloads->set_download_pending(false);
    m_downloads->set_show_download_progress(false);
    m_downloads->set_download_progress(0.0);
    write_stopped_rates();
    m_downloads->set_download_peak_rate(kZeroRate);
    m_downloads->set_download_done_size(QStringLiteral("0 B"));
    m_downloads->set_download_amount_text(QStringLiteral("0 B"));
    m_downloads->set_download_phase_text({});
}

void LibraryController::show_cancelled(const std::string& game_id, std::string_view detail) {
    show(game_id, InstallState::ReadyToInstall, card("Download cancelado", detail, "download", "INSTALAR"));
}

void LibraryController::cancel_download() {
    if (!alive() || !m_download) return;
    library_controller_log().info("Cancelling download and purging staging area");
    ActiveDownload download = std::move(*m_download);
    m_download.reset();
    download.handle.cancel->store(true);
    m_cancelled.emplace(download.serial, download.game_id);
    if (!download.task_running) {
        // No task is left to discard what it staged; this clean-up reports back as the task would.
        m_links.runtime->spawn_blocking(
            [owner = weak_from_this(), serial = download.serial, layout = download.prepared->layout] {
                core::discard_staging(layout);
                post(owner, [serial](LibraryController& self) {
                    self.apply_outcome(serial, {core::InstallOutcome::Kind::Cancelled, {}, 0});
                });
            });
    }
    // The cancelled game needs every file of its last preparation again.
    card_of(download.game_id).prepared = download.prepared;
    write_cancelled_download();
    show_cancelled(download.game_id, "Arquivos temporários excluídos do disco.");
}

void LibraryController::apply_outcome(std::uint64_t serial, const core::InstallOutcome& outcome) {
    if (!alive()) return;
    using Kind = core::InstallOutcome::Kind;
    if (!m_download || m_download->serial != serial) {
        // A cancelled run reports back: its reset is applied once more, the download properties only
        // when no other download has taken over since.
        if (const auto found = m_cancelled.find(serial); found != m_cancelled.end()) {
            const std::string game_id = std::move(found->second);
            m_cancelled.erase(found);
            if (!m_download) write_cancelled_download();
            if (card_of(game_id).state == InstallState::ReadyToInstall)
                show_cancelled(game_id, "Arquivos temporários excluídos.");
            // A start asked for meanwhile runs now that nothing of the old run can touch its staging.
            const bool waited = m_start_after_cleanup == game_id;
            const bool cleaned =
                std::ranges::none_of(m_cancelled, [&](const auto& run) { return run.second == game_id; });
            if (waited && cleaned) {
                m_start_after_cleanup.reset();
                if (const auto prepared = card_of(game_id).prepared) begin_download(game_id, prepared);
            }
        }
        return;
    }

    ActiveDownload& download = *m_download;
    download.task_running = false;
    download.ticket.release();
    const std::string game_id = download.game_id;
    const bool current_game = selected_id() == game_id;
    switch (outcome.kind) {
        case Kind::Finished: {
            library_controller_log().info({{"game_id", game_id}}, "Game download finished");
            auto prepared = download.prepared;
            m_download.reset();
            m_downloads->set_download_active(false);
            m_downloads->set_download_paused(false);
            m_downloads->set_download_pending(false);
            m_downloads->set_show_download_progress(false);
            m_downloads->set_download_progress(1.0);
            write_stopped_rates();
            m_downloads->set_download_phase_text(QStringLiteral("Concluído"));
            // The files are in place; the prepared install now only names the executable.
            auto done = std::make_shared<Prepared>(*prepared);
            done->pending.clear();
            done->pending_bytes = 0;
            card_of(game_id).prepared = std::move(done);
            card_of(game_id).state = InstallState::ReadyToPlay;
            card_of(game_id).view = card("Jogo atualizado com sucesso!", "Tudo pronto para jogar", "play", "JOGAR");
            rebuild_model();
            if (current_game) {
                m_library->set_selected_game_installed(true);
                m_library->set_selected_game_version(QString::fromStdString(prepared->accepted.manifest.version));
            }
            show(game_id, InstallState::ReadyToPlay, *card_of(game_id).view);
            // The desktop's caches take their programs a while to rebuild; the window does not wait.
            m_links.runtime->spawn_blocking([host = m_links.host, game_id, name = download.name.toStdString(),
                                             directory = prepared->layout.game_dir().string()] {
                host->write_game_desktop_entry(game_id, name, directory);
            });
            // The folder rows count the games installed in each folder.
            m_links.app_state->with([&](core::AppState& state) { refresh_folder_rows(state); });
            break;
        }
        case Kind::Paused:
        case Kind::Interrupted: {
            const bool interrupted = outcome.kind == Kind::Interrupted;
            if (interrupted)
                library_controller_log().warn({{"game_id", game_id}}, "Game download interrupted: {}", outcome.message);
            download.paused = true;
            m_downloads->set_download_active(false);
            m_downloads->set_download_paused(true);
            write_stopped_rates();
            m_downloads->set_download_phase_text(QStringLiteral("Pausado"));
            show(game_id, InstallState::Paused,
                 interrupted ? card("Download interrompido", outcome.message, "download", "RETOMAR") : paused_card());
            if (std::exchange(download.resume_when_stopped, false)) {
                const auto& fresh = card_of(game_id).prepared;
                begin_download(game_id, fresh ? fresh : download.prepared);
            }
            break;
        }
        case Kind::Cancelled:
            m_download.reset();
            write_cancelled_download();
            show_cancelled(game_id, "Arquivos temporários excluídos.");
            break;
    }
}

bool LibraryController::refused_while_running(const std::string& game_id, std::string_view step) {
    if (!m_links.app_state->with([&](core::AppState& state) { return state.launched_or_running(game_id); }))
        return false;
    library_controller_log().info({{"game_id", game_id}}, "{} not started: the game is starting or running", step);
    if (m_links.toasts)
        m_links.toasts->show(ui::Toast{"warning",
                                       "!",
                                       std::string(core::kGameRunningTitle),
                                       std::string(core::kCloseGameToContinueText),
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
    if (!core::is_plain_game_id(game_id)) return;
    if (m_activity->is_busy(game_id)) return;
    std::optional<core::config::LauncherConfig> config =
        m_links.app_state->with([&](core::AppState& state) -> std::optional<core::config::LauncherConfig> {
            if (state.launched_or_running(game_id)) return std::nullopt;
            return state.config;
        });
    if (!config) return;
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
        std::shared_ptr<core::ContentActivity> activity;
        core::ContentActivity::Ticket ticket;
    };
    auto held = std::make_shared<Held>(Held{m_activity, std::move(*ticket)});
    m_links.runtime->spawn_blocking([owner = weak_from_this(), config = std::move(*config), game_id, held] {
        auto removed = core::uninstall_game_files(config, game_id);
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
    GameCard& entry = card_of(game_id);
    entry.prepared = nullptr;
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
    if (!core::is_plain_game_id(game_id)) return;
    const fs::path dir =
        m_links.app_state->with([&](core::AppState& state) { return core::game_install_dir(state.config, game_id); });
    std::error_code ec;
    fs::create_directories(dir, ec);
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
        GameSettingsHost host = m_links.properties;
        host.branch_changed = [weak = weak_from_this()](const std::string& game_id) {
            if (auto self = weak.lock()) self->branch_changed(game_id);
        };
        GameSettingsLinks links{.runtime = m_links.runtime,
                                .app_state = m_links.app_state,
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
    log_downloads().info("Start game download from queue: {}", game_id.toStdString());
    select_for_download(game_id.toStdString());
    m_links.host->show_page(kLibraryPage);
    start_game_download();
}

void LibraryController::refresh_folder_rows(core::AppState& state) {
    if (m_storage) m_storage->refresh_folder_rows(state);
}

void LibraryController::connect() {
    const auto self = shared_from_this();
    m_library->on_run_game_action().set_handler(ui::bind(self, &LibraryController::run_game_action));
    m_library->on_select_game().set_handler(ui::bind(self, &LibraryController::select_game));
    m_library->on_check_game_files().set_handler(ui::bind(self, &LibraryController::check_game_files));
    m_library->on_uninstall_game().set_handler(ui::bind(self, &LibraryController::uninstall_game));
    m_library->on_open_game_folder().set_handler(ui::bind(self, &LibraryController::open_game_folder));
    m_library->on_open_game_properties().set_handler(ui::bind(self, &LibraryController::open_game_properties));
    m_downloads->on_pause_resume_download().set_handler(ui::bind(self, &LibraryController::toggle_pause));
    m_downloads->on_cancel_download().set_handler(ui::bind(self, &LibraryController::cancel_download));
    m_downloads->on_open_downloads_page().set_handler(ui::bind(self, &LibraryController::open_downloads_page));
    m_downloads->on_start_queued_download().set_handler(ui::bind(self, &LibraryController::start_queued_download));
    m_storage = std::make_shared<StorageController>(*m_library,
                                                    StorageLinks{.runtime = m_links.runtime,
                                                                 .app_state = m_links.app_state,
                                                                 .settings = m_links.settings,
                                                                 .content_activity = m_activity,
                                                                 .toasts = m_links.toasts},
                                                    self);
    m_storage->connect();
}

// ---------------------------------------------------------------------------------------------------
// Catalogue and achievements

void LibraryController::refresh_catalog() {
    const std::string server_url =
        m_links.app_state->with([](core::AppState& state) { return state.config.server_url; });
    auto task = [](std::weak_ptr<LibraryController> owner, SharedAppState shared, api::HttpClient client,
                   std::string url) -> asio::awaitable<void> {
        auto catalog = co_await api::fetch_game_catalog(std::move(client), std::move(url));
        // A failure keeps the catalogue as it was, without a word.
        if (catalog) shared->with([&](core::AppState& state) { state.catalog = std::move(catalog->games); });
        post(owner, [](LibraryController& self) { self.refresh_views(); });
    };
    m_links.runtime->spawn(
        task(weak_from_this(), m_links.app_state, m_links.clients.catalog, api::catalog_url(server_url)));
}

namespace {

void clear_game_achievements(LibraryState& library) {
    library.achievement_rows().set_rows({});
    library.set_achievements_total(0);
    library.set_achievements_unlocked(0);
}

}  // namespace

void LibraryController::refresh_achievements() {
    std::shared_ptr<const Session> session = m_links.sessions->current();
    const std::string selected = m_links.app_state->with([](core::AppState& state) { return state.selected_game_id; });
    const QPointer<LibraryState> library = m_library;
    if (!session || !session->has_token() || selected.empty()) {
        base::post_to_ui([library] {
            if (!library.isNull()) clear_game_achievements(*library);
        });
        return;
    }
    auto task = [](SharedAppState state, std::shared_ptr<const SessionSource> sessions,
                   std::shared_ptr<const Session> asked, QPointer<LibraryState> target, ui::ImageLoader* loader,
                   api::SessionApiClient api, std::string game_id) -> asio::awaitable<void> {
        auto reply = co_await api::fetch_game_achievements(std::move(api), game_id);
        // The rows and each icon belong to the game and the session they were asked for.
        auto shown = [state, sessions, asked, game_id] {
            return sessions->is_current(asked.get()) &&
                   state->with([&](core::AppState& locked) { return locked.selected_game_id == game_id; });
        };
        base::post_to_ui([shown, target, loader, result = std::move(reply)] {
            if (!shown() || target.isNull()) return;  // a late reply for a game or an account no longer shown
            if (!result) {
                achievements_log().debug("Achievements not loaded: {}", result.error().detailed());
                clear_game_achievements(*target);
                return;
            }
            auto rows = build_achievement_rows(*result);
            target->achievement_rows().set_rows(std::move(rows.rows));
            if (loader != nullptr) {
                for (int i = 0; i < rows.icon_urls.size(); ++i)
                    loader->load_row(rows.icon_urls.at(i), ui::kIconBound, target->achievement_rows(), i,
                                     &library::AchievementItem::icon, shown);
            }
            target->set_achievements_total(rows.total);
            target->set_achievements_unlocked(rows.unlocked);
        });
    };
    api::SessionApiClient api = session->client(m_links.clients.main);
    m_links.runtime->spawn(task(m_links.app_state, m_links.sessions, std::move(session), library, m_links.images,
                                std::move(api), selected));
}

}  // namespace halvenport::library
