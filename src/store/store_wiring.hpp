#pragma once

// The store area in today's service slices: the slice's members reach the store controller that the
// composition root makes on the main window's store page.

#include "store/checkout_controller.hpp"
#include "store/interface/store_services.hpp"
#include "store/store_controller.hpp"

#include <memory>

namespace halvenport::store {

class StoreState;

// The store controller made last, which the slice's members reach.
struct StoreServiceLinks {
    std::weak_ptr<StoreController> controller;
};

// The store page's two controllers, for whoever holds the page to keep.
struct StoreControllers {
    std::shared_ptr<StoreController> store;
    std::shared_ptr<CheckoutController> checkout;
};

// Makes the store and checkout controllers on `state` with `links`, connected to it, and records the
// store's in `made`.
StoreControllers make_store_controllers(StoreState& state, StoreLinks links, StoreServiceLinks& made);

// Fills the store slice's members, which reach the controller `make_store_controllers` records in the
// returned record.
std::shared_ptr<StoreServiceLinks> install_store_services(store::StoreServices& store);

}  // namespace halvenport::store
