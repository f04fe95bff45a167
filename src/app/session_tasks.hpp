#pragma once

#include "app/context.hpp"

#include <memory>
#include <string>

namespace halvenport {

// Where the session tasks show what they fetched.
struct SessionTaskServices {
    std::shared_ptr<const handlers::AccountServices> account;
    std::shared_ptr<const handlers::LibraryServices> library;
    std::shared_ptr<const handlers::StoreServices> store;
    std::shared_ptr<const handlers::InboxServices> inbox;
    std::shared_ptr<const handlers::SocialServices> social;

    // The slices of `services` the session tasks call.
    static SessionTaskServices of(const handlers::Services& services) {
        return {services.account, services.library, services.store, services.inbox, services.social};
    }
};

// The store catalogue for a signed-out start: fetched, then installed on the main window.
void spawn_catalog_task(const handlers::HandlerContext& context, const SessionTaskServices& services);

// The profile page's reload while signed in: the account, its profile and its inventory.
void spawn_profile_reload_task(const handlers::HandlerContext& context, const SessionTaskServices& services);

// The session's inventory: fetched, then cached and shown with the founder flag while the session is
// still the current one.
void spawn_inventory_task(const handlers::HandlerContext& context, const SessionTaskServices& services,
                          std::shared_ptr<const Session> session);

// Validates the stored session: on success refreshes the user, the selection, the library, the store,
// the inbox and the friends; on any failure signs out and drops the realtime connection. Nothing of it
// applies once another session is current.
void spawn_session_restore_task(const handlers::HandlerContext& context, const SessionTaskServices& services,
                                std::shared_ptr<const Session> session);

// True when an item of the inventory is the founder badge (the id is compared exactly).
bool has_founder_badge(const std::vector<api::InventoryItem>& items);

}  // namespace halvenport
