#include "library/storage_controller.hpp"

#include "app/session_posts.hpp"
#include "base/format.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/content/activity.hpp"
#include "core/content/installer.hpp"
#include "core/content/library.hpp"
#include "core/content/safe_paths.hpp"
#include "core/state/config.hpp"
#include "library/interface/library_folder_item.hpp"
#include "library/library_controller.hpp"
#include "library/library_state.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/window_part.hpp"

#include <QPointer>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::library {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto storage_controller_log = base::module_logger<"halvenport::handlers::storage">;

using ui::qtext;

constexpr std::string_view kMovingText = "Movendo arquivos da instalação... Aguarde.";

// What stands in the way of moving the game, read under the configuration's lock: the game launched or
// running, or a paused download whose staged files belong to the game's current folder.
std::expected<core::content::MovePlan, std::string> resolve_move(const core::state::config::LauncherConfig& config,
                                                                 const app::game_session::GameActivity& games,
                                                                 const std::string& game_id,
                                                                 const fs::path& destination) {
    if (games.launched_or_running(game_id))
        return std::unexpected(std::string(core::content::kCloseGameToContinueText));
    const auto layout =
        core::content::InstallLayout::make(core::content::game_library_folder(config, game_id), game_id);
    std::error_code error;
    if (layout && fs::exists(layout->staging_dir(), error))
        return std::unexpected(std::string(core::content::kBusyWithDownloadText));
    return core::content::plan_move(config, game_id, destination);
}

}  // namespace

QList<library::LibraryFolderItem> build_library_folder_items(const core::state::config::LauncherConfig& config,
                                                             const std::vector<api::GameEntry>& games) {
    std::vector<std::string> ids;
    ids.reserve(games.size());
    for (const auto& game : games) ids.push_back(game.id);

    QList<library::LibraryFolderItem> rows;
    for (const auto& folder : core::content::list_library_folders(config)) {
        library::LibraryFolderItem row;
        if (const auto space = base::disk_space_at(folder.path)) {
            row.free_space = qtext(base::format_bytes(space->available));
            row.total_space = qtext(base::format_bytes(space->total));
            if (space->total > 0) {
                const std::uint64_t used = space->total - std::min(space->available, space->total);
                row.used_fraction =
                    static_cast<float>(std::min(1.0, static_cast<double>(used) / static_cast<double>(space->total)));
            }
        }
        std::vector<std::string> names;
        for (const auto& id : core::content::installed_games_in_folder(folder.path, ids)) {
            const auto game = std::ranges::find(games, id, &api::GameEntry::id);
            names.push_back(game != games.end() ? game->name : id);
        }
        row.installed_count = static_cast<int>(names.size());
        row.games_summary = names.empty() ? QStringLiteral("Nenhum jogo instalado")
                                          : qtext(fmt::format("{} jogo(s): {}", names.size(), fmt::join(names, ", ")));
        row.label = qtext(folder.label);
        row.path = qtext(folder.path.string());
        row.is_default = folder.is_default;
        rows.append(std::move(row));
    }
    return rows;
}

namespace {

void write_folder_label(LibraryState& library, const core::state::config::LauncherConfig& config) {
    // Without a selected game the detail page shows no folder.
    const std::string selected = library.selected_game_id().toStdString();
    library.set_library_folder_label(selected.empty() ? QString()
                                                      : qtext(core::content::library_folder_label(config, selected)));
}

}  // namespace

void write_library_folders(LibraryState& library, const core::state::config::LauncherConfig& config,
                           const std::vector<api::GameEntry>& games) {
    library.library_folder_rows().set_rows(build_library_folder_items(config, games));
    write_folder_label(library, config);
}

StorageController::StorageController(LibraryState& library, StorageLinks links, std::weak_ptr<LibraryController> owner)
    : m_library(&library), m_links(std::move(links)), m_owner(std::move(owner)) {}

void StorageController::connect() {
    const auto self = shared_from_this();
    m_library->on_open_move_install().set_handler(ui::bind(self, &StorageController::open_move_install));
    m_library->on_confirm_move_install().set_handler(ui::bind(self, &StorageController::confirm_move_install));
    discard_interrupted_moves();
}

void StorageController::refresh_folder_rows(const core::state::config::LauncherConfig& config) {
    if (m_library.isNull()) return;
    if (m_links.runtime == nullptr) {
        write_library_folders(*m_library, config, m_links.catalogue->games());
        return;
    }
    // Free space and the folder walk can hang on a network folder: they run on the blocking pool, over a
    // copy of what they read, and the rows come back to the UI loop.
    core::state::config::LauncherConfig snapshot;
    snapshot.install_dir = config.install_dir;
    snapshot.library_folders = config.library_folders;
    const std::uint64_t serial = ++*m_latest_rows;
    m_links.runtime->spawn_blocking([library = m_library, latest = m_latest_rows, serial,
                                     snapshot = std::move(snapshot), games = m_links.catalogue->games()] {
        auto rows = build_library_folder_items(snapshot, games);
        base::post_to_ui([library, latest, serial, rows = std::move(rows)]() mutable {
            if (library.isNull() || latest->load() != serial) return;
            library->library_folder_rows().set_rows(std::move(rows));
        });
    });
    write_folder_label(*m_library, config);
}

void StorageController::files_moved(const std::string& game_id) {
    if (auto owner = m_owner.lock()) owner->files_moved(game_id);
}

void StorageController::open_move_install(const QString& id_text) {
    if (m_library.isNull()) return;
    const std::string game_id = id_text.toStdString();
    const std::optional<api::GameEntry> game = m_links.catalogue->find(game_id);
    const std::string name = game ? game->name : game_id;
    const auto [dir, folder] = m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        return std::pair(core::content::game_install_dir(config, game_id),
                         core::content::game_library_folder(config, game_id));
    });
    m_library->set_move_game_id(id_text);
    // As the folder rows write it, so the dialog leaves that row out.
    m_library->set_move_source_folder(qtext(folder.string()));
    m_library->set_move_game_name(qtext(name));
    m_library->set_move_game_folder(qtext(dir.string()));
    m_library->set_move_in_progress(false);
    m_library->set_move_status_text({});
    m_library->set_move_install_open(true);
    // The next account does not get the dialog; a move under way goes on and ends as it would.
    m_move_closes_with_account =
        app::close_with_account(m_links.sessions.get(), weak_from_this(), [](StorageController& held) {
            if (!held.m_library.isNull()) held.m_library->set_move_install_open(false);
        });
}

void StorageController::confirm_move_install(const QString& id_text, const QString& folder_text) {
    if (m_library.isNull()) return;
    const std::string game_id = id_text.toStdString();
    const std::string destination = folder_text.toStdString();
    m_library->set_move_in_progress(true);
    m_library->set_move_status_text(qtext(kMovingText));
    storage_controller_log().info({{"game_id", game_id}}, "Moving game files to another library folder");

    auto ticket = m_links.content_activity->begin_move(game_id);
    if (!ticket) {
        finish_move(game_id, destination, std::unexpected(ticket.error()));
        return;
    }
    auto plan = m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        return resolve_move(config, *m_links.games, game_id, fs::path(destination));
    });
    if (!plan) {
        finish_move(game_id, destination, std::unexpected(plan.error()));
        return;
    }
    m_links.runtime->spawn(move_task(weak_from_this(), m_links, m_library, std::move(*plan), std::move(*ticket)));
}

// Closes the dialog, rebuilds the folder rows and tells the user how the move ended.
void StorageController::finish_move(const std::string& game_id, const std::string& destination,
                                    const MoveResult& result) {
    if (m_library.isNull()) return;
    m_library->set_move_in_progress(false);
    m_library->set_move_install_open(false);
    m_move_closes_with_account = {};
    m_links.settings.read([&](const core::state::config::LauncherConfig& config) { refresh_folder_rows(config); });
    const std::string icon = ui::brand_initial().toStdString();
    if (result) {
        if (m_links.toasts)
            m_links.toasts->show(ui::Toast{"success",
                                           icon,
                                           "Jogo Movido com Sucesso",
                                           fmt::format("Instalação transferida para {}", destination),
                                           "",
                                           {},
                                           {}});
        files_moved(game_id);
    } else {
        storage_controller_log().warn({{"game_id", game_id}}, "Moving the game's files failed: {}", result.error());
        // Refused because the game is starting or running: said as every such refusal says it.
        const bool game_running = result.error() == core::content::kCloseGameToContinueText;
        if (m_links.toasts)
            m_links.toasts->show(ui::Toast{
                "error",
                icon,
                game_running ? std::string(core::content::kGameRunningTitle) : std::string("Falha ao Mover Jogo"),
                result.error(),
                "",
                {},
                {}});
    }
}

// Copies on the blocking pool, records the new location under the lock, then hands the result and the
// move's record to the UI loop (the record ends there, after the library has dropped the old paths).
asio::awaitable<void> StorageController::move_task(std::weak_ptr<StorageController> owner, StorageLinks links,
                                                   QPointer<LibraryState> library, core::content::MovePlan plan,
                                                   core::content::ContentActivity::Ticket ticket) {
    MoveResult result;
    try {
        // Recorded under the lock as soon as the copy is checked, and on disk before the source is removed:
        // this job, off the UI thread, waits for the write. A write that fails undoes the move: the source
        // stays the game's install, as the file on disk still says.
        auto record = [settings = links.settings, plan]() -> std::expected<void, std::string> {
            std::optional<fs::path> before;
            auto written = std::make_shared<std::promise<core::state::SaveResult>>();
            auto answer = written->get_future();
            settings.change(
                [&](core::state::config::LauncherConfig& config) {
                    if (const auto found = config.game_locations.find(plan.game_id);
                        found != config.game_locations.end())
                        before = found->second;
                    core::content::record_move(config, plan);
                },
                [written](const core::state::SaveResult& saved) { written->set_value(saved); });
            const core::state::SaveResult saved = answer.get();
            if (saved) return {};
            storage_controller_log().warn({{"game_id", plan.game_id}}, "Could not save the game's new location: {}",
                                          saved.error().message);
            settings.change([&](core::state::config::LauncherConfig& config) {
                const auto found = config.game_locations.find(plan.game_id);
                if (found == config.game_locations.end() || found->second != plan.destination_folder) return false;
                if (before)
                    found->second = *before;
                else
                    config.game_locations.erase(found);
                return true;
            });
            return std::unexpected(saved.error().message);
        };
        auto job = [plan, library, record, runtime = links.runtime]() -> std::expected<void, std::string> {
            const auto measured = core::content::measure_tree(plan.source);
            const std::uint64_t total = measured ? measured->bytes : 0;
            int shown = -1;
            return core::content::execute_move(
                plan,
                [&](std::uint64_t done) {
                    if (total == 0) return true;
                    const int percent = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
                    if (percent == shown) return true;
                    shown = percent;
                    base::post_to_ui([library, percent] {
                        if (library.isNull() || !library->move_in_progress()) return;
                        library->set_move_status_text(qtext(fmt::format("{} ({}%)", kMovingText, percent)));
                    });
                    return true;
                },
                // A quit ends the move from its request on; the source stays the install.
                record, runtime->quit_token());
        };
        result = co_await links.runtime->run_blocking(std::move(job), "a move's copy");
    } catch (const std::exception& error) {
        result = std::unexpected(fmt::format("Erro ao executar migração de arquivos: {}", error.what()));
    }
    base::post_to_ui([owner, plan, result, ticket = std::move(ticket)]() mutable {
        if (auto self = owner.lock()) self->finish_move(plan.game_id, plan.destination_folder.string(), result);
        ticket.release();
    });
}

// Removes what moves killed part-way left in the library folders, on the blocking pool: partial copies,
// and the sources of moves already recorded. Each removal runs under the engine's move record of its game,
// so no download, check, move or launch of that game runs meanwhile; a game busy now keeps its files for a
// later start or move. A removed copy may have been taken for the game's install, so the library looks at
// that game again.
void StorageController::discard_interrupted_moves() {
    const auto config = m_links.settings.file().copy();
    auto job = [config, settings = m_links.settings, games = m_links.games, activity = m_links.content_activity,
                owner = weak_from_this()] {
        std::optional<core::content::ContentActivity::Ticket> held;
        auto claim = [&](const std::string& game_id) {
            held.reset();  // the engine keeps one move record at a time
            if (!activity) return true;
            auto ticket = activity->begin_move(game_id);
            if (!ticket) {
                storage_controller_log().info({{"game_id", game_id}},
                                              "Partial copy of an interrupted move kept for now: {}", ticket.error());
                return false;
            }
            held = std::move(*ticket);
            if (games->launched_or_running(game_id)) {
                held.reset();
                storage_controller_log().info({{"game_id", game_id}},
                                              "Partial copy of an interrupted move kept for now: game running");
                return false;
            }
            return true;
        };
        const auto discarded = core::content::discard_interrupted_moves(config, claim);
        held.reset();
        if (discarded.empty()) return;
        base::post_to_ui([settings, owner, discarded] {
            auto self = owner.lock();
            if (!self) return;
            settings.read([&](const core::state::config::LauncherConfig& read) { self->refresh_folder_rows(read); });
            for (const auto& game_id : discarded) self->files_moved(game_id);
        });
    };
    m_links.runtime->spawn_blocking(std::move(job));
}

}  // namespace halvenport::library
