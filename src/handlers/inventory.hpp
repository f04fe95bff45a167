#pragma once

// The profile's inventory: opening one item's detail and claiming the founder pack.

#include "app/context.hpp"
#include "app/services.hpp"

#include <boost/asio/awaitable.hpp>

#include <QPointer>

#include <memory>
#include <string>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::inventory {

// Puts `load_inventory` and `redeem_founder_pack` into the profile's callback slots (registering again
// replaces them). The claim's success toast goes through `shell`.
void register_inventory_callbacks(ui::MainWindowState& win, const HandlerContext& context,
                                  std::weak_ptr<const ShellServices> shell);

// The claim itself: POST claim-starter for `session`, then the items into the cache and the window. A
// reply that arrives once another session is current stores and shows nothing.
boost::asio::awaitable<void> claim_founder_pack(HandlerContext context, std::weak_ptr<const ShellServices> shell,
                                                std::shared_ptr<const Session> session);

// Fills the store slice's inventory registration.
void install_inventory_services(StoreServices& store, const std::shared_ptr<const ShellServices>& shell);

}  // namespace halvenport::handlers::inventory
