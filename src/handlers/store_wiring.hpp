#pragma once

// The store area in today's service slices: the slice's members make the store and checkout
// controllers for the main window and reach them, over adapters onto the handlers the store calls.

#include "app/services.hpp"

#include <memory>

namespace halvenport::handlers::store_wiring {

// Fills the store slice's store members; a purchase reaches `account` and `library`, the wishlist's
// and the checkout's toasts `shell`.
void install_store_services(const std::shared_ptr<StoreServices>& store,
                            const std::shared_ptr<const AccountServices>& account,
                            const std::shared_ptr<const LibraryServices>& library,
                            const std::shared_ptr<const ShellServices>& shell);

}  // namespace halvenport::handlers::store_wiring
