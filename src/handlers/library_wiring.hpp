#pragma once

// The library area in today's service slices: the slice's members make the library controller for the
// main window and reach it, over adapters onto the handlers the library calls.

#include "app/services.hpp"
#include "core/secrets.hpp"
#include "library/game_settings_controller.hpp"

#include <QPointer>

#include <memory>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::library {
class LibraryController;
}

namespace halvenport::handlers::library_wiring {

// The library controller the registration made last, which the slice's members reach.
class LibraryMade {
public:
    // The controller, or null (none made yet, or its window is gone).
    std::shared_ptr<library::LibraryController> controller() const;

    void made(const std::shared_ptr<library::LibraryController>& controller);

private:
    std::weak_ptr<library::LibraryController> m_controller;
};

// What the game properties windows reach of `win`: its engine, its library page and its raising; the
// library controller adds its branch switches.
library::GameSettingsHost game_settings_host(ui::MainWindowState& win);

// Makes the library controller on `win`'s library and downloads pages, kept with the window, and
// records it in `made`; the library page starts games through `game`, updates the launcher through
// `update`, and shows its toasts through `shell`, and its properties windows keep beta access codes in
// `vault`.
void register_library_callbacks(ui::MainWindowState& win, const HandlerContext& context, LibraryMade& made,
                                const std::shared_ptr<const GameServices>& game,
                                const std::shared_ptr<const UpdateServices>& update,
                                std::shared_ptr<const ShellServices> shell,
                                core::secrets::Vault& vault = core::secrets::process_vault());

// Fills the library slice's members. Returns where they find the controller the registration makes.
std::shared_ptr<LibraryMade> install_library_services(LibraryServices& library);

}  // namespace halvenport::handlers::library_wiring
