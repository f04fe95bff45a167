/*
 * Leads the user through the installation and stores the choices. Opening resets the window to
 * step 1; starting moves it to step 3 and spawns a task, which installs as a blocking job, saves
 * the configuration and posts step 4 to the UI thread. A failed installation posts its error and
 * stores nothing. Finishing either shuts the launcher down or goes on to the main or login window
 * and hides the wizard. The setup_completed flag decides whether cancelling quits the launcher or
 * only hides the window.
 */
#include "handlers/setup_wizard.hpp"

#include "app/lifecycle.hpp"
#include "app/setup_install.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/config.hpp"
#include "core/desktop_entries.hpp"
#include "core/library.hpp"
#include "ui/file_chooser.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/setup_wizard_window_state.hpp"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <mutex>

namespace halvenport::handlers::setup_wizard {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::setup_wizard">;

using ui::path_text;
using ui::SetupWizardWindowState;

// The one wizard of the process; UI thread only.
QPointer<SetupWizardWindowState>& wizard_slot() {
    static QPointer<SetupWizardWindowState> slot;
    return slot;
}

void shut_down(const SetupWizardLinks& links, std::string_view reason) {
    if (links.request_shutdown) {
        links.request_shutdown(reason);
    } else {
        halvenport::request_shutdown(reason);
    }
}

// Tried in order: the caller's own function, the lifecycle, then the bare window handle. With none
// of them nothing is shown.
void show_main_window(const HandlerContext& context, const SetupWizardLinks& links) {
    if (links.show_main_window) {
        links.show_main_window();
    } else if (auto* life = lifecycle()) {
        life->show_primary_window(std::nullopt);
    } else if (context.main_window_handle != nullptr) {
        ui::bring_to_front(context.main_window_handle->window());
    }
}

// Stores what the wizard installed, under one lock with the save.
void store_choices(const HandlerContext& context, const fs::path& library, bool menu_entry, bool autostart,
                   bool auto_update) {
    context.app_state->with([&](core::AppState& state) {
        core::config::LauncherConfig& config = state.config;
        config.install_dir = library;
        (void)core::set_default_library_folder(config, library);
        config.start_with_system = autostart;
        config.auto_update = auto_update;
        config.menu_shortcut = menu_entry;
        // Set as soon as the installation succeeds, not at the finish button, so cancelling on
        // step 4 only hides the wizard.
        config.setup_completed = true;
        if (auto saved = core::config::save_config(config); !saved)
            log().warn("Could not save the configuration after setup: {}", saved.error().message);
    });
}

// What one installation needs, shared by its task and its blocking job (held by pointer: the
// coroutine frame keeps only a shared_ptr of it).
struct Installation {
    HandlerContext context;
    SetupWizardLinks links;
    SetupInstallOptions options;
    // Kept apart from the options because run_setup_install does not receive it; only
    // store_choices does.
    bool auto_update = true;
    QPointer<SetupWizardWindowState> wizard;
};

// Takes the pointer by value: the coroutine frame must hold its own reference, since
// start_installation does not wait for the work to end.
asio::awaitable<void> run_installation(std::shared_ptr<const Installation> job) {
    std::expected<fs::path, std::string> result = std::unexpected(std::string());
    // An exception becomes an error text here, so the wizard reports a failed job instead of
    // staying at step 3 without a message.
    try {
        // A named job: a lambda made inside a co_await expression is destroyed twice by GCC 12.
        auto install = [job] { return run_setup_install(job->options, job->wizard, job->links.stage_pause); };
        result = co_await job->context.runtime->run_blocking(std::move(install));
    } catch (const std::exception& error) {
        result = std::unexpected(std::string(error.what()));
    } catch (...) {
        result = std::unexpected(std::string("the installation stopped unexpectedly"));
    }
    if (!result) {
        log().error("Setup wizard installation failed: {}", result.error());
        // The window may be touched only on the UI thread, so the text is copied into the posted
        // function, and the pointer is tested when that function runs, not now.
        base::post_to_ui([wizard = job->wizard, text = QString::fromStdString(result.error())] {
            if (!wizard.isNull()) wizard->set_install_error(text);
        });
        co_return;
    }
    const SetupInstallOptions& options = job->options;
    // Stored before the post, so step 4 appears and the library rows are rebuilt only once the
    // configuration has the new folder.
    store_choices(job->context, options.library_folder, options.menu_entry, options.autostart, job->auto_update);
    base::post_to_ui([job] {
        if (!job->wizard.isNull()) job->wizard->set_current_step(4);
        const auto& library = job->links.library;
        if (job->context.main_window.isNull() || !library || !library->refresh_library_folder_models) return;
        job->context.app_state->with(
            [&](core::AppState& state) { library->refresh_library_folder_models(*job->context.main_window, state); });
    });
}

void start_installation(const HandlerContext& context, const SetupWizardLinks& links, SetupWizardWindowState& w,
                        const QString& folder, bool desktop_shortcut, bool menu_entry, bool autostart,
                        bool auto_update) {
    const QString library = folder.trimmed();
    w.set_install_error({});
    w.set_current_step(3);
    w.set_install_progress(0.05);
    w.set_install_status(QStringLiteral("Iniciando instalação..."));
    // Filled while this function is the only owner; the task takes it as a pointer to const, so
    // nothing changes it once the work has started.
    auto job = std::make_shared<Installation>();
    job->context = context;
    job->links = links;
    job->options.library_folder = fs::path(library.toStdString());
    job->options.desktop_shortcut = desktop_shortcut;
    job->options.menu_entry = menu_entry;
    job->options.autostart = autostart;
    job->auto_update = auto_update;
    job->wizard = &w;
    context.runtime->spawn(run_installation(std::move(job)));
}

void finish_setup(const HandlerContext& context, const SetupWizardLinks& links, SetupWizardWindowState& w,
                  bool launch_now) {
    log().info("Finish setup wizard: launch_automatically={}", launch_now);
    // Returns a copy of the configuration, so the windows below are changed without holding the
    // state. Setting the flag again does no harm, and this write is a second chance if the one in
    // store_choices failed.
    const auto [signed_in_user, config] = context.app_state->with([](core::AppState& state) {
        state.config.setup_completed = true;
        if (auto saved = core::config::save_config(state.config); !saved)
            log().warn("Could not save the configuration after setup: {}", saved.error().message);
        return std::pair(state.config.auth_user.has_value(), state.config);
    });
    // A stored user is not enough: with a user in the configuration but no current session, the
    // login window opens instead.
    const bool signed_in = signed_in_user && context.sessions->current() != nullptr;
    if (!launch_now) {
        log().info("User chose not to launch Halvenport after setup. Exiting cleanly.");
        shut_down(links, "setup finished without launching");
        return;
    }
    log().info("Launching Halvenport window (is_logged_in={})...", signed_in);
    if (signed_in) {
        if (!context.main_window.isNull()) {
            ui::MainWindowState& win = *context.main_window;
            // The account goes in before the window is shown, so that it does not first appear
            // signed out.
            win.account().set_signed_in(true);
            if (links.account && links.account->apply_user_to_main_window)
                links.account->apply_user_to_main_window(win, config, true, false);
            show_main_window(context, links);
            log().info("MainWindow shown successfully");
        }
    } else if (links.account && links.account->show_login_window) {
        links.account->show_login_window();
    }
    // Hides the wizard 80 ms after the next window was asked for, so that it does not vanish
    // first. With &w as the context object Qt drops the timer if the wizard is destroyed.
    QTimer::singleShot(80, &w, [wizard = QPointer<SetupWizardWindowState>(&w)] {
        if (wizard.isNull() || wizard->window() == nullptr) return;
        wizard->window()->hide();
        log().info("SetupWizardWindow hidden safely");
    });
    if (!context.main_window.isNull() && links.library && links.library->refresh_catalog)
        links.library->refresh_catalog(*context.main_window, context);
}

void connect(SetupWizardWindowState& w, const HandlerContext& context, const SetupWizardLinks& links) {
    const QPointer<SetupWizardWindowState> weak(&w);
    // Each handler runs only on the UI thread and only while the wizard exists.
    auto usable = [weak, thread = context.ui_thread] {
        return !weak.isNull() && (thread == nullptr || thread == QThread::currentThread());
    };
    w.on_pick_library_folder().set_handler([weak, usable, chooser = context.file_chooser] {
        if (!usable() || !chooser) return;
        chooser->choose({.title = QStringLiteral("Selecionar Local de Instalação da Biblioteca"), .folder = true},
                        [weak](std::optional<fs::path> picked) {
                            if (picked && !weak.isNull()) weak->set_library_folder(path_text(*picked));
                        });
    });
    w.on_cancel_setup().set_handler([weak, usable, context, links] {
        if (!usable()) return;
        // Read at each click, because the installation may have set it since the handler was made.
        // Before setup is complete cancelling ends the launcher; afterwards it hides the window.
        const bool completed = context.app_state->with([](core::AppState& s) { return s.config.setup_completed; });
        if (!completed) {
            shut_down(links, "setup wizard closed before completion");
        } else if (weak->window() != nullptr) {
            weak->window()->hide();
        }
    });
    w.on_minimize_setup_wizard().set_handler([weak, usable] {
        if (usable() && weak->window() != nullptr) weak->window()->showMinimized();
    });
    // Four flags of the same type follow the folder, so their order must match start_installation:
    // desktop, menu, autostart, update.
    w.on_start_installation().set_handler(
        [weak, usable, context, links](const QString& folder, bool desktop, bool menu, bool autostart, bool update) {
            if (usable()) start_installation(context, links, *weak, folder, desktop, menu, autostart, update);
        });
    w.on_finish_setup().set_handler([weak, usable, context, links](bool launch_now) {
        if (usable()) finish_setup(context, links, *weak, launch_now);
    });
}

}  // namespace

ui::SetupWizardWindowState* setup_wizard_window() {
    return wizard_slot().data();
}

void destroy_setup_wizard() {
    // Deletes at once, not through deleteLater, so this must not be called from one of the
    // wizard's own handlers. With no wizard it does nothing.
    delete wizard_slot().data();
    wizard_slot() = nullptr;
}

void open_setup_wizard(const HandlerContext& context, const SetupWizardLinks& links) {
    QPointer<SetupWizardWindowState>& slot = wizard_slot();
    if (slot.isNull()) {
        auto made = ui::create_state_window<SetupWizardWindowState>(context.main_window_handle,
                                                                    QStringLiteral("SetupWizardWindow.qml"));
        if (!made) {
            log().error("Falha ao instanciar SetupWizardWindow: {}", made.error());
            return;
        }
        // The handlers copy these links, so those of the call that creates the window stay in
        // force while it exists; a later call reuses the window and its own links are not used.
        connect(**made, context, links);
        slot = *made;
    }
    SetupWizardWindowState& w = *slot;
    const core::config::LauncherConfig config = context.app_state->with([](core::AppState& s) { return s.config; });
    w.set_library_folder(path_text(config.install_dir));
    w.set_option_start_with_system(config.start_with_system);
    w.set_option_auto_update(config.auto_update);
    w.set_option_menu_shortcut(config.menu_shortcut);
    // Clears what an earlier run left, so a wizard reopened after step 4 starts again at step 1
    // with no error and no progress.
    w.set_install_error({});
    w.set_install_progress(0);
    w.set_launcher_install_path(path_text(core::user_bin_dir()));
    w.set_current_step(1);
    if (w.window() != nullptr) ui::bring_to_front(*w.window());
    log().info("Setup wizard shown");
}

void install_setup_wizard_services(const std::shared_ptr<UpdateServices>& update,
                                   const std::shared_ptr<AccountServices>& account,
                                   const std::shared_ptr<LibraryServices>& library) {
    // Weak captures keep this function, stored in one slice, from keeping the others alive. They
    // are locked at each opening, and a slice that is gone arrives as null, which the wizard's
    // code tests for.
    update->open_setup_wizard = [account = weakly(account), library = weakly(library)](const HandlerContext& context) {
        open_setup_wizard(context, {.account = account.lock(), .library = library.lock()});
    };
}

}  // namespace halvenport::handlers::setup_wizard
