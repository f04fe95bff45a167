#include "account/signed_in_view.hpp"

#include "account/account_state.hpp"
#include "core/state/account_settings.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"
#include "ui/window_part.hpp"

#include <cstdint>

namespace halvenport::account {

using ui::qtext;

void show_signed_in_user(AccountState& account, profile::OwnProfile& own_profile,
                         const core::state::config::LauncherConfig& config, bool online, bool in_game,
                         const InboxServices& inbox, const profile::AvatarServices& avatar) {
    if (!config.auth_user) {
        // No picture is asked for now: one of the last account's still on its way is not shown.
        if (avatar.load_user_avatar_image) avatar.load_user_avatar_image("");
        inbox.clear_inbox_feed();
        account.set_avatar_image({});
        account.set_signed_in(false);
        account.set_friend_code(0);
        account.set_user_name(QString());
        account.set_display_name(QString());
        account.set_user_email(QString());
        account.set_avatar_letter(ui::brand_initial());
        account.write_presence_status(QStringLiteral("offline"));
        account.set_chosen_presence_status(QStringLiteral("offline"));
        account.set_wallet_cents(0);
        account.set_wallet_text(QStringLiteral("R$ 0,00"));
        own_profile.show_signed_out();
        return;
    }
    const api::AuthUserInfo& user = *config.auth_user;
    const QString display = qtext(user.display_name.value_or(user.username));
    const QString letter = user.username.empty() ? ui::brand_initial() : ui::avatar_letter(qtext(user.username));
    account.set_signed_in(true);
    account.set_user_name(qtext(user.username));
    account.set_display_name(display);
    account.set_user_email(qtext(user.email));
    account.set_avatar_letter(letter);
    account.set_avatar_image({});
    avatar.load_user_avatar_image(user.avatar_url.value_or(""));

    QString status = QStringLiteral("offline");
    QString presence = QStringLiteral("offline");
    // The account's own choice, as its session publishes it: never the last account's.
    const core::state::config::AccountSettings own = core::state::config::signed_in_settings(config);
    if (!own.offline_mode) {
        const QString chosen = own.persona_status == "away" || own.persona_status == "invisible"
                                   ? qtext(own.persona_status)
                                   : QStringLiteral("online");
        const bool shows_game = in_game && chosen != QStringLiteral("invisible");
        status = shows_game ? QStringLiteral("in_game") : online ? chosen : QStringLiteral("offline");
        presence = online ? chosen : QStringLiteral("offline");
    }
    account.write_presence_status(status);
    account.set_chosen_presence_status(presence);
    const std::int32_t cents = user.wallet_balance_cents.value_or(0);
    account.set_wallet_cents(cents);
    account.set_wallet_text(ui::money_text(cents));
    account.set_friend_code(user.account_id.value_or(0));
    own_profile.show_own_user({.user_id = qtext(user.id),
                               .user_name = qtext(user.username),
                               .display_name = display,
                               .email = qtext(user.email),
                               .avatar_letter = letter,
                               .presence = status,
                               .bio = qtext(user.bio.value_or("")),
                               .country = qtext(user.country.value_or("Brasil")),
                               .account_id = user.account_id.value_or(0)});
}

}  // namespace halvenport::account
