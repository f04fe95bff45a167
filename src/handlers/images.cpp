#include "handlers/images.hpp"

#include "core/remote_image.hpp"
#include "ui/images.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"

#include <QPointer>

namespace halvenport::handlers::images {

namespace remote = core::remote_image;

namespace {

// Avatars come only from the backend's own avatar route under an https API base.
bool avatar_allowed(const std::string& url) {
    const auto base = remote::image_base_url();
    return base && remote::is_avatar_api_path(*base, url);
}

}  // namespace

void load_user_avatar_image(ui::MainWindowState& win, const std::string& avatar_url) {
    ui::ImageLoader* loader = win.image_loader();
    if (loader == nullptr || !avatar_allowed(avatar_url)) return;
    const QPointer<ui::MainWindowState> window(&win);
    loader->request(ui::qtext(avatar_url), ui::kAvatarBound, [window](const ui::ImageRef& image) {
        if (!window.isNull()) window->account().set_avatar_image(image);
    });
}

void load_profile_avatar_image(ui::MainWindowState& win, const std::string& avatar_url, const std::string& user_id) {
    ui::ImageLoader* loader = win.image_loader();
    if (loader == nullptr || !avatar_allowed(avatar_url)) return;
    const QPointer<ui::MainWindowState> window(&win);
    loader->request(ui::qtext(avatar_url), ui::kAvatarBound,
                    [window, user = ui::qtext(user_id)](const ui::ImageRef& image) {
                        if (window.isNull() || window->profile().profile_user_id() != user) return;
                        window->profile().set_profile_avatar_image(image);
                    });
}

void install_image_services(AvatarServices& avatar) {
    avatar.load_user_avatar_image = &load_user_avatar_image;
    avatar.load_profile_avatar_image = &load_profile_avatar_image;
    avatar.prune_image_cache = [] { remote::prune_image_cache(); };
    avatar.set_image_base_url = [](const std::string& api_url) { remote::set_image_base_url(api_url); };
}

}  // namespace halvenport::handlers::images
