#include "account/account_wiring.hpp"

#include "account/interface/account_services.hpp"
#include "account/login_window_state.hpp"
#include "app/lifecycle.hpp"
#include "app/scoped_window.hpp"
#include "base/module_logger.hpp"
#include "ui/bind.hpp"
#include "ui/window_raise.hpp"
#include "ui/windows.hpp"

namespace halvenport::account {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto account_wiring_log = base::module_logger<"halvenport::handlers::auth">;

}  // namespace

AccountWindowLinks desktop_account_window_links(QQuickWindow* main_window) {
    AccountWindowLinks host;
    host.create_login_window = [main_window]() -> LoginWindowState* {
        auto state =
            ui::create_state_window<LoginWindowState>(main_window != nullptr ? qmlEngine(main_window) : nullptr,
                                                      QStringLiteral("qrc:/Halvenport/Account/qml/LoginWindow.qml"));
        if (state) return *state;
        account_wiring_log().error("Failed to instantiate LoginWindow: {}", state.error());
        return nullptr;
    };
    host.show_login = [](LoginWindowState& w) {
        QQuickWindow* window = w.window();
        if (window == nullptr) return false;
        ui::bring_to_front(*window);
        return true;
    };
    host.hide_login = [](LoginWindowState& w) {
        if (QQuickWindow* window = w.window()) window->hide();
    };
    host.minimize_login = [](LoginWindowState& w) {
        if (QQuickWindow* window = w.window()) window->showMinimized();
    };
    host.drop_login = &app::drop_state_window<LoginWindowState>;
    host.show_main = [main_window] {
        if (main_window == nullptr) return false;
        ui::bring_to_front(*main_window);
        return true;
    };
    host.hide_main = [main_window] {
        if (main_window != nullptr) main_window->hide();
    };
    host.request_shutdown = [](std::string_view reason) { halvenport::app::request_shutdown(reason); };
    return host;
}

std::shared_ptr<AccountServiceLinks> install_login_window_services(account::AccountServices& account) {
    auto made = std::make_shared<AccountServiceLinks>();
    account.show_login_window = [made] {
        if (const auto held = made->controller.lock(); held && ui::detail::on_ui_thread()) held->show_login_window();
    };
    return made;
}

}  // namespace halvenport::account
