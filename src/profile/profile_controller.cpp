#include "profile/profile_controller.hpp"

#include "account/interface/signed_in_user.hpp"
#include "api/requests.hpp"
#include "app/session_posts.hpp"
#include "base/format.hpp"
#include "base/module_logger.hpp"
#include "profile/avatar_images.hpp"
#include "profile/interface/profile_comment_item.hpp"
#include "profile/profile_rows.hpp"
#include "profile/profile_state.hpp"
#include "social/interface/friend_rows.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace halvenport::profile {

namespace {

constexpr auto profile_controller_log = base::module_logger<"halvenport::profile">;

namespace asio = boost::asio;

using ui::qtext;

std::string utf8(const QString& value) {
    return value.toStdString();
}

// What a profile task carries: the controller to answer, held weakly, and the session that asked.
struct ProfileTask {
    std::weak_ptr<ProfileController> controller;
    std::shared_ptr<const account::StoredUser> stored_user;
    std::shared_ptr<const app::Session> session;

    template <class F>
    void post(F job) const {
        post_while_current(controller, session, std::move(job));
    }
};

// A profile task's failure, told by an error toast titled for the task.
void post_task_error(const ProfileTask& task, std::string title, std::string message) {
    task.post([title = std::move(title), message = std::move(message)](ProfileController& controller) {
        controller.show_task_error(title, message);
    });
}

asio::awaitable<void> profile_task(ProfileTask task, std::string user_id, bool quiet) {
    auto profile = co_await api::fetch_profile(task.session->account_client(), user_id);
    if (!profile) {
        task.post([user_id](ProfileController& controller) { controller.load_failed(user_id); });
        if (quiet) co_return;
        profile_controller_log().error("Erro ao carregar perfil de {}: {}", user_id, profile.error().detailed());
        post_task_error(task, "Perfil indisponível", profile.error().message());
        co_return;
    }
    task.post([profile = std::move(*profile)](ProfileController& controller) { controller.show(profile); });
}

asio::awaitable<void> comment_task(ProfileTask task, std::string user_id, std::string content) {
    auto posted = co_await api::post_profile_comment(task.session->account_client(), user_id, std::move(content));
    if (!posted) {
        post_task_error(task, "Comentário não publicado", posted.error().message());
        co_return;
    }
    // The reload goes with the account's token: not once its session ended meanwhile.
    if (!task.session->scope().live()) co_return;
    co_await profile_task(std::move(task), std::move(user_id), true);
}

asio::awaitable<void> delete_comment_task(ProfileTask task, std::string user_id, std::string comment_id) {
    auto sent = co_await api::send_delete_comment(task.session->account_client(), comment_id);
    if (!sent) co_return;
    const api::HttpResult& response = *sent;
    if (!response || response->status() / 100 != 2) {
        const std::string message = !response ? "Não foi possível remover comentário"
                                              : fmt::format("Erro ao remover comentário ({})", response->status());
        post_task_error(task, "Comentário não removido", message);
        co_return;
    }
    if (!task.session->scope().live()) co_return;
    co_await profile_task(std::move(task), std::move(user_id), true);
}

// The saved record becomes the signed-in user's texts (absent stays absent), then the page. Numbered as
// it leaves, so a fetch of the user sent before it cannot take the new texts back.
asio::awaitable<void> save_profile_task(ProfileTask task, std::string display_name, std::string bio,
                                        std::string country) {
    const core::state::AccountRequest request = task.stored_user->ask();
    auto saved = co_await api::save_profile(task.session->account_client(), std::move(display_name), std::move(bio),
                                            std::move(country));
    if (!saved) {
        profile_controller_log().error("Erro ao salvar perfil: {}", saved.error().detailed());
        post_task_error(task, "Não foi possível salvar o perfil", saved.error().message());
        co_return;
    }
    const auto stored = task.stored_user->change_user_of_session(*task.session, request, [&](api::AuthUserInfo& user) {
        user.display_name = saved->display_name;
        user.avatar_url = saved->avatar_url;
        user.bio = saved->bio;
        user.country = saved->country;
    });
    if (!stored) co_return;
    // The top bar shows the stored name: the save's, or a newer reply's that overtook it.
    task.post([profile = std::move(*saved), name = stored->display_name.value_or(stored->username)](
                  ProfileController& controller) { controller.saved(profile, name); });
}

}  // namespace

void show_profile(ProfileState& page, const api::FullProfileData& profile, AvatarImages& images) {
    page.set_profile_is_own(profile.is_own_profile);
    page.set_profile_user_id(qtext(profile.id));
    page.set_profile_user_name(qtext(profile.username));
    page.set_profile_display_name(qtext(profile.display_name.value_or(profile.username)));
    page.set_profile_email(qtext(profile.email.value_or("")));
    page.set_profile_avatar_letter(ui::avatar_letter(qtext(profile.username)));
    page.set_profile_avatar_url(qtext(profile.avatar_url.value_or("")));
    page.set_profile_avatar_image({});
    images.load_profile_avatar(profile.avatar_url.value_or(""), profile.id);
    // One "now" for every row, so the ages on one page agree.
    const auto now = std::chrono::system_clock::now();
    QList<profile::RecentGameItem> recent;
    for (const auto& game : profile.recent_games) recent.push_back(profile::profile_recent_game_to_item(game, now));
    page.profile_recent_games().set_rows(std::move(recent));
    page.set_profile_playtime_text(profile.total_playtime_seconds < 1
                                       ? QString()
                                       : qtext(base::format_playtime_short(profile.total_playtime_seconds)));
    page.set_profile_presence(qtext(profile.status));
    page.set_profile_bio(qtext(profile.bio.value_or("")));
    page.set_profile_country(qtext(profile.country.value_or("Brasil")));
    page.set_profile_account_id(profile.account_id.value_or(0));
    page.set_profile_friends_count(static_cast<int>(std::min<std::uint64_t>(profile.friends_count, INT32_MAX)));
    QList<social::FriendItem> friends;
    for (const auto& entry : profile.friends) friends.push_back(social::profile_friend_to_item(entry));
    page.profile_friend_rows().set_rows(std::move(friends));
    page.set_profile_friends_known(true);
    page.set_profile_friends_failed(false);
    QList<social::FriendItem> mutual;
    for (const auto& entry : profile.mutual_friends) mutual.push_back(social::profile_friend_to_item(entry));
    page.set_profile_mutual_friend_count(static_cast<int>(mutual.size()));
    page.profile_mutual_friend_rows().set_rows(std::move(mutual));
    QList<profile::ProfileCommentItem> comments;
    for (const auto& comment : profile.comments) comments.push_back(profile::profile_comment_to_item(comment, now));
    page.set_profile_comment_count(static_cast<int>(comments.size()));
    page.profile_comment_rows().set_rows(std::move(comments));
}

void show_profile_failed(ProfileState& page, const QString& user_id) {
    // Friends shown from an earlier load stay: they are known, only not fresh.
    if (page.profile_user_id() != user_id || page.profile_friends_known()) return;
    page.set_profile_friends_failed(true);
}

std::shared_ptr<ProfileController> ProfileController::create(ProfileState& page, ProfileControllerLinks links) {
    auto controller = std::make_shared<ProfileController>(page, std::move(links));
    controller->connect();
    return controller;
}

ProfileController::ProfileController(ProfileState& page, ProfileControllerLinks links)
    : m_page(page), m_links(std::move(links)) {}

void ProfileController::connect() {
    const auto self = shared_from_this();
    m_page.on_open_profile().set_handler(ui::bind(self, &ProfileController::open_profile));
    m_page.on_refresh_profile().set_handler(ui::bind(self, &ProfileController::refresh_profile));
    m_page.on_save_profile().set_handler(ui::bind(self, &ProfileController::save_profile));
    m_page.on_submit_profile_comment().set_handler(ui::bind(self, &ProfileController::submit_comment));
    m_page.on_delete_profile_comment().set_handler(ui::bind(self, &ProfileController::delete_comment));
    // What the page shows of an account goes with its scope.
    m_session_change =
        at_each_account_end(m_links.sessions, weak_from_this(), [](ProfileController& held) { held.clear_account(); });
}

void ProfileController::clear_account() {
    m_page.profile_recent_games().clear();
    m_page.set_profile_playtime_text(QString());
    m_page.set_profile_avatar_image({});
    m_page.set_profile_avatar_url(QString());
    m_page.set_profile_email(QString());
    m_page.set_profile_account_id(0);
    m_page.set_profile_presence(QStringLiteral("offline"));
    m_page.set_profile_friends_known(false);
    m_page.set_profile_friends_failed(false);
}

void ProfileController::show(const api::FullProfileData& profile) {
    show_profile(m_page, profile, *m_links.images);
}

void ProfileController::open_profile(const QString& user_id) {
    auto session = m_links.sessions->current();
    if (!session) return;
    m_links.runtime->spawn(
        profile_task({weak_from_this(), m_links.stored_user, std::move(session)}, utf8(user_id), false));
}

void ProfileController::refresh_profile() {
    auto session = m_links.sessions->current();
    if (!session || session->user_id().empty()) return;
    std::string user_id = session->user_id();
    m_links.runtime->spawn(
        profile_task({weak_from_this(), m_links.stored_user, std::move(session)}, std::move(user_id), true));
}

// The fourth text is not sent: the avatar has its own upload. The texts were edited on the shown
// profile: they are saved only while that is the signed-in account's own, never into another account.
void ProfileController::save_profile(const QString& display_name, const QString& bio, const QString& country,
                                     const QString&) {
    auto session = m_links.sessions->current();
    if (!session) return;
    if (!m_page.profile_is_own() || utf8(m_page.profile_user_id()) != session->user_id()) {
        profile_controller_log().warn("Profile not saved: the page shows another account's profile");
        return;
    }
    m_links.runtime->spawn(save_profile_task({weak_from_this(), m_links.stored_user, std::move(session)},
                                             utf8(display_name), utf8(bio), utf8(country)));
}

void ProfileController::submit_comment(const QString& content) {
    auto session = m_links.sessions->current();
    if (!session) return;
    m_links.runtime->spawn(comment_task({weak_from_this(), m_links.stored_user, std::move(session)},
                                        utf8(m_page.profile_user_id()), utf8(content)));
}

void ProfileController::delete_comment(const QString& comment_id) {
    auto session = m_links.sessions->current();
    if (!session) return;
    m_links.runtime->spawn(delete_comment_task({weak_from_this(), m_links.stored_user, std::move(session)},
                                               utf8(m_page.profile_user_id()), utf8(comment_id)));
}

void ProfileController::saved(const api::FullProfileData& profile, const std::string& stored_name) {
    m_links.user->show_display_name(stored_name);
    show(profile);
}

void ProfileController::load_failed(const std::string& user_id) {
    show_profile_failed(m_page, qtext(user_id));
}

void ProfileController::show_task_error(const std::string& title, const std::string& message) {
    m_links.toasts->show(ui::Toast{"error", "O", title, message, "", {}, {}});
}

}  // namespace halvenport::profile
