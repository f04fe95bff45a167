#pragma once

// The first-run setup wizard: made once per process, refilled from the configuration each time it
// opens, and serving its five callbacks: the library folder picker, closing, minimising, the
// installation (which stores the choices when it succeeds) and the finish, which hands over to the
// main or the login window.

#include "app/context.hpp"
#include "app/services.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::ui {
class SetupWizardWindowState;
}

namespace halvenport::handlers::setup_wizard {

// What the wizard calls outside itself. The defaults reach the process's lifecycle; tests record.
struct SetupWizardLinks {
    std::shared_ptr<const AccountServices> account;
    std::shared_ptr<const LibraryServices> library;
    std::function<void(std::string_view reason)> request_shutdown;
    // Shows the main window once the finish has filled it with the stored user.
    std::function<void()> show_main_window;
    // How long each installation stage stays on screen.
    std::chrono::milliseconds stage_pause{120};
};

// Creates the wizard on first use, fills it from the configuration, puts it on step 1 and shows it.
void open_setup_wizard(const HandlerContext& context, const SetupWizardLinks& links);

// The wizard of this process, while it exists.
ui::SetupWizardWindowState* setup_wizard_window();

// Destroys the wizard (before the QML engine that holds it goes); the next opening makes a new one.
void destroy_setup_wizard();

// Fills `update`'s open_setup_wizard.
void install_setup_wizard_services(const std::shared_ptr<UpdateServices>& update,
                                   const std::shared_ptr<AccountServices>& account,
                                   const std::shared_ptr<LibraryServices>& library);

}  // namespace halvenport::handlers::setup_wizard
