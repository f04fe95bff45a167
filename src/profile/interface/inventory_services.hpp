#pragma once

// What the composition root calls of the profile area's inventory.

#include "api/records/store.hpp"

#include <functional>
#include <vector>

namespace halvenport::profile {

struct InventoryServices {
    // The signed-in account's items as fetched: the inventory keeps them and shows them on the profile
    // page. UI thread.
    std::function<void(const std::vector<api::InventoryItem>& items)> show_inventory;
};

}  // namespace halvenport::profile
