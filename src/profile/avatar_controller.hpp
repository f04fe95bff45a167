#pragma once

// The signed-in user's profile picture: choosing a new one and uploading it, or removing it.

#include "account/interface/stored_user.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"
#include "ui/file_chooser.hpp"
#include "ui/toasts.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace halvenport::account {
class SignedInUser;
}

namespace halvenport::profile {

class ProfileState;

// The largest picture accepted, in bytes.
inline constexpr std::uintmax_t kMaxAvatarBytes = 2 * 1024 * 1024;

// The session an avatar change goes to, or none when offline mode is on or nobody is signed in.
std::shared_ptr<const app::Session> avatar_session(const core::state::ConfigFile& config,
                                                   const app::SessionSource& sessions);

// The picture at `path` read whole, or the text the toast shows: a regular file of at most
// kMaxAvatarBytes, never more read than that and one byte.
std::expected<std::string, std::string> read_avatar_file(const std::filesystem::path& path);

// What an avatar change reaches: the session it goes to, the chooser of the picture, the stored user,
// its failure as a toast and the new picture to the account.
struct AvatarLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const app::SessionSource> sessions;
    // The configuration, where offline mode is read.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The stored user, whose picture a change replaces.
    std::shared_ptr<const account::StoredUser> stored_user;
    // The desktop's file chooser; tests put a recording one in.
    std::shared_ptr<ui::FileChooser> file_chooser;
    std::shared_ptr<ui::Toasts> toasts;
    std::shared_ptr<account::SignedInUser> user;
};

// Serves the profile page's `change_avatar` and `remove_avatar`. The picture is chosen through the
// context's file chooser. UI thread only.
class AvatarController : public std::enable_shared_from_this<AvatarController> {
public:
    // Makes the controller and puts it into the page's callback slots (registering again replaces them).
    static std::shared_ptr<AvatarController> create(ProfileState& page, AvatarLinks links);

    AvatarController(ProfileState& page, AvatarLinks links);

    // The picture's sending state on the page.
    void set_uploading(bool busy);
    // The busy mark of a change asked for `session` goes with that account's scope.
    void busy_until_account_ends(const app::Session& session);
    // The end of a change: `avatar_url` is the new address (empty after a removal), or the failure's text.
    void finish(const std::shared_ptr<const app::Session>& session,
                const std::expected<std::string, std::string>& result);

private:
    void connect();
    void change_avatar();
    void remove_avatar();

    ProfileState& m_page;
    AvatarLinks m_links;
    // The busy mark's end with its account, while a change is on its way.
    app::AccountScope::EndJob m_busy_ends;
};

}  // namespace halvenport::profile
