#include "handlers/storage.hpp"

#include "base/format.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/activity.hpp"
#include "core/config.hpp"
#include "core/installer.hpp"
#include "core/library.hpp"
#include "core/safe_paths.hpp"
#include "handlers/library.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"

#include <QPointer>
#include <QThread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::handlers::storage {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::storage">;

using ui::qtext;

constexpr std::string_view kMovingText = "Movendo arquivos da instalação... Aguarde.";

// How a move ended: the files moved (true), nothing had to move (false), or why it failed.
using MoveResult = std::expected<bool, std::string>;

// Closes the dialog, rebuilds the folder rows and tells the user how the move ended.
void finish_move(ui::MainWindowState& win, const HandlerContext& context, const StorageServices& services,
                 const std::string& game_id, const std::string& destination, const MoveResult& result) {
    win.library().set_move_in_progress(false);
    win.library().set_move_install_open(false);
    context.app_state->with(
        [&](core::AppState& state) { services.library->refresh_library_folder_models(win, state); });
    if (result) {
        services.shell->show_toast(win, ui::Toast{"success",
                                                  ui::MainWindowState::brand_initial().toStdString(),
                                                  "Jogo Movido com Sucesso",
                                                  fmt::format("Instalação transferida para {}", destination),
                                                  "",
                                                  {},
                                                  {}});
        if (*result) library::game_files_moved(win, game_id);
    } else {
        log().warn({{"game_id", game_id}}, "Moving the game's files failed: {}", result.error());
        // Refused because the game is starting or running: said as every such refusal says it.
        const bool game_running = result.error() == core::kCloseGameToContinueText;
        services.shell->show_toast(
            win, ui::Toast{"error",
                           ui::MainWindowState::brand_initial().toStdString(),
                           game_running ? std::string(core::kGameRunningTitle) : std::string("Falha ao Mover Jogo"),
                           result.error(),
                           "",
                           {},
                           {}});
    }
}

// What stands in the way of moving the game, read under the shared-state lock: the game launched or
// running, or a paused download whose staged files belong to the game's current folder.
std::expected<core::MovePlan, std::string> resolve_move(core::AppState& state, const std::string& game_id,
                                                        const fs::path& destination) {
    if (state.launched_or_running(game_id)) return std::unexpected(std::string(core::kCloseGameToContinueText));
    const auto layout = core::InstallLayout::make(core::game_library_folder(state.config, game_id), game_id);
    std::error_code error;
    if (layout && fs::exists(layout->staging_dir(), error))
        return std::unexpected(std::string(core::kBusyWithDownloadText));
    return core::plan_move(state.config, game_id, destination);
}

// Copies on the blocking pool, records the new location under the lock, then hands the result and the
// move's record to the UI loop (the record ends there, after the library has dropped the old paths).
asio::awaitable<void> move_task(HandlerContext context, StorageServices services, QPointer<ui::MainWindowState> window,
                                core::MovePlan plan, core::ContentActivity::Ticket ticket) {
    MoveResult result;
    try {
        // Recorded under the lock as soon as the copy is checked, before the source is removed.
        auto record = [shared = context.app_state, plan] {
            shared->with([&](core::AppState& state) {
                core::record_move(state.config, plan);
                if (auto saved = core::config::save_config(state.config); !saved)
                    log().warn({{"game_id", plan.game_id}}, "Could not save the game's new location");
            });
        };
        auto job = [plan, window, record]() -> std::expected<void, std::string> {
            const auto measured = core::measure_tree(plan.source);
            const std::uint64_t total = measured ? measured->bytes : 0;
            int shown = -1;
            return core::execute_move(
                plan,
                [&](std::uint64_t done) {
                    if (total == 0) return true;
                    const int percent = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
                    if (percent == shown) return true;
                    shown = percent;
                    base::post_to_ui([window, percent] {
                        if (window.isNull() || !window->library().move_in_progress()) return;
                        window->library().set_move_status_text(qtext(fmt::format("{} ({}%)", kMovingText, percent)));
                    });
                    return true;
                },
                record);
        };
        auto moved = co_await context.runtime->run_blocking(std::move(job));
        if (moved)
            result = true;
        else
            result = std::unexpected(std::move(moved.error()));
    } catch (const std::exception& error) {
        result = std::unexpected(fmt::format("Erro ao executar migração de arquivos: {}", error.what()));
    }
    base::post_to_ui([context, services, window, plan, result, ticket = std::move(ticket)]() mutable {
        if (!window.isNull())
            finish_move(*window, context, services, plan.game_id, plan.destination_folder.string(), result);
        ticket.release();
    });
}

// Where a window's folder rows are built: the runtime its storage callbacks were registered with, and
// the number of the latest refresh, so that an older result never replaces a newer one.
struct FolderRowsBuilder {
    QPointer<ui::MainWindowState> window;
    base::Runtime* runtime = nullptr;
    std::shared_ptr<std::atomic<std::uint64_t>> latest = std::make_shared<std::atomic<std::uint64_t>>(0);
};

core::Cell<FolderRowsBuilder>& folder_rows_builder() {
    static core::Cell<FolderRowsBuilder> cell;
    return cell;
}

// Removes the copies that moves killed part-way left in the library folders, on the blocking pool.
// Each copy goes under the engine's move record of its game, so no download, check, move or launch of
// that game runs meanwhile; a game busy now keeps its copy for a later start or move. A removed copy
// may have been taken for the game's install, so the library looks at that game again.
void discard_interrupted_moves(QPointer<ui::MainWindowState> window, const HandlerContext& context) {
    const auto config = context.app_state->with([](core::AppState& state) { return state.config; });
    auto job = [config, state = context.app_state, activity = context.content_activity, window] {
        std::optional<core::ContentActivity::Ticket> held;
        auto claim = [&](const std::string& game_id) {
            held.reset();  // the engine keeps one move record at a time
            if (!activity) return true;
            auto ticket = activity->begin_move(game_id);
            if (!ticket) {
                log().info({{"game_id", game_id}}, "Partial copy of an interrupted move kept for now: {}",
                           ticket.error());
                return false;
            }
            held = std::move(*ticket);
            if (state->with([&](core::AppState& locked) { return locked.launched_or_running(game_id); })) {
                held.reset();
                log().info({{"game_id", game_id}}, "Partial copy of an interrupted move kept for now: game running");
                return false;
            }
            return true;
        };
        const auto discarded = core::discard_interrupted_moves(config, claim);
        held.reset();
        if (discarded.empty()) return;
        base::post_to_ui([state, window, discarded] {
            if (window.isNull()) return;
            state->with([&](core::AppState& locked) { refresh_library_folder_models(*window, locked); });
            for (const auto& game_id : discarded) library::game_files_moved(*window, game_id);
        });
    };
    context.runtime->spawn_blocking(std::move(job));
}

class StorageHandler {
public:
    StorageHandler(ui::MainWindowState& win, HandlerContext context, StorageServices services)
        : m_window(&win), m_context(std::move(context)), m_services(std::move(services)) {}

    void open_move_install(const QString& id_text) {
        ui::MainWindowState* win = m_window.data();
        if (!win) return;
        const std::string game_id = id_text.toStdString();
        std::string name;
        fs::path dir;
        m_context.app_state->with([&](core::AppState& state) {
            const api::GameEntry* game = state.find_game(game_id);
            name = game ? game->name : game_id;
            dir = core::game_install_dir(state.config, game_id);
        });
        win->library().set_move_game_id(id_text);
        win->library().set_move_game_name(qtext(name));
        win->library().set_move_game_folder(qtext(dir.string()));
        win->library().set_move_in_progress(false);
        win->library().set_move_status_text({});
        win->library().set_move_install_open(true);
    }

    void confirm_move_install(const QString& id_text, const QString& folder_text) {
        ui::MainWindowState* win = m_window.data();
        if (!win) return;
        const std::string game_id = id_text.toStdString();
        const std::string destination = folder_text.toStdString();
        win->library().set_move_in_progress(true);
        win->library().set_move_status_text(qtext(kMovingText));
        log().info({{"game_id", game_id}}, "Moving game files to another library folder");

        auto ticket = m_context.content_activity->begin_move(game_id);
        if (!ticket) {
            finish_move(*win, m_context, m_services, game_id, destination, std::unexpected(ticket.error()));
            return;
        }
        auto plan = m_context.app_state->with(
            [&](core::AppState& state) { return resolve_move(state, game_id, fs::path(destination)); });
        if (!plan) {
            finish_move(*win, m_context, m_services, game_id, destination, std::unexpected(plan.error()));
            return;
        }
        if (plan->nothing_to_do()) {
            finish_move(*win, m_context, m_services, game_id, destination, false);
            return;
        }
        m_context.runtime->spawn(move_task(m_context, m_services, m_window, std::move(*plan), std::move(*ticket)));
    }

private:
    QPointer<ui::MainWindowState> m_window;
    HandlerContext m_context;
    StorageServices m_services;
};

}  // namespace

QList<ui::LibraryFolderItem> build_library_folder_items(const core::AppState& state) {
    std::vector<std::string> ids;
    ids.reserve(state.catalog.size());
    for (const auto& game : state.catalog) ids.push_back(game.id);

    QList<ui::LibraryFolderItem> rows;
    for (const auto& folder : core::list_library_folders(state.config)) {
        ui::LibraryFolderItem row;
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
        for (const auto& id : core::installed_games_in_folder(folder.path, ids)) {
            const api::GameEntry* game = state.find_game(id);
            names.push_back(game ? game->name : id);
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

void refresh_library_folder_models(ui::MainWindowState& win, core::AppState& state) {
    const auto builder = folder_rows_builder().get();
    if (!builder || builder->window.isNull() || builder->window.data() != &win || builder->runtime == nullptr) {
        win.library().library_folder_rows().set_rows(build_library_folder_items(state));
    } else {
        // Free space and the folder walk can hang on a network folder: they run on the blocking pool,
        // over a copy of what they read, and the rows come back to the UI loop.
        core::AppState snapshot;
        snapshot.config.install_dir = state.config.install_dir;
        snapshot.config.library_folders = state.config.library_folders;
        snapshot.catalog = state.catalog;
        const std::uint64_t serial = ++*builder->latest;
        builder->runtime->spawn_blocking(
            [window = builder->window, latest = builder->latest, serial, snapshot = std::move(snapshot)] {
                auto rows = build_library_folder_items(snapshot);
                base::post_to_ui([window, latest, serial, rows = std::move(rows)]() mutable {
                    if (window.isNull() || latest->load() != serial) return;
                    window->library().library_folder_rows().set_rows(std::move(rows));
                });
            });
    }
    // Without a selected game the detail page shows no folder.
    win.library().set_library_folder_label(
        state.selected_game_id.empty() ? QString()
                                       : qtext(core::library_folder_label(state.config, state.selected_game_id)));
}

void install_storage_services(const std::shared_ptr<LibraryServices>& library,
                              const std::shared_ptr<const ShellServices>& shell) {
    library->refresh_library_folder_models = &refresh_library_folder_models;
    library->register_storage_callbacks = [shell = weakly(shell), self = weakly(library)](
                                              ui::MainWindowState& win, const HandlerContext& context) {
        register_storage_callbacks(win, context, {shell.lock(), self.lock()});
    };
}

void register_storage_callbacks(ui::MainWindowState& win, const HandlerContext& context, StorageServices services) {
    folder_rows_builder().fill(FolderRowsBuilder{QPointer<ui::MainWindowState>(&win), context.runtime});
    discard_interrupted_moves(QPointer<ui::MainWindowState>(&win), context);
    auto handler = std::make_shared<StorageHandler>(win, context, std::move(services));
    QThread* const ui_thread = context.ui_thread;
    // The window owns its callbacks, and with them the handler.
    win.library().on_open_move_install().set_handler([handler, ui_thread](const QString& game_id) {
        if (QThread::currentThread() == ui_thread) handler->open_move_install(game_id);
    });
    win.library().on_confirm_move_install().set_handler(
        [handler, ui_thread](const QString& game_id, const QString& folder) {
            if (QThread::currentThread() == ui_thread) handler->confirm_move_install(game_id, folder);
        });
}

}  // namespace halvenport::handlers::storage
