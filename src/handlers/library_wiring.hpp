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

// The library controller of the main window it was made for, which the slice's members reach.
class LibraryMade {
public:
    // The controller made for `win`, or null (none made yet, or made for another window).
    std::shared_ptr<library::LibraryController> of(const ui::MainWindowState& win) const;
    // The controller made last, whatever its window.
    std::shared_ptr<library::LibraryController> latest() const;

    void made(ui::MainWindowState& win, const std::shared_ptr<library::LibraryController>& controller);

private:
    QPointer<ui::MainWindowState> m_window;
    std::weak_ptr<library::LibraryController> m_controller;
};

// What the game properties windows reach of `win`: its engine, its library page and its raising; the
// library controller adds its branch switches.
library::GameSettingsHost game_settings_host(ui::MainWindowState& win);

// Makes the library controller on `win`'s library and downloads pages, kept with the window, and
// records it in `made`; the library page starts games through `game`, updates the launcher through
// `update`, and shows its toasts through `toasts`, and its properties windows keep beta access codes in
// `vault`.
void register_library_callbacks(ui::MainWindowState& win, const HandlerContext& context, LibraryMade& made,
                                const std::shared_ptr<const GameServices>& game,
                                const std::shared_ptr<const UpdateServices>& update, std::shared_ptr<ui::Toasts> toasts,
                                core::secrets::Vault& vault = core::secrets::process_vault());

// Fills the library slice's members. Returns where they find the controller the registration makes.
std::shared_ptr<LibraryMade> install_library_services(LibraryServices& library);

}  // namespace halvenport::handlers::library_wiring
