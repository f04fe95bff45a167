#pragma once

// The profile's inventory: opening one item's detail and claiming the founder pack.

#include "app/session.hpp"
#include "base/runtime.hpp"
#include "profile/interface/inventory_services.hpp"
#include "ui/toasts.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <vector>

namespace halvenport::profile {

class ProfileState;

// What the inventory reaches: who is signed in, where its claim runs and where the claim's toasts go.
struct InventoryLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const app::SessionSource> sessions;
    std::shared_ptr<ui::Toasts> toasts;
};

// Serves the inventory's callbacks on the profile page. UI thread only.
class InventoryController : public std::enable_shared_from_this<InventoryController> {
public:
    // Makes the controller and puts it into the page's callback slots (registering again replaces them).
    static std::shared_ptr<InventoryController> create(ProfileState& page, InventoryLinks links);

    InventoryController(ProfileState& page, InventoryLinks links);

    // The signed-in account's items, kept and shown on the page: the rows, their count and the
    // founder mark.
    void show_items(std::vector<api::InventoryItem> items);
    // The items kept, whose details the page opens.
    const std::vector<api::InventoryItem>& items() const { return m_items; }

    // The claim itself: POST claim-starter for `session`, then the items into the cache and the page, or
    // the refusal into the status and an error toast. A reply that arrives once another session is
    // current stores and shows nothing.
    static boost::asio::awaitable<void> claim_founder_pack(std::weak_ptr<InventoryController> controller,
                                                           std::shared_ptr<const app::Session> session);

private:
    void connect();
    void load_inventory(int index);
    void redeem_founder_pack();
    // The inventory of the account that signed out, cached and shown.
    void clear_account();

    ProfileState& m_page;
    InventoryLinks m_links;
    // The signed-in account's items as last fetched or claimed.
    std::vector<api::InventoryItem> m_items;
    app::SessionSource::Subscription m_session_change;
};

// Serves `inventory` from `controller`, held weakly.
void serve_inventory(InventoryServices& inventory, const std::shared_ptr<InventoryController>& controller);

}  // namespace halvenport::profile
