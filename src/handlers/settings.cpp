/*
 * Keeps one settings window for the process and turns its buttons into changes of the shared
 * configuration. Opening fills the fields from the state; saving reads them back, writes the file,
 * sets the autostart entry, hides the window and then asks for a new catalogue. Folder actions
 * change the configuration in one state call and report in a second one, which refreshes both
 * windows and shows the toast. Toasts, folder rows, catalogue and wizard are reached through weak
 * links, and are skipped silently until install_settings_services has filled these.
 */
#include "handlers/settings.hpp"

#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "core/config.hpp"
#include "core/desktop_entries.hpp"
#include "core/library.hpp"
#include "handlers/storage.hpp"
#include "ui/file_chooser.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/settings_window_state.hpp"

#include <QPointer>
#include <QThread>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace halvenport::handlers::settings {

namespace fs = std::filesystem;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::settings">;

using ui::path_text;
using ui::qtext;
using ui::SettingsWindowState;

// The one settings window of the process, once made; the engine owns it.
QPointer<SettingsWindowState>& window_slot() {
    // A QPointer turns null by itself when the window is destroyed, so callers get a live window
    // or null, and the next opening builds a new one.
    static QPointer<SettingsWindowState> slot;
    return slot;
}

// Weak, because links() keeps this in a static that lasts until the process ends; shared pointers
// would keep the slices alive just as long. Each use locks the one it needs and skips its step
// when that slice is gone.
struct Links {
    std::weak_ptr<const UpdateServices> update;
    std::weak_ptr<const ShellServices> shell;
    std::weak_ptr<const LibraryServices> library;
};

Links& links() {
    static Links value;
    return value;
}

void toast(ui::MainWindowState& win, const std::string& kind, const std::string& title, const std::string& message,
           const std::string& detail = {}) {
    const auto shell = links().shell.lock();
    // Calling an empty std::function throws, so the member is tested as well as the slice.
    if (!shell || !shell->show_toast) return;
    shell->show_toast(win, ui::Toast{kind, ui::MainWindowState::brand_initial().toStdString(), title, message, detail,
                                     std::nullopt, std::nullopt});
}

void refresh_folder_rows(ui::MainWindowState& win, core::AppState& state) {
    const auto library = links().library.lock();
    if (library && library->refresh_library_folder_models) library->refresh_library_folder_models(win, state);
}

// After a folder change: the settings window's fields and rows, the main window's rows and the toast.
void after_folder_change(const HandlerContext& context, const std::expected<void, std::string>& result,
                         const std::string& ok_kind, const std::string& ok_title, const std::string& ok_message,
                         const std::string& failed_title) {
    context.app_state->with([&](core::AppState& state) {
        // Refilled after a failure too, so the window shows the folders the state really holds,
        // not the ones that were asked for.
        if (SettingsWindowState* window = window_slot().data()) fill_settings_window(state, *window);
        ui::MainWindowState* win = context.main_window.data();
        if (win == nullptr) return;
        refresh_folder_rows(*win, state);
        if (result)
            toast(*win, ok_kind, ok_title, ok_message);
        else
            toast(*win, "error", failed_title, result.error());
    });
}

// The program the autostart entry starts: the installed copy when there is one, else what the menu
// entry starts (an AppImage itself, never the temporary mount it runs from).
fs::path autostart_executable() {
    const fs::path installed = core::installed_launcher_path();
    std::error_code ec;
    // With an error code the test does not throw; a path that cannot be examined counts as absent
    // and the fallback below is used.
    if (fs::exists(installed, ec)) return installed;
    return core::launcher_executable_path();
}

// The values are applied, written and reported inside one state call, so other users of the state
// do not meet half of the new settings.
void save(const HandlerContext& context, const QString& server_url, const QString& install_dir,
          const QString& extra_args, bool start_with_system, bool auto_update) {
    context.app_state->with([&](core::AppState& state) {
        auto& config = state.config;
        config.server_url = server_url.toStdString();
        config.install_dir = fs::path(install_dir.toStdString());
        // A directory that is no library folder leaves none marked default; that is what was asked.
        (void)core::set_default_library_folder(config, config.install_dir);
        // The single text field is cut into separate arguments here; fill_settings_window joins
        // them again with one space, so the list {-a, -b} is shown as "-a -b".
        config.extra_args = base::split_at_white_space(extra_args.toStdString());
        config.start_with_system = start_with_system;
        config.auto_update = auto_update;
        // Kept for the toast at the end. Autostart, hiding the window and refreshing the rows
        // follow whether or not the write succeeded.
        const auto saved = core::config::save_config(config);
        if (!saved) log().warn({{"error", saved.error().message}}, "Settings not saved");
        (void)core::set_autostart(autostart_executable(), config.start_with_system);

        if (SettingsWindowState* window = window_slot().data()) {
            fill_settings_window(state, *window);
            if (QQuickWindow* shown = window->window()) shown->hide();
        }
        ui::MainWindowState* win = context.main_window.data();
        if (win == nullptr) return;
        refresh_folder_rows(*win, state);
        win->library().set_status_text(QStringLiteral("Configurações salvas. Atualizando catálogo..."));
        // The values apply in memory either way, but a failed write must not read as success.
        if (saved)
            toast(*win, "success", "Configurações Salvas", "As configurações foram aplicadas com sucesso.");
        else
            toast(*win, "error", "Erro ao Salvar Configurações", "As configurações não puderam ser gravadas.",
                  saved.error().message);
    });
    // Placed after the state call, so the refresh does not begin while this function still holds
    // the state. It runs after a failed write too, since the new server address is already set in
    // memory.
    const auto library = links().library.lock();
    if (ui::MainWindowState* win = context.main_window.data(); win && library && library->refresh_catalog)
        library->refresh_catalog(*win, context);
}

void add_folder(const HandlerContext& context) {
    // The answer comes later, when the caller's frame may be gone, so the callback owns a copy of
    // the context instead of a reference.
    context.file_chooser->choose(
        {.title = QStringLiteral("Adicionar Pasta de Biblioteca de Jogos"), .filters = {}, .folder = true},
        [context](std::optional<fs::path> chosen) {
            if (!chosen) return;
            const std::string path = chosen->string();
            const auto added = context.app_state->with(
                [&](core::AppState& state) { return core::add_library_folder(state.config, *chosen, std::nullopt); });
            // The change has left its state call before this opens another one, so the two are
            // never nested.
            after_folder_change(context, added, "success", "Pasta Adicionada",
                                fmt::format("Nova pasta adicionada: {}", path), "Erro ao Adicionar Pasta");
        });
}

void browse_install_dir(const HandlerContext& context) {
    // The callback looks the window up again when the answer arrives, because it may have been
    // destroyed in the meantime; the choice is then dropped.
    context.file_chooser->choose(
        {.title = QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), .filters = {}, .folder = true},
        [](std::optional<fs::path> chosen) {
            // Stored only when the settings are saved.
            if (SettingsWindowState* window = window_slot().data(); window && chosen)
                window->set_install_dir(path_text(*chosen));
        });
}

void open_folder(const QString& path) {
    const fs::path dir(path.toStdString());
    std::error_code ignored;
    // Makes a missing directory first, so that xdg-open has something to show. An error is ignored
    // and the opening is still tried.
    fs::create_directories(dir, ignored);
    (void)base::spawn_detached({"xdg-open", dir.string()});
}

void remove_folder(const HandlerContext& context, const QString& path) {
    const auto removed = context.app_state->with(
        [&](core::AppState& state) { return core::remove_library_folder(state.config, fs::path(path.toStdString())); });
    after_folder_change(context, removed, "info", "Pasta Removida", "Pasta de biblioteca removida com sucesso.",
                        "Não foi possível remover");
}

void make_default_folder(const HandlerContext& context, const QString& path) {
    // Changes the default at once, without the save button, unlike browse_install_dir, which only
    // fills the field.
    const auto made = context.app_state->with([&](core::AppState& state) {
        return core::set_default_library_folder(state.config, fs::path(path.toStdString()));
    });
    after_folder_change(context, made, "success", "Biblioteca Padrão Atualizada",
                        fmt::format("Novas instalações serão direcionadas para {}", path.toStdString()), "Erro");
}

// Every callback runs only on the UI thread and only while its window exists.
void connect(SettingsWindowState& window, const HandlerContext& context) {
    QPointer<SettingsWindowState> weak(&window);
    QThread* const ui_thread = context.ui_thread;
    // Wraps an action in both checks. Accepting any number of arguments lets one wrapper serve
    // signals with none, as for add_folder, up to five, as for save. The thread is compared first,
    // because the QPointer is only dependable on the window's own thread; a call from elsewhere is
    // dropped, not queued.
    const auto on = [weak, ui_thread](auto action) {
        return [weak, ui_thread, action](auto&&... args) {
            if (QThread::currentThread() != ui_thread || weak.isNull()) return;
            action(*weak, args...);
        };
    };
    window.on_close_settings().set_handler(on([](SettingsWindowState& w) {
        if (w.window()) w.window()->hide();
    }));
    window.on_minimize_settings().set_handler(on([](SettingsWindowState& w) {
        if (w.window()) w.window()->showMinimized();
    }));
    window.on_launch_setup_wizard().set_handler(on([context](SettingsWindowState& w) {
        if (w.window()) w.window()->hide();
        const auto update = links().update.lock();
        if (update && update->open_setup_wizard) update->open_setup_wizard(context);
    }));
    // Three texts come first, then start_with_system and auto_update. The two flags have the same
    // type, so swapping them would compile and store each under the other's name.
    window.on_save_settings().set_handler(
        on([context](SettingsWindowState&, const QString& server_url, const QString& install_dir,
                     const QString& extra_args, bool start_with_system, bool auto_update) {
            save(context, server_url, install_dir, extra_args, start_with_system, auto_update);
        }));
    window.on_add_folder().set_handler(on([context](SettingsWindowState&) { add_folder(context); }));
    window.on_browse_install_dir().set_handler(on([context](SettingsWindowState&) { browse_install_dir(context); }));
    window.on_open_folder().set_handler(on([](SettingsWindowState&, const QString& path) { open_folder(path); }));
    window.on_remove_folder().set_handler(
        on([context](SettingsWindowState&, const QString& path) { remove_folder(context, path); }));
    window.on_make_default_folder().set_handler(
        on([context](SettingsWindowState&, const QString& path) { make_default_folder(context, path); }));
}

}  // namespace

// Overwrites anything typed but not saved. The callers here hold the state for the whole call,
// since the function reads through references into it.
void fill_settings_window(const core::AppState& state, SettingsWindowState& window) {
    const auto& config = state.config;
    window.library_folders().set_rows(storage::build_library_folder_items(state));
    window.set_server_url(qtext(config.server_url));
    window.set_install_dir(path_text(core::default_library_path(config)));
    QStringList args;
    for (const auto& arg : config.extra_args) args.append(qtext(arg));
    window.set_extra_args(args.join(QLatin1Char(' ')));
    window.set_start_with_system(config.start_with_system);
    window.set_auto_update(config.auto_update);
}

SettingsWindowState* settings_window() {
    return window_slot().data();
}

void open_settings_window(const HandlerContext& context) {
    // True on the first opening and again if the window was destroyed. Handlers are attached only
    // in this branch; a window that was merely hidden keeps the ones it has. If creation fails the
    // slot stays null, so the next opening tries again.
    if (window_slot().isNull()) {
        auto created = ui::create_state_window<SettingsWindowState>(context.main_window_handle,
                                                                    QStringLiteral("SettingsWindow.qml"));
        if (!created) {
            log().error("Falha ao instanciar SettingsWindow: {}", created.error());
            return;
        }
        window_slot() = *created;
        connect(**created, context);
    }
    SettingsWindowState& window = *window_slot();
    // Done at every opening: a directory picked but never saved, for example, disappears from the
    // field here.
    context.app_state->with([&](core::AppState& state) { fill_settings_window(state, window); });
    if (QQuickWindow* shown = window.window()) ui::bring_to_front(*shown);
}

void register_settings_callbacks(ui::MainWindowState& win, const HandlerContext& context) {
    QThread* const ui_thread = context.ui_thread;
    win.on_open_settings().set_handler([context, ui_thread] {
        if (QThread::currentThread() == ui_thread) open_settings_window(context);
    });
}

void install_settings_services(const std::shared_ptr<UpdateServices>& update,
                               const std::shared_ptr<const ShellServices>& shell,
                               const std::shared_ptr<const LibraryServices>& library) {
    // Replaces all three links together. What goes into `update` below is a plain function, so the
    // slice holds no captured reference, not even to itself.
    links() = Links{update, shell, library};
    update->register_settings_callbacks = &register_settings_callbacks;
}

}  // namespace halvenport::handlers::settings
