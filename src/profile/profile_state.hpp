#pragma once

#include "profile/interface/profile_comment_item.hpp"
#include "profile/profile_rows.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/image_ref.hpp"
#include "ui/qml_macros.hpp"
#include "ui/window_part.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::profile {

// The profile page: the profile shown, its friends, comments and recent games, the inventory and the
// founder reward.
// The main window state holds one, as `win.profile`. UI thread only.
class ProfileState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    HP_PROPERTY(QString, profile_user_id)
    HP_PROPERTY(QString, profile_user_name)
    HP_PROPERTY(QString, profile_display_name)
    HP_PROPERTY(QString, profile_avatar_letter, ui::brand_initial())
    HP_PROPERTY(halvenport::ui::ImageRef, profile_avatar_image)
    HP_PROPERTY(QString, profile_avatar_url)
    HP_PROPERTY(int, profile_account_id, 0)
    HP_PROPERTY(QString, profile_email)
    HP_PROPERTY(QString, profile_bio)
    HP_PROPERTY(QString, profile_country, QStringLiteral("Brasil"))
    HP_PROPERTY(QString, profile_presence, QStringLiteral("offline"))
    HP_PROPERTY(QString, profile_playtime_text)
    HP_PROPERTY(bool, profile_is_own, true)
    HP_PROPERTY(int, profile_friends_count, 0)
    /// The friends shown are those of a profile the server sent for the user shown.
    HP_PROPERTY(bool, profile_friends_known, false)
    /// The profile shown could not be loaded and no friends of it are known: the page says so instead of
    /// calling the list empty.
    HP_PROPERTY(bool, profile_friends_failed, false)
    HP_MODEL(social::FriendItem, profile_friend_rows)
    HP_MODEL(social::FriendItem, profile_mutual_friend_rows)
    HP_PROPERTY(int, profile_mutual_friend_count, 0)
    HP_MODEL(profile::ProfileCommentItem, profile_comment_rows)
    HP_PROPERTY(int, profile_comment_count, 0)
    HP_MODEL(profile::RecentGameItem, profile_recent_games)
    HP_PROPERTY(bool, profile_upload_busy, false)
    HP_MODEL(profile::InventoryRow, inventory_rows)
    HP_PROPERTY(int, inventory_count, 0)
    HP_PROPERTY(int, inventory_selected_index, -1)
    /// A copy of the chosen item's row, made when it was chosen; reloads leave it as it is.
    HP_PROPERTY(profile::InventoryRow, inventory_item_detail)
    HP_PROPERTY(bool, inventory_detail_open, false)
    HP_PROPERTY(QString, founder_reward_status)
    /// The account holds the founder pack (its badge is in the inventory).
    HP_PROPERTY(bool, founder_reward_claimed, false)

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK_3(send_report, QString, target_type, QString, target_id, QString, reason)
    HP_CALLBACK_1(open_profile, QString, user_id)
    HP_CALLBACK(refresh_profile)
    HP_CALLBACK_4(save_profile, QString, display_name, QString, bio, QString, country, QString, avatar_url)
    HP_CALLBACK_1(submit_profile_comment, QString, text)
    HP_CALLBACK_1(delete_profile_comment, QString, comment_id)
    HP_CALLBACK(change_avatar)
    HP_CALLBACK(remove_avatar)
    HP_CALLBACK_1(load_inventory, int, index)
    HP_CALLBACK(redeem_founder_pack)

public:
    explicit ProfileState(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace halvenport::profile
