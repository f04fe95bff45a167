#pragma once

// Every service slice of the launcher: the app's own and each area's, as the composition root builds
// them and hands each module the ones it uses.

#include "account/interface/account_services.hpp"
#include "app/services.hpp"
#include "library/interface/library_services.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/interface/inventory_services.hpp"
#include "social/interface/social_services.hpp"
#include "store/interface/store_services.hpp"

#include <memory>

namespace halvenport::launcher {

struct LauncherServices : app::AppServices {
    std::shared_ptr<account::AccountServices> account = std::make_shared<account::AccountServices>();
    std::shared_ptr<library::LibraryServices> library = std::make_shared<library::LibraryServices>();
    std::shared_ptr<social::SocialServices> social = std::make_shared<social::SocialServices>();
    std::shared_ptr<store::StoreServices> store = std::make_shared<store::StoreServices>();
    std::shared_ptr<account::InboxServices> inbox = std::make_shared<account::InboxServices>();
    std::shared_ptr<profile::AvatarServices> avatar = std::make_shared<profile::AvatarServices>();
    std::shared_ptr<profile::InventoryServices> inventory = std::make_shared<profile::InventoryServices>();
};

}  // namespace halvenport::launcher
