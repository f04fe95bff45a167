/*
 * Joins the store slice to a controller made later: the slice's members share one record holding a
 * weak pointer, which make_store_controllers() fills. While that pointer leads to no living
 * controller, a call does nothing.
 */
#include "store/store_wiring.hpp"
#include "store/interface/store_services.hpp"

#include <string>
#include <utility>

namespace halvenport::store {

StoreControllers make_store_controllers(StoreState& state, StoreLinks links, StoreServiceLinks& made) {
    auto controller = std::make_shared<StoreController>(state, std::move(links));
    controller->connect();
    auto checkout = std::make_shared<CheckoutController>(state, controller);
    checkout->connect();
    // Recorded before the return moves `controller` away; a later call with the same record
    // replaces it, and the slice follows.
    made = StoreServiceLinks{controller};
    return {std::move(controller), std::move(checkout)};
}

std::shared_ptr<StoreServiceLinks> install_store_services(store::StoreServices& store) {
    auto made = std::make_shared<StoreServiceLinks>();
    store.schedule_owned_games_refresh = [made] {
        if (auto controller = made->controller.lock()) controller->schedule_owned_games_refresh();
    };
    store.open_game_page = [made](const std::string& game_id) {
        if (auto controller = made->controller.lock())
            controller->open_store_game_details(QString::fromStdString(game_id));
    };
    return made;
}

}  // namespace halvenport::store
