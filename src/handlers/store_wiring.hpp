#pragma once

// The store area in today's service slices: the slice's members make the store and checkout
// controllers for the main window and reach them, over adapters onto the handlers the store calls.

#include "app/services.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <string_view>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::store {
class StoreController;
}

namespace halvenport::handlers::store_wiring {

// The store controller of the window it was made for, which the slice's members reach.
struct StoreMade {
    QPointer<ui::MainWindowState> window;
    std::weak_ptr<store::StoreController> controller;
};

// Makes the store and checkout controllers on `win`'s store page, kept with the window, and records
// them in `made`; a purchase reaches `account` and `library`, the wishlist's and the checkout's toasts
// `toasts`, and the web app's pages open through `open_web_app_page`.
void register_store_callbacks(ui::MainWindowState& win, const HandlerContext& context, StoreMade& made,
                              const std::shared_ptr<const AccountServices>& account,
                              const std::shared_ptr<const LibraryServices>& library, std::shared_ptr<ui::Toasts> toasts,
                              std::function<void(std::string_view path)> open_web_app_page);

// Fills the store slice's members, which reach the controller `register_store_callbacks` records in
// the returned record.
std::shared_ptr<StoreMade> install_store_services(StoreServices& store);

}  // namespace halvenport::handlers::store_wiring
