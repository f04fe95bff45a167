#pragma once

// The profile page: showing a user's profile, reloading the own one, editing it, and the comments.

#include "account/interface/stored_user.hpp"
#include "api/records/account.hpp"
#include "api/records/store.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"
#include "ui/toasts.hpp"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace halvenport::account {
class SignedInUser;
}

namespace halvenport::profile {

class ProfileState;

class AvatarImages;

// Fills the page from a fetched profile; its picture loads through `images`.
void show_profile(ProfileState& page, const api::FullProfileData& profile, AvatarImages& images);
// The profile of `user_id` could not be fetched: while the page shows that user with no friends known, it
// says the list could not be loaded.
void show_profile_failed(ProfileState& page, const QString& user_id);

// What the profile page's callbacks reach: who is signed in, where the requests run, the stored user,
// the toasts, the pictures and the account area.
struct ProfileControllerLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const app::SessionSource> sessions;
    // The stored user, whose texts a saved profile changes.
    std::shared_ptr<const account::StoredUser> stored_user;
    std::shared_ptr<ui::Toasts> toasts;
    std::shared_ptr<AvatarImages> images;
    // The saved display name goes to the account area too.
    std::shared_ptr<account::SignedInUser> user;
};

// Serves the profile page's callbacks; each reply applies only while the session that asked is still
// the current one. UI thread only.
class ProfileController : public std::enable_shared_from_this<ProfileController> {
public:
    // Makes the controller and puts it into the page's callback slots (registering again replaces them).
    static std::shared_ptr<ProfileController> create(ProfileState& page, ProfileControllerLinks links);

    ProfileController(ProfileState& page, ProfileControllerLinks links);

    // Shows a fetched profile on the page.
    void show(const api::FullProfileData& profile);
    // The own profile as saved; `stored_name` is the name the stored user then holds, which the account
    // area shows.
    void saved(const api::FullProfileData& profile, const std::string& stored_name);
    // A task's failure, told by an error toast titled for the task.
    void show_task_error(const std::string& title, const std::string& message);
    // The profile of `user_id` could not be fetched.
    void load_failed(const std::string& user_id);

private:
    void connect();
    void open_profile(const QString& user_id);
    void refresh_profile();
    void save_profile(const QString& display_name, const QString& bio, const QString& country,
                      const QString& avatar_url);
    void submit_comment(const QString& content);
    void delete_comment(const QString& comment_id);
    // What the page showed of the account that signed out: its profile's own parts.
    void clear_account();

    ProfileState& m_page;
    ProfileControllerLinks m_links;
    app::SessionSource::Subscription m_session_change;
};

}  // namespace halvenport::profile
