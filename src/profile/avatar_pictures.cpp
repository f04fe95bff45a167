#include "profile/avatar_pictures.hpp"

#include "account/interface/signed_in_user.hpp"
#include "core/desktop/remote_image.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/profile_state.hpp"
#include "ui/images.hpp"
#include "ui/qt_text.hpp"

#include <QPointer>

namespace halvenport::profile {

namespace remote = core::desktop::remote_image;

namespace {

// Avatars come only from the backend's own avatar route under an https API base.
bool avatar_allowed(const std::string& url) {
    const auto base = remote::image_base_url();
    return base && remote::is_avatar_api_path(*base, url);
}

}  // namespace

void load_user_avatar_image(ui::ImageLoader* loader, std::shared_ptr<account::SignedInUser> user,
                            const std::string& avatar_url, std::shared_ptr<const std::string> latest) {
    if (loader == nullptr || !avatar_allowed(avatar_url)) return;
    loader->request(ui::qtext(avatar_url), ui::kAvatarBound,
                    [user = std::move(user), latest = std::move(latest), avatar_url](const ui::ImageRef& image) {
                        if (latest && *latest != avatar_url) return;
                        user->show_avatar_image(image);
                    });
}

void load_profile_avatar_image(ui::ImageLoader* loader, ProfileState& page, const std::string& avatar_url,
                               const std::string& user_id) {
    if (loader == nullptr || !avatar_allowed(avatar_url)) return;
    loader->request(ui::qtext(avatar_url), ui::kAvatarBound,
                    [shown = QPointer<ProfileState>(&page), user = ui::qtext(user_id)](const ui::ImageRef& image) {
                        if (shown.isNull() || shown->profile_user_id() != user) return;
                        shown->set_profile_avatar_image(image);
                    });
}

void install_avatar_picture_services(profile::AvatarServices& avatar, std::shared_ptr<account::SignedInUser> user,
                                     ProfileState& page, std::function<ui::ImageLoader*()> loader) {
    // The address asked for last, signed in or out: a picture that arrives after another was asked for
    // (the next account's, or none) is not shown.
    avatar.load_user_avatar_image = [user = std::move(user), loader,
                                     latest = std::make_shared<std::string>()](const std::string& avatar_url) {
        *latest = avatar_url;
        load_user_avatar_image(loader(), user, avatar_url, latest);
    };
    avatar.load_profile_avatar_image = [shown = QPointer<ProfileState>(&page), loader](const std::string& avatar_url,
                                                                                       const std::string& user_id) {
        if (!shown.isNull()) load_profile_avatar_image(loader(), *shown, avatar_url, user_id);
    };
    avatar.prune_image_cache = [] { remote::prune_image_cache(); };
}

}  // namespace halvenport::profile
