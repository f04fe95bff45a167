/*
 * Runs the settings window: fills it from the stored configuration and carries its actions to the
 * library folders, the launcher switches and the autostart entry. Adding, removing or choosing a
 * default folder takes effect at once through change_folders(), while the typed values wait for
 * save(). Writes may answer on other threads, so their callbacks hold a weak pointer and post to
 * the UI thread before touching the controller. Problems go through refuse(), which writes into
 * the window while it is visible and shows a toast otherwise.
 */
#include "system/settings_controller.hpp"

#include "base/module_logger.hpp"
#include "base/runtime.hpp"
#include "base/text.hpp"
#include "base/ui_post.hpp"
#include "core/content/library.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "core/state/config.hpp"
#include "system/make_system_window.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/window_part.hpp"

#include <QQuickWindow>

#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace halvenport::system {

namespace fs = std::filesystem;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto settings_controller_log = base::module_logger<"halvenport::handlers::settings">;

using ui::path_text;
using ui::qtext;

// The program the autostart entry starts: the installed copy when there is one, else what the menu
// entry starts (an AppImage itself, never the temporary mount it runs from).
fs::path autostart_executable() {
    const fs::path installed = core::desktop::installed_launcher_path();
    std::error_code ec;
    // The error_code overload does not throw on a file system error: a path that cannot be
    // examined counts as not installed, and the fallback below is used.
    if (fs::exists(installed, ec)) return installed;
    return core::desktop::launcher_executable_path();
}

// One callback per write an action waits for; once all have answered, `done` hears the first failure in
// the order of the parts, or success. Called on whichever thread answers last.
std::vector<core::state::SaveDone> joined_saves(std::size_t parts,
                                                std::function<void(const core::state::SaveResult&)> done) {
    struct Joined {
        std::mutex mutex;
        std::vector<std::optional<core::state::SaveResult>> results;
        std::size_t left = 0;
        std::function<void(const core::state::SaveResult&)> done;
    };
    // The record lives as long as any of the callbacks does, so the caller may drop its vector
    // after handing them out.
    auto joined = std::make_shared<Joined>();
    joined->results.resize(parts);
    joined->left = parts;
    joined->done = std::move(done);
    std::vector<core::state::SaveDone> each;
    for (std::size_t part = 0; part < parts; ++part) {
        // Each callback fills its own slot and must be called once, as a second call would count
        // down for a part still unanswered. With two parts, the first answer takes `left` from 2
        // to 1 and returns; the second reaches 0 and goes on. If a part is never called, `done`
        // never runs.
        each.emplace_back([joined, part](const core::state::SaveResult& result) {
            core::state::SaveResult whole;
            {
                std::lock_guard lock(joined->mutex);
                joined->results[part] = result;
                if (--joined->left > 0) return;
                // Every slot is filled once `left` is 0, so the dereference holds. The scan goes
                // by index, not arrival: part 0's error wins over part 1's even when part 1 failed
                // first.
                for (const auto& answered : joined->results)
                    if (!*answered) {
                        whole = *answered;
                        break;
                    }
            }
            // Called after the lock is released, so `done` can take its time without holding the
            // mutex.
            joined->done(whole);
        });
    }
    return each;
}

}  // namespace

void fill_settings_window(const core::state::config::LauncherConfig& config, LibraryFolders& library,
                          SettingsWindowState& window) {
    window.library_folders().set_rows(library.folder_rows());
    window.set_server_url(qtext(config.server_url));
    window.set_install_dir(path_text(core::content::default_library_path(config)));
    QStringList args;
    for (const auto& arg : config.extra_args) args.append(qtext(arg));
    // The window edits the arguments as one line: "-a" and "-b" show as "-a -b", which save()
    // splits at white space again.
    window.set_extra_args(args.join(QLatin1Char(' ')));
    window.set_start_with_system(config.start_with_system);
    window.set_desktop_integration(core::desktop::desktop_integration_enabled());
    window.set_auto_update(config.auto_update);
}

// Writing the entry can wait long for a disk busy with other programs' writes, so a save hands it to the
// blocking pool. Writes take turns, and each writes the wish of the latest save: whichever runs last, the
// entry ends as the last save asked.
struct SettingsController::AutostartWrites {
    std::atomic<bool> wanted{false};
    std::mutex writing;

    void write() {
        // `wanted` is read only once the lock is held. If one save asks for true and the next for
        // false, a job of the first that was still waiting for the lock writes false too.
        std::lock_guard lock(writing);
        (void)core::desktop::set_autostart(autostart_executable(), wanted.load());
    }
};

SettingsController::SettingsController(QQmlEngine* engine, core::state::LauncherSwitchesWriter switches,
                                       ui::Toasts& toasts, LibraryFolders& library, SettingsLinks links)
    : m_engine(engine),
      m_switches(std::move(switches)),
      m_toasts(toasts),
      m_library(library),
      m_links(std::move(links)),
      m_autostart(std::make_shared<AutostartWrites>()) {}

void SettingsController::open() {
    // The window is made once and only hidden on closing. When creation fails, m_window stays null
    // and the next open() tries again.
    if (!m_window) {
        auto created = make_window<SettingsWindowState>(m_engine, QStringLiteral("SettingsWindow.qml"));
        if (!created) {
            settings_controller_log().error("Falha ao instanciar SettingsWindow: {}", created.error());
            return;
        }
        m_window = std::move(*created);
        connect_window();
    }
    // A kept window still holds its last refusal and any values left unsaved, so both are replaced
    // before it is shown.
    clear_refusal();
    refill_window();
    if (QQuickWindow* shown = m_window->window()) ui::bring_to_front(*shown);
}

void SettingsController::connect_window() {
    const auto self = shared_from_this();
    SettingsWindowState& w = *m_window;
    w.on_close_settings().set_handler(ui::bind(self, &SettingsController::close_settings));
    w.on_minimize_settings().set_handler(ui::bind(self, &SettingsController::minimize_settings));
    w.on_launch_setup_wizard().set_handler(ui::bind(self, &SettingsController::launch_setup_wizard));
    w.on_save_settings().set_handler(ui::bind(self, &SettingsController::save));
    w.on_add_folder().set_handler(ui::bind(self, &SettingsController::add_folder));
    w.on_browse_install_dir().set_handler(ui::bind(self, &SettingsController::browse_install_dir));
    w.on_open_folder().set_handler(ui::bind(self, &SettingsController::open_folder));
    w.on_remove_folder().set_handler(ui::bind(self, &SettingsController::remove_folder));
    w.on_make_default_folder().set_handler(ui::bind(self, &SettingsController::make_default_folder));
}

void SettingsController::toast(const std::string& kind, const std::string& title, const std::string& message,
                               const std::string& detail) {
    m_toasts.show(
        ui::Toast{kind, ui::brand_initial().toStdString(), title, message, detail, std::nullopt, std::nullopt});
}

void SettingsController::refill_window() {
    if (!m_window) return;
    fill_settings_window(m_switches.file().copy(), m_library, *m_window);
}

// `edit` is captured by reference and its result is read below, so the library must run it before
// its change_folders() returns. An error from `edit` is reported as "nothing changed", so nothing
// is written and refuse() speaks at once; success is announced only after the write.
void SettingsController::change_folders(
    const std::function<std::expected<void, std::string>(core::state::config::LauncherConfig&)>& edit,
    const std::string& ok_kind, const std::string& ok_title, const std::string& ok_message,
    const std::string& failed_title) {
    // Shared because the write's answer can come after this method has returned, and it must still
    // know whether the edit was accepted.
    const auto result = std::make_shared<std::expected<void, std::string>>();
    // A change the file does not hold would be gone at the next start, so it is written at once; its
    // toast waits for the write.
    m_library.change_folders(
        [&](core::state::config::LauncherConfig& config) {
            *result = edit(config);
            return result->has_value();
        },
        [weak = weak_from_this(), result, ok_kind, ok_title, ok_message](const core::state::SaveResult& saved) {
            // The answer can arrive on the writer's thread, while the toasts and the window belong
            // to the UI thread.
            base::post_to_ui([weak, result, saved, ok_kind, ok_title, ok_message] {
                const auto self = weak.lock();
                // A refused edit wrote nothing and has had its toast.
                if (!self || !*result) return;
                if (saved)
                    self->toast(ok_kind, ok_title, ok_message);
                else
                    self->saved_failed(saved.error());
            });
        });
    refill_window();
    m_library.refresh_folder_rows();
    if (!*result) refuse(failed_title, result->error());
}

void SettingsController::saved_failed(const core::state::config::SaveError& error) {
    settings_controller_log().warn({{"error", error.message}}, "Settings not saved");
    refuse("Erro ao Salvar Configurações", "As configurações não puderam ser gravadas.", error.message);
}

void SettingsController::refuse(const std::string& title, const std::string& message, const std::string& detail) {
    // A write that fails after save() has closed the window finds it hidden and becomes a toast. A
    // folder refused during save() finds it open and is written into it, with any detail on a
    // second line.
    const QQuickWindow* shown = m_window ? m_window->window() : nullptr;
    if (shown == nullptr || !shown->isVisible()) {
        toast("error", title, message, detail);
        return;
    }
    m_window->set_refusal_title(qtext(title));
    m_window->set_refusal_message(qtext(detail.empty() ? message : message + "\n" + detail));
}

void SettingsController::clear_refusal() {
    if (!m_window) return;
    m_window->set_refusal_title({});
    m_window->set_refusal_message({});
}

void SettingsController::close_settings() {
    if (QQuickWindow* shown = m_window->window()) shown->hide();
}

void SettingsController::minimize_settings() {
    if (QQuickWindow* shown = m_window->window()) shown->showMinimized();
}

void SettingsController::launch_setup_wizard() {
    close_settings();
    if (m_links.open_setup_wizard) m_links.open_setup_wizard();
}

// The folder goes first because it can refuse the save; the switches, the autostart entry and the
// catalogue are touched only once it is accepted. When both writes fail, the folder's error is the
// one told, as it is part 0.
void SettingsController::save(const QString& server_url, const QString& install_dir, const QString& extra_args,
                              bool start_with_system, bool auto_update) {
    clear_refusal();
    // The values apply in memory at once; the toast waits for both writes, the library's folder and the
    // switches, and either failing fails the save: a failed write must not read as success.
    auto parts = joined_saves(2, [weak = weak_from_this()](const core::state::SaveResult& saved) {
        base::post_to_ui([weak, saved] {
            const auto self = weak.lock();
            if (!self) return;
            if (saved)
                self->toast("success", "Configurações Salvas", "As configurações foram aplicadas com sucesso.");
            else
                self->saved_failed(saved.error());
        });
    });
    // A folder that cannot hold a library refuses the whole save: nothing is stored, and the window stays
    // open with what was typed, to be corrected.
    if (auto allowed = save_default_library_folder(
            m_library, fs::path(install_dir.toStdString()),
            [](const std::string& why) {
                settings_controller_log().warn({{"error", why}}, "The typed library folder could not be added");
            },
            std::move(parts[0]));
        !allowed) {
        // On this path neither part is called, so the joined callback never runs and no success
        // toast follows.
        refuse("Erro ao Salvar Configurações", allowed.error());
        return;
    }
    bool start = false;
    // The edit refers to locals and sets `start`, so it has to run before change() returns;
    // write_autostart() reads `start` just below.
    m_switches.change(
        [&](core::state::config::LauncherConfig& config) {
            config.server_url = server_url.toStdString();
            config.extra_args = base::split_at_white_space(extra_args.toStdString());
            config.start_with_system = start_with_system;
            config.auto_update = auto_update;
            start = config.start_with_system;
        },
        std::move(parts[1]));
    write_autostart(start);

    // The kept window is refilled from the changed configuration. The catalogue is fetched last,
    // when the new server address is already in place.
    refill_window();
    close_settings();
    m_library.refresh_folder_rows();
    m_library.set_status_text(QStringLiteral("Configurações salvas. Atualizando catálogo..."));
    m_library.refresh_catalog();
}

void SettingsController::write_autostart(bool start) {
    m_autostart->wanted = start;
    if (m_links.runtime == nullptr) {
        m_autostart->write();
        return;
    }
    // The job shares ownership of the writes record, not of the controller, so it can finish after
    // the controller is gone.
    m_links.runtime->spawn_blocking([writes = m_autostart] { writes->write(); });
}

void SettingsController::add_folder() {
    clear_refusal();
    if (!m_links.file_chooser) return;
    m_links.file_chooser->choose(
        {.title = QStringLiteral("Adicionar Pasta de Biblioteca de Jogos"), .filters = {}, .folder = true},
        [weak = weak_from_this()](std::optional<fs::path> chosen) {
            // The answer may come after the controller is gone, and one without a folder changes
            // nothing.
            const auto self = weak.lock();
            if (!self || !chosen) return;
            const std::string path = chosen->string();
            self->change_folders(
                [&](core::state::config::LauncherConfig& config) {
                    return core::content::add_library_folder(config, *chosen, std::nullopt);
                },
                "success", "Pasta Adicionada", fmt::format("Nova pasta adicionada: {}", path),
                "Erro ao Adicionar Pasta");
        });
}

void SettingsController::browse_install_dir() {
    clear_refusal();
    if (!m_links.file_chooser) return;
    // Starts at the window's current install_dir, which may be an earlier choice not saved yet.
    m_links.file_chooser->choose(
        {.title = QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"),
         .filters = {},
         .folder = true,
         .start_folder = m_window ? fs::path(m_window->install_dir().toStdString()) : fs::path()},
        [weak = weak_from_this()](std::optional<fs::path> chosen) {
            // Stored only when the settings are saved.
            const auto self = weak.lock();
            if (self && self->m_window && chosen) self->m_window->set_install_dir(path_text(*chosen));
        });
}

void SettingsController::open_folder(const QString& path) {
    if (m_links.open_folder) m_links.open_folder(path.toStdString());
}

void SettingsController::remove_folder(const QString& path) {
    clear_refusal();
    // The error text of remove_library_folder() becomes the refusal's message, under the last
    // title given here.
    change_folders(
        [&](core::state::config::LauncherConfig& config) {
            return core::content::remove_library_folder(config, fs::path(path.toStdString()));
        },
        "info", "Pasta Removida", "Pasta de biblioteca removida com sucesso.", "Não foi possível remover");
}

void SettingsController::make_default_folder(const QString& path) {
    clear_refusal();
    // Unlike browse_install_dir(), this changes the configuration at once, without waiting for
    // save().
    change_folders(
        [&](core::state::config::LauncherConfig& config) {
            return core::content::set_default_library_folder(config, fs::path(path.toStdString()));
        },
        "success", "Biblioteca Padrão Atualizada",
        fmt::format("Novas instalações serão direcionadas para {}", path.toStdString()), "Erro");
}

}  // namespace halvenport::system
