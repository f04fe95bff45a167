/*
 * Creates the controllers behind the profile page and hands each to the page to be kept. Each
 * receives just the shared handles it needs from the links bundle, and profile pictures go through
 * an adapter that holds its loader weakly.
 */
#include "profile/profile_links.hpp"

#include "profile/avatar_controller.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/inventory_controller.hpp"
#include "profile/profile_controller.hpp"
#include "profile/profile_state.hpp"
#include "ui/kept_by.hpp"

namespace halvenport::profile {

MainWindowAvatarImages::MainWindowAvatarImages(std::weak_ptr<const profile::AvatarServices> avatar)
    : m_avatar(std::move(avatar)) {}

void MainWindowAvatarImages::load_profile_avatar(const std::string& avatar_url, const std::string& user_id) {
    // The lock keeps the loader alive for the length of the call; once it is gone, the request is
    // silently dropped.
    if (const auto avatar = m_avatar.lock()) avatar->load_profile_avatar_image(avatar_url, user_id);
}

void register_profile_callbacks(ProfileState& page, std::shared_ptr<account::SignedInUser> user,
                                const ProfileLinks& links, std::shared_ptr<ui::Toasts> toasts,
                                const std::weak_ptr<const profile::AvatarServices>& avatar,
                                profile::InventoryServices& inventory) {
    ui::keep_with(page, ProfileController::create(page, {links.runtime, links.sessions, links.stored_user, toasts,
                                                         std::make_shared<MainWindowAvatarImages>(avatar), user}));
    // Named because it is used twice: it serves the inventory slice, then is kept with the page.
    const auto items = InventoryController::create(page, {links.runtime, links.sessions, toasts});
    serve_inventory(inventory, items);
    ui::keep_with(page, items);
    // `user` is moved here, so this has to stay its last use.
    ui::keep_with(page, AvatarController::create(page, {links.runtime, links.sessions, links.config, links.stored_user,
                                                        links.file_chooser, toasts, std::move(user)}));
}

}  // namespace halvenport::profile
