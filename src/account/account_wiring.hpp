#pragma once

// The account controller as the launcher runs it: the login window's host on the desktop, and the
// account slice's login window members, which reach the controller the composition root makes.

#include "account/account_controller.hpp"
#include "account/interface/account_services.hpp"
#include "app/services.hpp"

#include <memory>

class QQuickWindow;

namespace halvenport::account {

// The host of the running launcher: QML windows in `main_window`'s engine and the lifecycle's quit.
AccountWindowLinks desktop_account_window_links(QQuickWindow* main_window);

// The controller of the main window's account area, once start-up made it; the login window's calls
// reach it here.
struct AccountServiceLinks {
    std::weak_ptr<AccountController> controller;
};

// Fills `account`'s login window members; they reach the controller through the returned record, and
// do nothing before it is made or off the UI thread.
std::shared_ptr<AccountServiceLinks> install_login_window_services(account::AccountServices& account);

}  // namespace halvenport::account
