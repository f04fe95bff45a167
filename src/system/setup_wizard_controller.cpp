/*
 * Runs the first-time setup wizard from its opening to the hand-over to the next window. The
 * window is made once, then refilled from the configuration at every open. Starting an
 * installation checks the folder on the UI thread, packs the choices into a shared job and spawns
 * a coroutine that installs on a blocking pool. Progress, failure and success come back as posts
 * to the UI thread, and the choices are stored only after success. Finishing then leads to the
 * main window, the login window or a shutdown request.
 */
#include "system/setup_wizard_controller.hpp"

#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "core/content/library.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "system/make_system_window.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <exception>
#include <utility>

namespace halvenport::system {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto setup_wizard_controller_log = base::module_logger<"halvenport::handlers::setup_wizard">;

using ui::path_text;

// A write of the wizard's choices that failed: the choices hold for this run all the same.
void log_unsaved(const core::state::SaveResult& saved) {
    if (!saved)
        setup_wizard_controller_log().warn("Could not save the configuration after setup: {}", saved.error().message);
}

// Stores what the wizard installed: the folder through the library, the other choices through the
// switches; both apply at once and are written off the UI thread.
void store_choices(LibraryFolders& folders, const core::state::LauncherSwitchesWriter& switches,
                   const fs::path& library, bool menu_entry, bool autostart, bool auto_update) {
    // Serves both ways the library can refuse: as the callback handed to the save, and directly
    // below when the call itself returns an error. Neither stops the switches from being stored.
    const auto not_added = [](const std::string& why) {
        setup_wizard_controller_log().warn("The chosen library folder could not be added: {}", why);
    };
    // Checked before the installation started; refused only when the folders changed meanwhile.
    if (auto allowed = save_default_library_folder(folders, library, not_added, log_unsaved); !allowed)
        not_added(allowed.error());
    switches.change(
        [&](core::state::config::LauncherConfig& config) {
            config.start_with_system = autostart;
            config.auto_update = auto_update;
            config.menu_shortcut = menu_entry;
            // From here on cancel_setup hides the wizard instead of requesting a shutdown, even if
            // finish_setup is never reached.
            config.setup_completed = true;
        },
        log_unsaved);
}

}  // namespace

// The returned reporter may be called from the installing thread: it touches no window itself and
// only posts. The status is turned into an owned text before posting, because a string_view may
// dangle by the time the UI thread runs the closure. Whether the wizard still exists is tested
// there, not when the stage is reported.
app::SetupStageReport post_stages_to(QPointer<SetupWizardWindowState> wizard) {
    return [wizard = std::move(wizard)](float progress, std::string_view status) {
        base::post_to_ui([wizard, progress, text = ui::qtext(status)] {
            if (wizard.isNull()) return;
            wizard->set_install_progress(progress);
            wizard->set_install_status(text);
        });
    };
}

// What one installation needs, shared by its task and its blocking job (held by pointer: the
// coroutine frame keeps only a shared_ptr of it). The controller is reached only on the UI thread.
struct SetupWizardController::Installation {
    // Weak, so a running installation does not keep the controller alive. If the controller is
    // gone when the job ends, installation_done is skipped and the choices are not stored.
    std::weak_ptr<SetupWizardController> controller;
    base::Runtime* runtime = nullptr;
    std::chrono::milliseconds stage_pause{};
    app::SetupInstallOptions options;
    // Kept beside the options because the installer is not given it; only store_choices reads it.
    bool auto_update = true;
    QPointer<SetupWizardWindowState> wizard;
};

// The runtime and the library are held by reference and must outlive the controller. No window is
// made or connected here: connect_window needs shared_from_this, which does not work inside a
// constructor.
SetupWizardController::SetupWizardController(QQmlEngine* engine, core::state::LauncherSwitchesWriter switches,
                                             base::Runtime& runtime, LibraryFolders& library, SetupWizardLinks links)
    : m_engine(engine),
      m_switches(std::move(switches)),
      m_runtime(runtime),
      m_library(library),
      m_links(std::move(links)) {}

void SetupWizardController::open() {
    // When making the window fails, m_window stays null, so the next open tries again.
    if (!m_window) {
        auto made = make_window<SetupWizardWindowState>(m_engine, QStringLiteral("SetupWizardWindow.qml"));
        if (!made) {
            setup_wizard_controller_log().error("Falha ao instanciar SetupWizardWindow: {}", made.error());
            return;
        }
        m_window = std::move(*made);
        connect_window();
    }
    SetupWizardWindowState& w = *m_window;
    const core::state::config::LauncherConfig config = m_switches.file().copy();
    w.set_library_folder(path_text(config.install_dir));
    // A side-by-side profile leaves the desktop alone and runs from where it is: its wizard offers
    // none of that, so the summary tells what was done.
    const bool integrate = core::desktop::desktop_integration_enabled();
    w.set_desktop_integration(integrate);
    // Only forced off, never reset to on: with integration the option keeps what the window
    // already holds, as the configuration is not asked for it. The two options combined with
    // `integrate` below show false in a side-by-side profile even when the stored value is true.
    if (!integrate) w.set_option_desktop_shortcut(false);
    w.set_option_start_with_system(integrate && config.start_with_system);
    w.set_option_auto_update(config.auto_update);
    w.set_option_menu_shortcut(integrate && config.menu_shortcut);
    w.set_install_error({});
    w.set_install_progress(0);
    w.set_launcher_install_path(
        path_text(integrate ? core::desktop::user_bin_dir() : core::desktop::launcher_executable_path().parent_path()));
    // The window is kept between openings and may still stand on the last step reached, such as 4
    // after an installation.
    w.set_current_step(1);
    if (w.window() != nullptr) ui::bring_to_front(*w.window());
    setup_wizard_controller_log().info("Setup wizard shown");
}

// False when the window was never made or is hidden, so the caller knows nothing was raised. A
// minimized window still counts as visible in Qt and is brought back.
bool SetupWizardController::raise_if_shown() {
    QQuickWindow* shown = m_window ? m_window->window() : nullptr;
    if (shown == nullptr || !shown->isVisible()) return false;
    ui::bring_to_front(*shown);
    return true;
}

void SetupWizardController::connect_window() {
    const auto self = shared_from_this();
    SetupWizardWindowState& w = *m_window;
    w.on_pick_library_folder().set_handler(ui::bind(self, &SetupWizardController::pick_library_folder));
    w.on_cancel_setup().set_handler(ui::bind(self, &SetupWizardController::cancel_setup));
    w.on_minimize_setup_wizard().set_handler(ui::bind(self, &SetupWizardController::minimize));
    w.on_start_installation().set_handler(ui::bind(self, &SetupWizardController::start_installation));
    w.on_finish_setup().set_handler(ui::bind(self, &SetupWizardController::finish_setup));
}

void SetupWizardController::pick_library_folder() {
    if (!m_links.file_chooser) return;
    m_links.file_chooser->choose(
        {.title = QStringLiteral("Selecionar Local de Instalação da Biblioteca"),
         .folder = true,
         .start_folder = m_window ? fs::path(m_window->library_folder().toStdString()) : fs::path()},
        [weak = weak_from_this()](std::optional<fs::path> picked) {
            // The answer comes later, when the controller may be gone. A cancelled choice arrives
            // empty and leaves the field as it was.
            const auto self = weak.lock();
            if (picked && self && self->m_window) self->m_window->set_library_folder(path_text(*picked));
        });
}

void SetupWizardController::cancel_setup() {
    // Decided by the stored flag and not by the wizard's step: before setup is completed, closing
    // the wizard ends the launcher; a wizard reopened afterwards closes like an ordinary window.
    const bool completed =
        m_switches.read([](const core::state::config::LauncherConfig& c) { return c.setup_completed; });
    if (!completed) {
        if (m_links.request_shutdown) m_links.request_shutdown("setup wizard closed before completion");
    } else if (m_window->window() != nullptr) {
        m_window->window()->hide();
    }
}

void SetupWizardController::minimize() {
    if (m_window->window() != nullptr) m_window->window()->showMinimized();
}

// Takes the job by value so that the coroutine frame owns it across the suspension. It uses no
// member of the controller, reaching it only through the job's weak pointer on the UI thread.
asio::awaitable<void> SetupWizardController::run_installation(std::shared_ptr<const Installation> job) {
    // A placeholder, overwritten on every path through the try block and its handlers.
    std::expected<fs::path, std::string> result = std::unexpected(std::string());
    try {
        // A named job: a lambda made inside a co_await expression is destroyed twice by GCC 12.
        auto install = [job] {
            return app::run_setup_install(job->options, post_stages_to(job->wizard), job->stage_pause);
        };
        result = co_await job->runtime->run_blocking(std::move(install), "the setup's install");
    } catch (const std::exception& error) {
        // Exceptions become the same kind of error the installer returns, so the wizard is told of
        // every failure by the one branch below.
        result = std::unexpected(std::string(error.what()));
    } catch (...) {
        result = std::unexpected(std::string("the installation stopped unexpectedly"));
    }
    if (!result) {
        setup_wizard_controller_log().error("Setup wizard installation failed: {}", result.error());
        // A failure needs only the window. Nothing is stored, so setup_completed keeps its earlier
        // value.
        base::post_to_ui([wizard = job->wizard, text = QString::fromStdString(result.error())] {
            if (!wizard.isNull()) wizard->set_install_error(text);
        });
        co_return;
    }
    base::post_to_ui([job] {
        if (const auto self = job->controller.lock()) self->installation_done(*job);
    });
}

// Runs on the UI thread after a successful installation. The rows are refreshed last, once
// store_choices has handed over the folder.
void SetupWizardController::installation_done(const Installation& job) {
    const app::SetupInstallOptions& options = job.options;
    store_choices(m_library, m_switches, options.library_folder, options.menu_entry, options.autostart,
                  job.auto_update);
    if (m_window) m_window->set_current_step(4);
    m_library.refresh_folder_rows();
}

void SetupWizardController::start_installation(const QString& folder, bool desktop_shortcut, bool menu_entry,
                                               bool autostart, bool auto_update) {
    SetupWizardWindowState& w = *m_window;
    fs::path library(folder.trimmed().toStdString());
    // A relative folder would land wherever the launcher happened to start: it is read against the
    // home directory, and the field shows where the games go.
    if (!library.empty() && library.is_relative()) {
        // For example, "Games" with the home directory /home/user becomes /home/user/Games.
        // Without a home directory the path stays relative and goes to the check as it is. An
        // empty field is not resolved, or it would turn into the home directory itself.
        if (const auto home = base::home_dir()) library = *home / library;
        w.set_library_folder(path_text(library));
    }
    // Clears the error of an earlier attempt before this one is judged.
    w.set_install_error({});
    w.set_current_step(3);
    // A folder that cannot hold a library is refused as a failed installation is: nothing is installed
    // or stored, and the error leads back to the options.
    const auto allowed = core::content::check_library_folder(m_switches.file().copy(), library);
    if (!allowed) {
        w.set_install_error(ui::qtext(allowed.error()));
        return;
    }
    w.set_install_progress(0.05);
    w.set_install_status(QStringLiteral("Iniciando instalação..."));
    auto job = std::make_shared<Installation>(Installation{.controller = weak_from_this()});
    job->runtime = &m_runtime;
    job->stage_pause = m_links.stage_pause;
    job->options.library_folder = library;
    // Goes to the installer only; unlike the menu entry and autostart, it is not written to the
    // configuration.
    job->options.desktop_shortcut = desktop_shortcut;
    job->options.menu_entry = menu_entry;
    job->options.autostart = autostart;
    job->auto_update = auto_update;
    job->wizard = &w;
    // The job must be filled in completely before this: the coroutine takes it over and sees it as
    // const. The call returns without waiting for the installation.
    m_runtime.spawn(run_installation(std::move(job)));
}

void SetupWizardController::finish_setup(bool launch_now) {
    setup_wizard_controller_log().info("Finish setup wizard: launch_automatically={}", launch_now);
    core::state::config::LauncherConfig config;
    m_switches.change(
        [&](core::state::config::LauncherConfig& stored) {
            stored.setup_completed = true;
            // Copied after the flag is set, so the main window receives a configuration with setup
            // completed. The code below relies on the change having run before `change` returns.
            config = stored;
        },
        log_unsaved);
    // A stored user alone is not enough: without a current session the login window is shown.
    const bool signed_in = config.auth_user.has_value() && m_links.sessions && m_links.sessions->current() != nullptr;
    if (!launch_now) {
        setup_wizard_controller_log().info("User chose not to launch Halvenport after setup. Exiting cleanly.");
        if (m_links.request_shutdown) m_links.request_shutdown("setup finished without launching");
        return;
    }
    setup_wizard_controller_log().info("Launching Halvenport window (is_logged_in={})...", signed_in);
    if (signed_in) {
        if (m_links.show_main_window) {
            m_links.show_main_window(config);
            setup_wizard_controller_log().info("MainWindow shown successfully");
        }
    } else if (m_links.show_login_window) {
        m_links.show_login_window();
    }
    // The wizard stays up for 80 ms after the next window was asked to show. With the window state
    // as the timer's context, the call is dropped if that state is destroyed first.
    QTimer::singleShot(80, m_window.get(), [wizard = QPointer<SetupWizardWindowState>(m_window.get())] {
        if (wizard.isNull() || wizard->window() == nullptr) return;
        wizard->window()->hide();
        setup_wizard_controller_log().info("SetupWizardWindow hidden safely");
    });
    m_library.refresh_catalog();
}

}  // namespace halvenport::system
