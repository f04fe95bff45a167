/*
 * Carries account, presence and library changes into the main window.
 * register_main_window_auth_callbacks wraps the window in a session view and gives it to a new
 * account controller; that view sends user changes to the apply_user_to_main_window slot of the
 * account services. install_account_services fills that slot with a lambda around the free
 * function of the same name, so it has to run before a user is first shown. The views and the
 * lambda can outlive the window, so they hold it through a QPointer, which turns null when the
 * window is destroyed.
 */
#include "account_views.hpp"

#include "account/account_state.hpp"
#include "account/interface/account_services.hpp"
#include "library/library_state.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/profile_state.hpp"
#include "ui/kept_by.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QPointer>

namespace halvenport::auth {

namespace {

using ui::qtext;

// Signing in and out as the rest of the main window sees it.
class MainWindowSessionViews final : public account::SessionViews {
public:
    // Context and services are stored by value, so the view does not lean on the caller's
    // variables; the window is only observed, not owned.
    MainWindowSessionViews(ui::MainWindowState& win, const handlers::HandlerContext& context, AuthServices services)
        : m_win(&win), m_context(context), m_services(std::move(services)) {}

    void show_user(const core::config::LauncherConfig& config, bool online) override {
        // Needs no window check here, because the lambda that install_account_services puts in
        // this slot makes its own. The last argument is in_game: with false, this path shows
        // "online" or "offline" but not "in_game".
        m_services.account->apply_user_to_main_window(config, online, false);
    }
    void select_owned_game(const std::vector<std::string>& owned) override {
        // The slot is tested as well as the window, since it may be unset; the selection then
        // stays as it is.
        if (!m_win.isNull() && m_services.library->keep_owned_game_selected)
            m_services.library->keep_owned_game_selected(owned);
    }
    void rebuild_library() override {
        if (m_win.isNull()) return;
        m_context.app_state->with([&](core::AppState& state) { m_services.library->build_library_model(state); });
    }
    void refresh_friends() override {
        if (!m_win.isNull()) m_services.social->spawn_friends_refresh(m_context);
    }

private:
    QPointer<ui::MainWindowState> m_win;
    handlers::HandlerContext m_context;
    AuthServices m_services;
};

class WindowPresence final : public social::PresenceView {
public:
    explicit WindowPresence(ui::MainWindowState& win) : m_win(&win) {}

    // The two statuses can differ, so each has its own field. apply_user_to_main_window shows the
    // same split: during a game it writes "in_game" as the status and "online" as the chosen one.
    void show_presence(const QString& effective, const QString& chosen, bool hosting) override {
        if (m_win.isNull()) return;
        m_win->account().write_presence_status(effective);
        m_win->account().set_chosen_presence_status(chosen);
        m_win->library().set_hosting_game(hosting);
    }

private:
    QPointer<ui::MainWindowState> m_win;
};

}  // namespace

// Returned as the interface because WindowPresence is private to this file. A caller may keep the
// pointer longer than the window lives; show_presence then does nothing.
std::shared_ptr<social::PresenceView> main_window_presence(ui::MainWindowState& win) {
    return std::make_shared<WindowPresence>(win);
}

// Takes one of two paths: without auth_user it writes signed-out values and returns, with one it
// writes the user's. The fields keep their values until written, so a user field added to the
// second path needs its reset in the first, or the former user's value stays.
void apply_user_to_main_window(ui::MainWindowState& win, const core::config::LauncherConfig& config, bool online,
                               bool in_game, const account::InboxServices& inbox,
                               const profile::AvatarServices& avatar) {
    if (!config.auth_user) {
        inbox.clear_inbox_feed();
        win.account().set_avatar_image({});
        win.account().set_signed_in(false);
        win.account().set_friend_code(0);
        win.account().set_user_name(QString());
        win.account().set_display_name(QString());
        win.account().set_user_email(QString());
        win.account().set_avatar_letter(ui::MainWindowState::brand_initial());
        win.account().write_presence_status(QStringLiteral("offline"));
        win.account().set_chosen_presence_status(QStringLiteral("offline"));
        // The amount and its text are separate fields, so whoever changes one must write the other
        // too.
        win.account().set_wallet_cents(0);
        win.account().set_wallet_text(QStringLiteral("R$ 0,00"));
        win.profile().set_profile_is_own(true);
        win.profile().set_profile_user_id(QString());
        win.profile().set_profile_user_name(QString());
        win.profile().set_profile_display_name(QString());
        win.profile().set_profile_bio(QString());
        win.profile().set_profile_country(QStringLiteral("Brasil"));
        // Each list of rows has a count field beside it that does not follow the list by itself;
        // the pairs are reset together.
        win.profile().profile_comment_rows().clear();
        win.profile().set_profile_comment_count(0);
        win.profile().profile_mutual_friend_rows().clear();
        win.profile().set_profile_mutual_friend_count(0);
        win.profile().profile_friend_rows().clear();
        win.profile().set_profile_friends_count(0);
        // Everything below reads *config.auth_user, which is empty on this path.
        return;
    }
    const api::AuthUserInfo& user = *config.auth_user;
    // Only an absent display name falls back to the user name: "ana" without one is shown as
    // "ana".
    const QString display = qtext(user.display_name.value_or(user.username));
    // The letter follows the user name, not the display name: for user "ana" shown as "Bia" it is
    // made from "ana". The empty case is caught first and takes the same initial as the signed-out
    // window.
    const QString letter =
        user.username.empty() ? ui::MainWindowState::brand_initial() : ui::avatar_letter(qtext(user.username));
    win.account().set_signed_in(true);
    win.account().set_user_name(qtext(user.username));
    win.account().set_display_name(display);
    win.account().set_user_email(qtext(user.email));
    win.account().set_avatar_letter(letter);
    // The old picture goes before the new one is asked for, so the former user's face does not
    // stand beside the new name while it loads. An absent URL is passed on as empty text.
    win.account().set_avatar_image({});
    avatar.load_user_avatar_image(user.avatar_url.value_or(""));

    // Offline mode leaves both values at "offline", whatever the two flags say. Otherwise a game
    // wins for the status but not for the presence: in_game with online gives "in_game" and
    // "online", in_game without online gives "in_game" and "offline".
    QString status = QStringLiteral("offline");
    QString presence = QStringLiteral("offline");
    if (!config.offline_mode) {
        status = in_game ? QStringLiteral("in_game") : (online ? QStringLiteral("online") : QStringLiteral("offline"));
        presence = online ? QStringLiteral("online") : QStringLiteral("offline");
    }
    win.account().write_presence_status(status);
    win.account().set_chosen_presence_status(presence);
    // An absent balance counts as zero, and number and text both come from this one value, so they
    // agree.
    const std::int32_t cents = user.wallet_balance_cents.value_or(0);
    win.account().set_wallet_cents(cents);
    win.account().set_wallet_text(ui::money_text(cents));
    win.account().set_friend_code(user.account_id.value_or(0));
    win.profile().set_profile_is_own(true);

    // The profile receives the same display name, letter and status as the account fields above,
    // so both places describe the user alike.
    win.profile().set_profile_user_id(qtext(user.id));
    win.profile().set_profile_user_name(qtext(user.username));
    win.profile().set_profile_display_name(display);
    win.profile().set_profile_email(qtext(user.email));
    win.profile().set_profile_avatar_letter(letter);
    win.profile().set_profile_presence(status);
    win.profile().set_profile_bio(qtext(user.bio.value_or("")));
    // The fallback is the country the signed-out path writes; change the two together.
    win.profile().set_profile_country(qtext(user.country.value_or("Brasil")));
    win.profile().set_profile_account_id(user.account_id.value_or(0));
}

std::shared_ptr<account::AccountController> register_main_window_auth_callbacks(ui::MainWindowState& win,
                                                                                const handlers::HandlerContext& context,
                                                                                AuthServices services,
                                                                                account::WindowHost host) {
    // Services are copied here, not moved, because the create call below still reads three members
    // from them.
    auto views = std::make_shared<MainWindowSessionViews>(win, context, services);
    auto controller = account::AccountController::create(
        win.account(), context, {services.account, services.inbox, services.session_reports, std::move(views)},
        std::move(host));
    // The controller goes both to keep_with and to the caller, who share its ownership.
    ui::keep_with(win.account(), controller);
    return controller;
}

std::shared_ptr<account::AccountMade> install_account_services(const std::shared_ptr<account::AccountServices>& account,
                                                               const AccountLinks& links, ui::MainWindowState& win) {
    auto made = account::install_login_window_services(*account);
    // Read when called: a slice filled after this one is the one these reach.
    account->apply_user_to_main_window = [links, weak = QPointer<ui::MainWindowState>(&win)](
                                             const core::config::LauncherConfig& config, bool online, bool in_game) {
        // Links hold these two services weakly, so the stored lambda does not prolong their lives.
        // Locking keeps both alive until the call returns; if either one or the window is gone,
        // nothing is written.
        const auto inbox = links.inbox.lock();
        const auto avatar = links.avatar.lock();
        if (!weak.isNull() && inbox && avatar)
            apply_user_to_main_window(*weak, config, online, in_game, *inbox, *avatar);
    };
    account->open_session = [links](const handlers::HandlerContext& context, const SessionAccount& session_account,
                                    const std::string& persona_status) {
        // The subscribers are read through the pointer at each call, and a null pointer opens the
        // session with an empty set.
        return realtime::open_session(
            context, links.session_subscribers ? *links.session_subscribers : realtime::SessionSubscribers{},
            session_account, persona_status);
    };
    return made;
}

}  // namespace halvenport::auth
