/*
 * Connects the profile page's controllers to the main window, the friends window and the avatar
 * loader. Small adapter objects stand between them, holding the window through a pointer that can
 * become null and the services weakly, so a late call after either is gone does nothing with it.
 * Registration builds the controllers around shared adapters, while the installed account
 * callbacks build what they need on each call.
 */
#include "handlers/profile_links.hpp"

#include "app/context.hpp"
#include "app/social_windows.hpp"
#include "handlers/toast.hpp"
#include "profile/avatar_controller.hpp"
#include "profile/inventory_controller.hpp"
#include "profile/profile_controller.hpp"
#include "ui/kept_by.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"

namespace halvenport::handlers {

MainWindowSignedInUser::MainWindowSignedInUser(ui::MainWindowState& win, std::weak_ptr<const AvatarServices> avatar,
                                               std::weak_ptr<const SocialServices> social)
    : m_win(&win), m_avatar(std::move(avatar)), m_social(std::move(social)) {}

// The two windows are handled independently: a destroyed main window does not stop the friends
// window from getting the new name.
void MainWindowSignedInUser::show_display_name(const std::string& display_name) {
    if (!m_win.isNull()) m_win->account().set_display_name(ui::qtext(display_name));
    // A friends window shown now keeps its own copy of the name; a hidden one reads it again when shown.
    const auto social = m_social.lock();
    // Both the service and its friends_window callable may be missing, and calling an empty
    // std::function would throw, so each is tested before the call.
    if (!social || !social->friends_window) return;
    if (FriendsWindowView* friends = social->friends_window()) friends->set_own_display_name(ui::qtext(display_name));
}

void MainWindowSignedInUser::show_avatar(const std::string& avatar_url) {
    if (m_win.isNull()) return;
    // The old picture is cleared before loading starts, so it does not stay on show for the new
    // URL. If the avatar service is gone, the image simply remains empty.
    m_win->account().set_avatar_image({});
    if (const auto avatar = m_avatar.lock()) avatar->load_user_avatar_image(*m_win, avatar_url);
}

MainWindowAvatarImages::MainWindowAvatarImages(ui::MainWindowState& win, std::weak_ptr<const AvatarServices> avatar)
    : m_win(&win), m_avatar(std::move(avatar)) {}

void MainWindowAvatarImages::load_profile_avatar(const std::string& avatar_url, const std::string& user_id) {
    if (m_win.isNull()) return;
    if (const auto avatar = m_avatar.lock()) avatar->load_profile_avatar_image(*m_win, avatar_url, user_id);
}

// The avatar slice is captured weakly, so the callback stored in the account slice does not keep
// it alive. The images adapter lives only for the duration of one show_profile call.
void install_profile_services(const Services& services) {
    const std::weak_ptr<const AvatarServices> avatar = services.avatar;
    services.account->show_profile = [avatar](ui::MainWindowState& win, const api::FullProfileData& profile) {
        MainWindowAvatarImages images(win, avatar);
        profile::show_profile(win.profile(), profile, images);
    };
    services.account->show_inventory_rows = [](ui::MainWindowState& win, const std::vector<api::InventoryItem>& items) {
        profile::show_inventory_rows(win.profile(), items);
    };
}

void register_profile_callbacks(ui::MainWindowState& win, const HandlerContext& context,
                                std::shared_ptr<const ShellServices> shell,
                                const std::weak_ptr<const AvatarServices>& avatar,
                                const std::weak_ptr<const SocialServices>& social) {
    // The toast adapter serves all three controllers, and the signed-in user adapter serves both
    // the profile and avatar controllers, so name and picture changes from either take the same
    // path to the windows.
    const auto toasts = std::make_shared<toast::WindowToasts>(win, std::move(shell));
    const auto user = std::make_shared<MainWindowSignedInUser>(win, avatar, social);
    ui::ProfileState& page = win.profile();
    ui::keep_with(page, profile::ProfileController::create(
                            page, context, {toasts, std::make_shared<MainWindowAvatarImages>(win, avatar), user}));
    ui::keep_with(page, profile::InventoryController::create(page, context, toasts));
    ui::keep_with(page, profile::AvatarController::create(page, context, {toasts, user}));
}

}  // namespace halvenport::handlers
