#include "handlers/store_wiring.hpp"

#include "app/context.hpp"
#include "handlers/images.hpp"
#include "store/checkout_controller.hpp"
#include "store/store_controller.hpp"
#include "ui/kept_by.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"

#include <QPointer>

#include <string>
#include <utility>

namespace halvenport::handlers::store_wiring {

namespace {

constexpr int kStorePage = 0;

// The account area as the store sees it: the main window's account.
class WindowAccount final : public account::AccountView {
public:
    WindowAccount(ui::MainWindowState& win, std::weak_ptr<const AccountServices> account)
        : m_win(&win), m_account(std::move(account)) {}

    void show_user(const core::config::LauncherConfig& config) override {
        auto account = m_account.lock();
        if (!m_win.isNull() && account) account->apply_user_to_main_window(config, true, false);
    }
    void open_account_dialog() override {
        if (!m_win.isNull()) m_win->account().open_account_dialog();
    }

private:
    QPointer<ui::MainWindowState> m_win;
    std::weak_ptr<const AccountServices> m_account;
};

// The library and its image loader as the store sees them.
class WindowLibrary final : public library::LibraryRefresh {
public:
    WindowLibrary(ui::MainWindowState& win, std::weak_ptr<const LibraryServices> library)
        : m_win(&win), m_library(std::move(library)) {}

    void rebuild_library(core::AppState& state) override {
        auto library = m_library.lock();
        if (!m_win.isNull() && library) library->build_library_model(*m_win, state);
    }
    void load_store_pictures(const QList<ui::StoreGameItem>& rows) override {
        if (!m_win.isNull()) images::apply_store_images(*m_win, rows);
    }

private:
    QPointer<ui::MainWindowState> m_win;
    std::weak_ptr<const LibraryServices> m_library;
};

std::shared_ptr<store::StoreController> controller_of(const StoreMade& made, ui::MainWindowState& win) {
    if (made.window.data() != &win) return nullptr;
    return made.controller.lock();
}

}  // namespace

void register_store_callbacks(ui::MainWindowState& win, const HandlerContext& context, StoreMade& made,
                              const std::shared_ptr<const AccountServices>& account,
                              const std::shared_ptr<const LibraryServices>& library, std::shared_ptr<ui::Toasts> toasts,
                              std::function<void(std::string_view path)> open_web_app_page) {
    store::StoreLinks links;
    links.runtime = context.runtime;
    links.app_state = context.app_state;
    links.client = context.clients.main;
    links.sessions = context.sessions;
    links.toasts = std::move(toasts);
    links.account = std::make_shared<WindowAccount>(win, account);
    links.library = std::make_shared<WindowLibrary>(win, library);
    links.open_web_app_page = std::move(open_web_app_page);
    links.store_page_shown = [window = QPointer<ui::MainWindowState>(&win), handle = context.main_window_handle] {
        return handle != nullptr && handle->window().isVisible() && !window.isNull() &&
               window->current_page() == kStorePage;
    };
    auto controller = std::make_shared<store::StoreController>(win.store(), std::move(links));
    controller->connect();
    auto checkout = std::make_shared<store::CheckoutController>(win.store(), controller);
    checkout->connect();
    made = StoreMade{&win, controller};
    ui::keep_with(win, controller);
    ui::keep_with(win, std::move(checkout));
}

std::shared_ptr<StoreMade> install_store_services(StoreServices& store) {
    auto made = std::make_shared<StoreMade>();
    store.install_catalog = [made](ui::MainWindowState& win, std::vector<api::StoreGame> games,
                                   std::vector<std::string> owned_ids) {
        if (auto controller = controller_of(*made, win)) controller->install_fetched_catalog(games, owned_ids);
    };
    store.schedule_owned_games_refresh = [made](ui::MainWindowState& win, const HandlerContext&) {
        if (auto controller = controller_of(*made, win)) controller->schedule_owned_games_refresh();
    };
    return made;
}

}  // namespace halvenport::handlers::store_wiring
