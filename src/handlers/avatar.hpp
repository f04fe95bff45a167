#pragma once

// The signed-in user's profile picture: choosing a new one and uploading it, or removing it.

#include "app/context.hpp"
#include "app/services.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::avatar {

// The largest picture accepted, in bytes.
inline constexpr std::uintmax_t kMaxAvatarBytes = 2 * 1024 * 1024;

// The session an avatar change goes to, or none when offline mode is on or nobody is signed in.
std::shared_ptr<const Session> avatar_session(const HandlerContext& context);

// What the avatar callbacks reach beyond the context: toasts, and the reload of the picture.
struct AvatarLinks {
    std::weak_ptr<const ShellServices> shell;
    std::weak_ptr<const AvatarServices> avatar;
};

// Puts `change_avatar` and `remove_avatar` into the profile's callback slots (registering again
// replaces them). The picture is chosen through the context's file chooser.
void register_avatar_callbacks(ui::MainWindowState& win, const HandlerContext& context, AvatarLinks links);

// The picture at `path` read whole, or the text the toast shows: a regular file of at most
// kMaxAvatarBytes, never more read than that and one byte.
std::expected<std::string, std::string> read_avatar_file(const std::filesystem::path& path);

// Fills the avatar slice's registration.
void install_avatar_services(const std::shared_ptr<AvatarServices>& avatar,
                             const std::shared_ptr<const ShellServices>& shell);

}  // namespace halvenport::handlers::avatar
