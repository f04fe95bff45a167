#include "profile/profile_links.hpp"

#include "app/context.hpp"
#include "app/session_tasks.hpp"
#include "app/social_windows.hpp"
#include "profile/avatar_controller.hpp"
#include "profile/inventory_controller.hpp"
#include "profile/profile_controller.hpp"
#include "profile/profile_state.hpp"
#include "ui/account_state.hpp"
#include "ui/kept_by.hpp"
#include "ui/qt_text.hpp"

namespace halvenport::profile {

MainWindowSignedInUser::MainWindowSignedInUser(ui::AccountState& account,
                                               std::weak_ptr<const handlers::AvatarServices> avatar,
                                               std::weak_ptr<const handlers::SocialServices> social)
    : m_account(&account), m_avatar(std::move(avatar)), m_social(std::move(social)) {}

void MainWindowSignedInUser::show_display_name(const std::string& display_name) {
    if (!m_account.isNull()) m_account->set_display_name(ui::qtext(display_name));
    // A friends window shown now keeps its own copy of the name; a hidden one reads it again when shown.
    const auto social = m_social.lock();
    if (!social || !social->friends_window) return;
    if (handlers::FriendsWindowView* friends = social->friends_window())
        friends->set_own_display_name(ui::qtext(display_name));
}

void MainWindowSignedInUser::show_avatar(const std::string& avatar_url) {
    if (m_account.isNull()) return;
    m_account->set_avatar_image({});
    if (const auto avatar = m_avatar.lock()) avatar->load_user_avatar_image(avatar_url);
}

MainWindowAvatarImages::MainWindowAvatarImages(std::weak_ptr<const handlers::AvatarServices> avatar)
    : m_avatar(std::move(avatar)) {}

void MainWindowAvatarImages::load_profile_avatar(const std::string& avatar_url, const std::string& user_id) {
    if (const auto avatar = m_avatar.lock()) avatar->load_profile_avatar_image(avatar_url, user_id);
}

void install_profile_services(const handlers::Services& services, ProfileState& page) {
    const std::weak_ptr<const handlers::AvatarServices> avatar = services.avatar;
    const QPointer<ProfileState> shown = &page;
    services.account->show_profile = [avatar, shown](const api::FullProfileData& profile) {
        if (shown.isNull()) return;
        MainWindowAvatarImages images(avatar);
        show_profile(*shown, profile, images);
    };
    services.account->show_inventory_rows = [shown](const std::vector<api::InventoryItem>& items) {
        if (shown.isNull()) return;
        show_inventory_rows(*shown, items);
        shown->set_inventory_count(static_cast<int>(items.size()));
        shown->set_founder_reward_claimed(has_founder_badge(items));
    };
}

void register_profile_callbacks(ProfileState& page, ui::AccountState& account, const handlers::HandlerContext& context,
                                std::shared_ptr<ui::Toasts> toasts,
                                const std::weak_ptr<const handlers::AvatarServices>& avatar,
                                const std::weak_ptr<const handlers::SocialServices>& social) {
    const auto user = std::make_shared<MainWindowSignedInUser>(account, avatar, social);
    ui::keep_with(page, ProfileController::create(page, context,
                                                  {toasts, std::make_shared<MainWindowAvatarImages>(avatar), user}));
    ui::keep_with(page, InventoryController::create(page, context, toasts));
    ui::keep_with(page, AvatarController::create(page, context, {toasts, user}));
}

}  // namespace halvenport::profile
