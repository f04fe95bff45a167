#include "handlers/system_windows.hpp"

#include "app/context.hpp"
#include "app/lifecycle.hpp"
#include "library/storage_controller.hpp"
#include "system/about_controller.hpp"
#include "system/launcher_update.hpp"
#include "system/library_folders.hpp"
#include "system/settings_controller.hpp"
#include "system/setup_wizard_controller.hpp"
#include "system/system_info_controller.hpp"
#include "ui/bind.hpp"
#include "ui/kept_by.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/web_links.hpp"

#include <QPointer>
#include <QQmlEngine>

namespace halvenport::handlers::system_windows {

namespace {

// The engine the main window runs in, where the secondary windows are made.
QQmlEngine* window_engine(const HandlerContext& context) {
    return context.main_window_handle != nullptr ? qmlEngine(&context.main_window_handle->window()) : nullptr;
}

// The main window's toast, kept with the main window for the controllers it serves.
ui::Toasts& window_toasts(ui::MainWindowState& win, std::shared_ptr<ui::Toasts> toasts) {
    ui::Toasts& shown = *toasts;
    ui::keep_with(win, std::move(toasts));
    return shown;
}

// The library area's folder rows and the main window's library views, over the library handlers.
class MainWindowLibrary final : public system::LibraryFolders {
public:
    MainWindowLibrary(ui::MainWindowState& win, HandlerContext context, std::weak_ptr<const LibraryServices> library)
        : m_win(win), m_context(std::move(context)), m_library(std::move(library)) {}

    QList<ui::LibraryFolderItem> folder_rows(const core::AppState& state) override {
        return library::build_library_folder_items(state);
    }
    void refresh_folder_rows(core::AppState& state) override {
        const auto library = m_library.lock();
        if (library && library->refresh_library_folder_models) library->refresh_library_folder_models(m_win, state);
    }
    void set_status_text(const QString& text) override { m_win.library().set_status_text(text); }
    void refresh_catalog() override {
        const auto library = m_library.lock();
        if (library && library->refresh_catalog) library->refresh_catalog(m_win, m_context);
    }

private:
    ui::MainWindowState& m_win;
    HandlerContext m_context;
    std::weak_ptr<const LibraryServices> m_library;
};

system::LibraryFolders& main_window_library(ui::MainWindowState& win, const HandlerContext& context,
                                            std::weak_ptr<const LibraryServices> library) {
    auto made = std::make_shared<MainWindowLibrary>(win, context, std::move(library));
    ui::keep_with(win, made);
    return *made;
}

system::LauncherUpdateLinks update_links(const std::shared_ptr<const UpdateServices>& update) {
    return {.update = update,
            .game_or_download_active =
                [] {
                    Lifecycle* life = lifecycle();
                    return life != nullptr && life->is_launcher_update_pending();
                },
            .record_update_check_time =
                [] {
                    if (Lifecycle* life = lifecycle()) life->record_update_check_time();
                }};
}

}  // namespace

std::function<void(const core::config::LauncherConfig&)> signed_in_hand_over(
    ui::MainWindowState& win, std::weak_ptr<const AccountServices> account, std::function<void()> show) {
    return [weak = QPointer<ui::MainWindowState>(&win), account = std::move(account),
            show = std::move(show)](const core::config::LauncherConfig& config) {
        if (weak.isNull()) return;
        weak->account().set_signed_in(true);
        const auto held = account.lock();
        if (held && held->apply_user_to_main_window) held->apply_user_to_main_window(config, true, false);
        if (show) show();
    };
}

void register_settings_callbacks(ui::MainWindowState& win, const HandlerContext& context, const Services& services,
                                 std::shared_ptr<ui::Toasts> toasts) {
    auto controller = std::make_shared<system::SettingsController>(
        window_engine(context), context.app_state, window_toasts(win, std::move(toasts)),
        main_window_library(win, context, weakly(services.library)),
        system::SettingsLinks{.file_chooser = context.file_chooser,
                              .open_setup_wizard = [update = weakly(services.update), context] {
                                  const auto held = update.lock();
                                  if (held && held->open_setup_wizard) held->open_setup_wizard(context);
                              }});
    win.on_open_settings().set_handler(ui::bind(controller, &system::SettingsController::open));
    ui::keep_with(win, std::move(controller));
}

void register_system_info_callbacks(ui::MainWindowState& win, const HandlerContext& context) {
    auto controller =
        std::make_shared<system::SystemInfoController>(window_engine(context), *context.runtime, context.app_state);
    win.on_open_system_info().set_handler(ui::bind(controller, &system::SystemInfoController::open));
    ui::keep_with(win, std::move(controller));
}

std::shared_ptr<UpdateCommandsMade> install_system_services(const Services& services) {
    // The one wizard of the process, made at its first opening and kept by the main window.
    auto wizard = std::make_shared<std::weak_ptr<system::SetupWizardController>>();
    services.update->open_setup_wizard = [wizard, account = weakly(services.account),
                                          library = weakly(services.library)](const HandlerContext& context) {
        auto controller = wizard->lock();
        if (!controller) {
            ui::MainWindowState* win = context.main_window.data();
            if (win == nullptr) return;
            auto show = [handle = context.main_window_handle] {
                if (auto* life = lifecycle()) {
                    life->show_primary_window(std::nullopt);
                } else if (handle != nullptr) {
                    ui::bring_to_front(handle->window());
                }
            };
            controller = std::make_shared<system::SetupWizardController>(
                window_engine(context), context.app_state, *context.runtime,
                main_window_library(*win, context, library),
                system::SetupWizardLinks{
                    .file_chooser = context.file_chooser,
                    .sessions = context.sessions,
                    .show_main_window = signed_in_hand_over(*win, account, std::move(show)),
                    .show_login_window =
                        [account] {
                            const auto held = account.lock();
                            if (held && held->show_login_window) held->show_login_window();
                        },
                    .request_shutdown = [](std::string_view reason) { halvenport::request_shutdown(reason); }});
            ui::keep_with(*win, controller);
            *wizard = controller;
        }
        controller->open();
    };

    // The update commands of the main window, made with its About entry; the library's buttons reach
    // them through the update slice.
    auto commands = std::make_shared<UpdateCommandsMade>();
    services.update->update_launcher_now = [commands](ui::MainWindowState&, const HandlerContext&) {
        if (const auto held = commands->commands.lock()) held->update_now();
    };
    services.update->check_for_launcher_update = [commands](ui::MainWindowState&, const HandlerContext&) {
        if (const auto held = commands->commands.lock()) held->check();
    };
    return commands;
}

void register_about_window_callbacks(ui::MainWindowState& win, const HandlerContext& context, const Services& services,
                                     UpdateCommandsMade& commands, std::shared_ptr<ui::Toasts> toasts) {
    auto made = std::make_shared<system::LauncherUpdateCommands>(
        win.top_bar(), win.window(), window_toasts(win, std::move(toasts)), context.pending_update, context.runtime,
        update_links(services.update));
    commands.commands = made;
    auto about =
        std::make_shared<system::AboutController>(window_engine(context), context.pending_update,
                                                  system::AboutLinks{.commands = made,
                                                                     .open_system_info =
                                                                         [weak = QPointer<ui::MainWindowState>(&win)] {
                                                                             if (!weak.isNull())
                                                                                 weak->open_system_info();
                                                                         },
                                                                     .open_url = &ui::open_url});
    win.on_open_about_window().set_handler(ui::bind(about, &system::AboutController::open));
    ui::keep_with(win, std::move(made));
    ui::keep_with(win, std::move(about));
}

}  // namespace halvenport::handlers::system_windows
