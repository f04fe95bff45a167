#include "handlers/library_wiring.hpp"

#include "app/context.hpp"
#include "library/library_controller.hpp"
#include "library/storage_controller.hpp"
#include "ui/bind.hpp"
#include "ui/kept_by.hpp"
#include "ui/main_window_state.hpp"

#include <QQmlEngine>
#include <QQuickWindow>

#include <string>
#include <utility>

namespace halvenport::handlers::library_wiring {

namespace {

// The rest of the launcher as the library page reaches it: the main window's pages and today's slices.
class WindowLibraryHost final : public library::LibraryHost {
public:
    WindowLibraryHost(ui::MainWindowState& win, HandlerContext context, std::weak_ptr<const GameServices> game,
                      std::weak_ptr<const UpdateServices> update)
        : m_win(&win), m_context(std::move(context)), m_game(std::move(game)), m_update(std::move(update)) {}

    void launch_game(const GameSessionRequest& request) override {
        auto game = m_game.lock();
        if (!m_win.isNull() && game) game->request_game_launch(*m_win, m_context, request);
    }
    void update_launcher_now() override {
        auto update = m_update.lock();
        if (!m_win.isNull() && update) update->update_launcher_now(*m_win, m_context);
    }
    void check_for_launcher_update() override {
        auto update = m_update.lock();
        if (!m_win.isNull() && update) update->check_for_launcher_update(*m_win, m_context);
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
        if (update && update->write_game_desktop_entry)
            update->write_game_desktop_entry(game_id, display_name, directory);
    }

private:
    QPointer<ui::MainWindowState> m_win;
    HandlerContext m_context;
    std::weak_ptr<const GameServices> m_game;
    std::weak_ptr<const UpdateServices> m_update;
};

}  // namespace

library::GameSettingsHost game_settings_host(ui::MainWindowState& win) {
    const QPointer<ui::MainWindowState> window(&win);
    return {
        .engine = [window]() -> QQmlEngine* {
            QQuickWindow* main_window = window.isNull() ? nullptr : window->window();
            return main_window != nullptr ? qmlEngine(main_window) : nullptr;
        },
        // Page 1 is the library.
        .show_library_page =
            [window] {
                if (!window.isNull()) window->invoke_refresh_all(1);
            },
        .raise_main_window =
            [window] {
                QQuickWindow* main_window = window.isNull() ? nullptr : window->window();
                if (main_window == nullptr) return;
                if (main_window->isVisible() && main_window->visibility() == QWindow::Minimized)
                    main_window->showNormal();
                main_window->show();
                main_window->raise();
                main_window->requestActivate();
            },
        .branch_changed = {},
    };
}

std::shared_ptr<library::LibraryController> LibraryMade::of(const ui::MainWindowState& win) const {
    if (m_window.data() != &win) return nullptr;
    return m_controller.lock();
}

std::shared_ptr<library::LibraryController> LibraryMade::latest() const {
    return m_controller.lock();
}

void LibraryMade::made(ui::MainWindowState& win, const std::shared_ptr<library::LibraryController>& controller) {
    m_window = &win;
    m_controller = controller;
}

void register_library_callbacks(ui::MainWindowState& win, const HandlerContext& context, LibraryMade& made,
                                const std::shared_ptr<const GameServices>& game,
                                const std::shared_ptr<const UpdateServices>& update, std::shared_ptr<ui::Toasts> toasts,
                                core::secrets::Vault& vault) {
    library::LibraryLinks links;
    links.store_games = &win.store().store_games();
    links.images = win.image_loader();
    links.toasts = std::move(toasts);
    links.host = std::make_shared<WindowLibraryHost>(win, context, game, update);
    links.properties = game_settings_host(win);
    links.vault = &vault;
    auto controller =
        std::make_shared<library::LibraryController>(win.library(), win.downloads(), context, std::move(links));
    controller->connect();
    win.top_bar().on_start_launcher_update().set_handler(
        ui::bind(controller, &library::LibraryController::start_launcher_update));
    win.top_bar().on_apply_launcher_update().set_handler(
        ui::bind(controller, &library::LibraryController::apply_launcher_update));
    made.made(win, controller);
    ui::keep_with(win, std::move(controller));
}

std::shared_ptr<LibraryMade> install_library_services(LibraryServices& library) {
    auto made = std::make_shared<LibraryMade>();
    library.build_library_model = [made](ui::MainWindowState& win, core::AppState& state) {
        if (auto controller = made->of(win))
            controller->build_model(state);
        else
            library::build_library_list(win.library(), win.downloads(), state);
    };
    library.refresh_library_folder_models = [made](ui::MainWindowState& win, core::AppState& state) {
        if (auto controller = made->of(win))
            controller->refresh_folder_rows(state);
        else
            library::write_library_folders(win.library(), state);
    };
    library.refresh_catalog = [made](ui::MainWindowState& win, const HandlerContext&) {
        if (auto controller = made->of(win)) controller->refresh_catalog();
    };
    library.refresh_game_achievements = [made](const HandlerContext&) {
        if (auto controller = made->latest()) controller->refresh_achievements();
    };
    library.content_busy = [made] {
        auto controller = made->latest();
        return controller && controller->content_busy();
    };
    return made;
}

}  // namespace halvenport::handlers::library_wiring
