/*
 * Connects the main window to the library, store, account, social and system areas. The
 * registration functions gather an area's links, build its controllers on the window's state, set
 * the handlers of the window's entries where the area has some, and hand the controllers to the
 * window to keep. Calls back from an area go through adapters and lambdas that look up the window
 * and the service slices at the moment of the call, since either may be gone by then.
 * `install_system_services` returns the record into which `register_about_window_callbacks` later
 * writes the update commands, so it has to run first.
 */
#include "launcher/main_window_links.hpp"

#include "account/account_record.hpp"
#include "account/account_state.hpp"
#include "app/lifecycle.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/window_toasts.hpp"
#include "library/library_controller.hpp"
#include "library/library_state.hpp"
#include "library/library_wiring.hpp"
#include "library/storage_controller.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_images.hpp"
#include "store/store_state.hpp"
#include "store/store_wiring.hpp"
#include "system/about_controller.hpp"
#include "system/launcher_update.hpp"
#include "system/library_folders.hpp"
#include "system/settings_controller.hpp"
#include "system/setup_wizard_controller.hpp"
#include "system/system_info_controller.hpp"
#include "system/system_windows.hpp"
#include "ui/bind.hpp"
#include "ui/file_chooser.hpp"
#include "ui/kept_by.hpp"
#include "ui/web_links.hpp"
#include "ui/window_raise.hpp"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include <string>
#include <utility>

namespace halvenport::launcher {

namespace {

// Has to agree with the index that `open_store` passes to `invoke_refresh_all`; `store_page_shown`
// compares the window's current page with it.
constexpr int kStorePage = 0;

// The rest of the launcher as the library page reaches it: the main window's pages and today's slices.
class WindowLibraryPageLinks final : public library::LibraryPageLinks {
public:
    // The slices arrive from `register_library_callbacks` as shared pointers and are stored weak,
    // so this adapter, which the library's links hold, does not lengthen their life.
    WindowLibraryPageLinks(launcher::MainWindowState& win, app::game_session::GameSessionLinks links,
                           std::weak_ptr<const app::GameServices> game, std::weak_ptr<const app::UpdateServices> update)
        : m_win(&win), m_links(std::move(links)), m_game(std::move(game)), m_update(std::move(update)) {}

    void launch_game(const app::GameSessionRequest& request) override {
        // The locked pointer keeps the slice alive until the call returns. If the slice has
        // already ended, the launch request is dropped and the library page gets no answer.
        auto game = m_game.lock();
        if (game) game->request_game_launch(m_links, request);
    }
    void update_launcher_now() override {
        auto update = m_update.lock();
        if (update) update->update_launcher_now();
    }
    void check_for_launcher_update() override {
        auto update = m_update.lock();
        if (update) update->check_for_launcher_update();
    }
    void show_page(int page) override {
        if (!m_win.isNull()) m_win->set_current_page(page);
    }
    void open_store() override {
        // Page 0 is the store.
        if (!m_win.isNull()) m_win->invoke_refresh_all(0);
    }
    void write_game_desktop_entry(const std::string& game_id, const std::string& display_name,
                                  const std::string& directory) override {
        auto update = m_update.lock();
        // The slice can be alive while this member is still unfilled, so both are tested; with
        // either one missing no entry is written.
        if (update && update->write_game_desktop_entry)
            update->write_game_desktop_entry(game_id, display_name, directory);
    }

private:
    QPointer<launcher::MainWindowState> m_win;
    app::game_session::GameSessionLinks m_links;
    std::weak_ptr<const app::GameServices> m_game;
    std::weak_ptr<const app::UpdateServices> m_update;
};

// The account area as the store sees it: the main window's account.
class WindowAccount final : public account::AccountStoreServices {
public:
    WindowAccount(launcher::MainWindowState& win, std::weak_ptr<const account::AccountServices> account,
                  core::state::AccountRecordWriter record, std::shared_ptr<const app::SessionSource> sessions)
        : m_win(&win), m_account(std::move(account)), m_record(std::move(record)), m_sessions(std::move(sessions)) {}

    core::state::AccountRequest ask_for_user() override { return m_record.ask(); }
    std::optional<core::state::config::LauncherConfig> keep_purchased_user(const app::Session& asked,
                                                                           core::state::AccountRequest request,
                                                                           const api::AuthUserInfo& user) override {
        // The store passes back the request it got from `ask_for_user` together with the session
        // it asked under, and both go on to the record writer with the user. The optional result
        // is returned unchanged, so the store has to handle an empty one.
        return account::keep_user_of_session(m_record, asked, request, user);
    }

    void show_user(const core::state::config::LauncherConfig& config) override {
        auto account = m_account.lock();
        // Needs both the window and the slice. The two flags are the same as in
        // `signed_in_hand_over`, so a purchase and a finished setup apply the user to the window
        // in the same way.
        if (!m_win.isNull() && account) account->apply_user_to_main_window(config, true, false);
    }
    void open_account_dialog() override {
        if (!m_win.isNull()) m_win->account().open_account_dialog();
    }

private:
    QPointer<launcher::MainWindowState> m_win;
    std::weak_ptr<const account::AccountServices> m_account;
    core::state::AccountRecordWriter m_record;
    std::shared_ptr<const app::SessionSource> m_sessions;
};

// The library and the window's image loader as the store sees them.
class WindowLibrary final : public library::LibraryStoreServices {
public:
    WindowLibrary(launcher::MainWindowState& win, std::weak_ptr<const library::LibraryServices> library)
        : m_win(&win), m_library(std::move(library)) {}

    void rebuild_library() override {
        auto library = m_library.lock();
        if (library) library->build_library_model();
    }
    void load_store_pictures(const QList<store::StoreGameItem>& rows) override {
        // The store state and the image loader both belong to the window, so once it is gone no
        // loading is started for `rows`.
        if (!m_win.isNull()) store::apply_store_images(m_win->store(), m_win->image_loader(), rows);
    }

private:
    QPointer<launcher::MainWindowState> m_win;
    std::weak_ptr<const library::LibraryServices> m_library;
};

// The engine the main window runs in, where the secondary windows are made.
QQmlEngine* window_engine(const launcher::MainWindowState& win) {
    // Null as long as the state has no window. The settings, system information and About
    // registrations read this once and give the result to their controllers, so the window has to
    // be set before they run.
    return win.window() != nullptr ? qmlEngine(win.window()) : nullptr;
}

// The main window's toast, kept with the main window for the controllers it serves.
ui::Toasts& window_toasts(launcher::MainWindowState& win, std::shared_ptr<ui::Toasts> toasts) {
    // The reference is taken before the pointer is moved. The move hands over ownership and leaves
    // the object where it is, so the reference holds for as long as the window keeps the toasts.
    // `toasts` must not be null.
    ui::Toasts& shown = *toasts;
    ui::keep_with(win, std::move(toasts));
    return shown;
}

// The library area's folder rows and the main window's library views, over the library slice.
class MainWindowLibrary final : public system::LibraryFolders {
public:
    MainWindowLibrary(launcher::MainWindowState& win, std::shared_ptr<const core::state::ConfigFile> config,
                      std::shared_ptr<const core::state::Catalogue> catalogue,
                      std::weak_ptr<const library::LibraryServices> library)
        : m_win(win), m_config(std::move(config)), m_catalogue(std::move(catalogue)), m_library(std::move(library)) {}

    QList<library::LibraryFolderItem> folder_rows() override {
        // The games are fetched before the configuration is read, so the catalogue is not called
        // from inside the read callback. The rows are then built within one read, from a single
        // state of the configuration.
        const std::vector<api::GameEntry> games = m_catalogue->games();
        return m_config->read([&](const core::state::config::LauncherConfig& config) {
            return library::build_library_folder_items(config, games);
        });
    }
    void change_folders(const std::function<bool(core::state::config::LauncherConfig&)>& edit,
                        core::state::SaveDone done) override {
        const auto library = m_library.lock();
        // Passes `done` on when the library can take the edit; otherwise answers it here with the
        // closed error, so a caller waiting for the save is not left without a result. `done`
        // itself may be empty.
        if (library && library->change_library_folders)
            library->change_library_folders(edit, std::move(done));
        else if (done)
            done(std::unexpected(library::library_closed()));
    }
    void refresh_folder_rows() override {
        const auto library = m_library.lock();
        // Without the slice or its member the rows stay as they were; the caller is not told.
        if (library && library->refresh_library_folder_models) library->refresh_library_folder_models();
    }
    void set_status_text(const QString& text) override { m_win.library().set_status_text(text); }
    void refresh_catalog() override {
        const auto library = m_library.lock();
        if (library && library->refresh_catalog) library->refresh_catalog();
    }

private:
    // A plain reference, unlike the `QPointer` of the other adapters: this object must not outlive
    // the window state, which is why `main_window_library` gives it to the window to keep.
    launcher::MainWindowState& m_win;
    std::shared_ptr<const core::state::ConfigFile> m_config;
    std::shared_ptr<const core::state::Catalogue> m_catalogue;
    std::weak_ptr<const library::LibraryServices> m_library;
};

// Spreads one presence change over the account and library states. `main_window_presence` returns
// it to its caller without keeping it with the window, so it can outlive the window and has to
// check for that.
class WindowPresence final : public social::PresenceWindowLinks {
public:
    explicit WindowPresence(launcher::MainWindowState& win) : m_win(&win) {}

    void show_presence(const QString& effective, const QString& chosen, bool hosting) override {
        if (m_win.isNull()) return;
        // The status in effect and the one the user chose are written separately, because the two
        // can differ.
        m_win->account().write_presence_status(effective);
        m_win->account().set_chosen_presence_status(chosen);
        m_win->library().set_hosting_game(hosting);
    }

private:
    QPointer<launcher::MainWindowState> m_win;
};

// Each call makes a new adapter, so the settings window and the setup wizard have one each; both
// change folders through the same library slice. The returned reference is good for as long as the
// window keeps the object.
system::LibraryFolders& main_window_library(launcher::MainWindowState& win,
                                            std::shared_ptr<const core::state::ConfigFile> config,
                                            std::shared_ptr<const core::state::Catalogue> catalogue,
                                            std::weak_ptr<const library::LibraryServices> library) {
    auto made = std::make_shared<MainWindowLibrary>(win, std::move(config), std::move(catalogue), std::move(library));
    // The window gets a copy of the pointer, so `made` can still be dereferenced for the return.
    ui::keep_with(win, made);
    return *made;
}

}  // namespace

std::shared_ptr<social::PresenceWindowLinks> main_window_presence(launcher::MainWindowState& win) {
    return std::make_shared<WindowPresence>(win);
}

library::GameSettingsMainWindowLinks game_settings_main_window_links(launcher::MainWindowState& win) {
    const QPointer<launcher::MainWindowState> window(&win);
    // The engine is looked up at each call here, not once at registration, so these links may be
    // made before the window exists and give null until then.
    return {
        .engine = [window]() -> QQmlEngine* { return window.isNull() ? nullptr : window_engine(*window); },
        // Page 1 is the library.
        .show_library_page =
            [window] {
                if (!window.isNull()) window->invoke_refresh_all(1);
            },
        .raise_main_window =
            [window] {
                // The state can be alive without a window of its own, so both are tested before
                // the dereference.
                if (!window.isNull() && window->window() != nullptr) ui::bring_to_front(*window->window());
            },
        .branch_changed = {},
        // The properties window's folder buttons answer the user's click: the toast alone.
        .toasts = std::make_shared<DirectToasts>(win),
    };
}

void register_library_callbacks(launcher::MainWindowState& win, const LibraryWindowLinks& root,
                                library::LibraryServiceLinks& made,
                                const std::shared_ptr<const app::GameServices>& game,
                                const std::shared_ptr<const app::UpdateServices>& update,
                                std::shared_ptr<ui::Toasts> toasts,
                                std::shared_ptr<const core::state::ConfigFile> config,
                                std::optional<std::string> launch_game, core::state::secrets::Vault& vault) {
    library::LibraryLinks links;
    const app::game_session::GameSessionLinks& games = root.game_session;
    links.runtime = games.runtime;
    links.games = games.game_activity;
    links.catalogue = games.catalogue;
    // Copies `config`, because the next statement moves it away; in the opposite order the writer
    // would be built over a null pointer.
    links.settings = core::state::LibrarySettingsWriter(config);
    links.config = std::move(config);
    links.launch_game = std::move(launch_game);
    links.sessions = games.sessions;
    links.clients = games.clients;
    links.pending_update = root.pending_update;
    links.content_activity = made.content_activity;
    links.session_card = made.session_card;
    // Points at the store page's own game list, not at a copy, so the library sees what the store
    // page holds. The pointer is good while the window state lives, and the controller is kept
    // with that state.
    links.store_games = &win.store().store_games();
    links.images = win.image_loader();
    links.toasts = std::move(toasts);
    links.host = std::make_shared<WindowLibraryPageLinks>(win, games, game, update);
    links.properties = game_settings_main_window_links(win);
    // Held as a plain pointer, so the vault has to outlive the library controller.
    links.vault = &vault;
    // `links` is moved here, so each field has to be filled above this call.
    auto controller = library::make_library_controller(win.library(), win.downloads(), std::move(links), made);
    // Both top bar buttons go to the one controller. They are bound before `keep_with`, which
    // takes `controller` by move and leaves the local pointer null.
    win.top_bar().on_start_launcher_update().set_handler(
        ui::bind(controller, &library::LibraryController::start_launcher_update));
    win.top_bar().on_apply_launcher_update().set_handler(
        ui::bind(controller, &library::LibraryController::apply_launcher_update));
    ui::keep_with(win, std::move(controller));
}

void register_store_callbacks(launcher::MainWindowState& win, const StoreWindowLinks& root,
                              store::StoreServiceLinks& made,
                              const std::shared_ptr<const account::AccountServices>& account,
                              const std::shared_ptr<const library::LibraryServices>& library,
                              std::shared_ptr<ui::Toasts> toasts,
                              std::function<void(std::string_view path)> open_web_app_page,
                              std::shared_ptr<const core::state::ConfigFile> config) {
    store::StoreLinks links;
    links.runtime = root.runtime;
    // A copy, since the account record writer below takes the parameter itself. Both then work
    // over the same configuration file.
    links.config = config;
    links.client = root.client;
    links.sessions = root.sessions;
    links.toasts = std::move(toasts);
    // The shared account slice becomes a weak pointer inside the adapter, as the library slice
    // does in the next one, so the store's links do not keep either alive.
    links.account = std::make_shared<WindowAccount>(win, account, core::state::AccountRecordWriter(std::move(config)),
                                                    root.sessions);
    links.library = std::make_shared<WindowLibrary>(win, library);
    links.open_web_app_page = std::move(open_web_app_page);
    // Evaluated anew at each call, with the null tests first so that `&&` stops before a
    // dereference. A visible window on page 1 gives false, as 1 is not `kStorePage`; a hidden
    // window on page 0 gives false too.
    links.store_page_shown = [window = QPointer<launcher::MainWindowState>(&win)] {
        return !window.isNull() && window->window() != nullptr && window->window()->isVisible() &&
               window->current_page() == kStorePage;
    };
    store::StoreControllers made_now = store::make_store_controllers(win.store(), std::move(links), made);
    // `made_now` ends with this function, so both controllers are moved out of it to the window.
    ui::keep_with(win, std::move(made_now.store));
    ui::keep_with(win, std::move(made_now.checkout));
}

// The order inside matters: the window is marked signed in, then given the user, and shown last,
// so it does not come up with the state from before the sign-in. If the account slice is gone or
// its member unfilled, the user is not applied but the window is still marked and shown; if the
// window is gone, `show` is not called either.
std::function<void(const core::state::config::LauncherConfig&)> signed_in_hand_over(
    launcher::MainWindowState& win, std::weak_ptr<const account::AccountServices> account, std::function<void()> show) {
    return [weak = QPointer<launcher::MainWindowState>(&win), account = std::move(account),
            show = std::move(show)](const core::state::config::LauncherConfig& config) {
        if (weak.isNull()) return;
        weak->account().set_signed_in(true);
        const auto held = account.lock();
        if (held && held->apply_user_to_main_window) held->apply_user_to_main_window(config, true, false);
        if (show) show();
    };
}

void register_settings_callbacks(launcher::MainWindowState& win, const SetupWizardOpenLinks& links,
                                 const LauncherServices& services, std::shared_ptr<ui::Toasts> toasts) {
    // Takes its own copy of `toasts` before the parameter is moved into `window_toasts` below, so
    // a folder that fails to open and the settings controller use the same toasts.
    auto open_folder = [runtime = links.runtime, toasts](const std::string& folder) {
        ui::open_on_desktop(runtime, toasts, {ui::DesktopItem::folder, folder});
    };
    auto controller = std::make_shared<system::SettingsController>(
        window_engine(win), core::state::LauncherSwitchesWriter(links.config), window_toasts(win, std::move(toasts)),
        main_window_library(win, links.config, links.catalogue, app::weakly(services.library)),
        system::SettingsLinks{.file_chooser = links.file_chooser,
                              .open_setup_wizard =
                                  [update = app::weakly(services.update), links] {
                                      // The member is looked up when the user asks for the wizard,
                                      // so `install_system_services` may fill it after this
                                      // registration. `links` was captured by value and carries
                                      // the shared pointers the wizard needs.
                                      const auto held = update.lock();
                                      if (held && held->open_setup_wizard) held->open_setup_wizard(links);
                                  },
                              .open_folder = std::move(open_folder),
                              .runtime = links.runtime});
    win.on_open_settings().set_handler(ui::bind(controller, &system::SettingsController::open));
    ui::keep_with(win, std::move(controller));
}

// `runtime` is kept by address in the folder lambda and passed by reference to the controller, so
// it has to outlive the main window that keeps them.
void register_system_info_callbacks(launcher::MainWindowState& win, base::Runtime& runtime,
                                    std::shared_ptr<const core::state::ConfigFile> config) {
    // The saved report's folder answers the user's click: the toast alone tells a failure.
    auto open_folder = [runtime = &runtime, toasts = std::make_shared<DirectToasts>(win)](const std::string& folder) {
        ui::open_on_desktop(runtime, toasts, {ui::DesktopItem::folder, folder});
    };
    auto controller = std::make_shared<system::SystemInfoController>(window_engine(win), runtime, std::move(config),
                                                                     std::move(open_folder));
    win.on_open_system_info().set_handler(ui::bind(controller, &system::SystemInfoController::open));
    ui::keep_with(win, std::move(controller));
}

std::shared_ptr<system::UpdateServiceLinks> install_system_services(launcher::MainWindowState& main_window,
                                                                    const LauncherServices& services) {
    // The one wizard of the process, made at its first opening and kept by the main window.
    auto wizard = std::make_shared<std::weak_ptr<system::SetupWizardController>>();
    // `services` is const, but the slice behind its `update` pointer is not, so its members can be
    // filled here. The closure is stored in that slice and holds the window, account and library
    // weakly, so it keeps none of them alive.
    services.update->open_setup_wizard = [wizard, window = QPointer<launcher::MainWindowState>(&main_window),
                                          account = app::weakly(services.account),
                                          library = app::weakly(services.library)](const SetupWizardOpenLinks& links) {
        // At the first opening the cell is empty, so a controller is made, recorded and opened. At
        // the second the lock returns that controller, which is just opened again; the `links` of
        // the second call are then not used.
        auto controller = wizard->lock();
        if (!controller) {
            // The controller needs the window for its engine and its folder adapter and to be
            // kept, so without a window nothing opens.
            launcher::MainWindowState* win = window.data();
            if (win == nullptr) return;
            auto show = [window] {
                // The application's lifecycle is asked first; raising the window directly is the
                // fallback when there is none.
                if (auto* life = app::lifecycle()) {
                    life->show_primary_window(std::nullopt);
                } else if (!window.isNull() && window->window() != nullptr) {
                    ui::bring_to_front(*window->window());
                }
            };
            // `links.runtime` is dereferenced, so it must not be null, although
            // `SetupWizardOpenLinks` starts it that way.
            controller = std::make_shared<system::SetupWizardController>(
                window_engine(*win), core::state::LauncherSwitchesWriter(links.config), *links.runtime,
                main_window_library(*win, links.config, links.catalogue, library),
                system::SetupWizardLinks{
                    .file_chooser = links.file_chooser,
                    .sessions = links.sessions,
                    .show_main_window = signed_in_hand_over(*win, account, std::move(show)),
                    .show_login_window =
                        [account] {
                            const auto held = account.lock();
                            if (held && held->show_login_window) held->show_login_window();
                        },
                    .request_shutdown = [](std::string_view reason) { halvenport::app::request_shutdown(reason); }});
            // The window gets the owning pointer and the cell below just a weak one. When the
            // window lets the controller go, the cell empties by itself and the slice's two
            // functions see that there is no wizard.
            ui::keep_with(*win, controller);
            *wizard = controller;
        }
        controller->open();
    };
    services.update->raise_setup_wizard = [wizard] {
        // False when the wizard was not opened yet or is gone; otherwise the controller's own
        // answer, so the caller can tell whether a wizard was raised. It does not make one.
        const auto controller = wizard->lock();
        return controller && controller->raise_if_shown();
    };
    return system::install_update_command_services(*services.update);
}

void register_about_window_callbacks(launcher::MainWindowState& win, const AboutWindowLinks& links,
                                     const LauncherServices& services, system::UpdateServiceLinks& commands,
                                     std::shared_ptr<ui::Toasts> toasts) {
    auto made = std::make_shared<system::LauncherUpdateCommands>(
        win.top_bar(), win.window(), window_toasts(win, std::move(toasts)), links.pending_update, links.runtime,
        system::update_links(services.update));
    // Completes the record from `install_system_services`, through which the update slice's
    // functions reach these commands.
    commands.commands = made;
    // The About window's links answer the user's click: the toast alone tells a failure.
    auto open_page = [runtime = links.runtime,
                      toasts = std::make_shared<DirectToasts>(win)](const std::string& address) {
        ui::open_on_desktop(runtime, toasts, {ui::DesktopItem::web_page, address});
    };
    // Shares `made` with the top bar, so an update started from the About window and one started
    // from the main window go through the same commands object.
    auto about = std::make_shared<system::AboutController>(
        window_engine(win), links.pending_update,
        system::AboutLinks{.commands = made,
                           .open_system_info =
                               [weak = QPointer<launcher::MainWindowState>(&win)] {
                                   // Goes through the main window's own entry, so the handler set
                                   // by `register_system_info_callbacks` opens the window and no
                                   // second controller is needed.
                                   if (!weak.isNull()) weak->open_system_info();
                               },
                           .open_url = std::move(open_page)});
    win.on_open_about_window().set_handler(ui::bind(about, &system::AboutController::open));
    // Moved last, after the record and the About links have taken their copies.
    ui::keep_with(win, std::move(made));
    ui::keep_with(win, std::move(about));
}

}  // namespace halvenport::launcher
