#pragma once

#include "profile/interface/profile_comment_item.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::overlay {

// The in-game overlay's profile window: what the overlay host writes and the callbacks through
// which the window asks the host to act. The QML root receives it as `win`. UI thread only.
class OverlayWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the overlay host")

    /// Id of the user whose profile is shown; not displayed.
    HP_PROPERTY(QString, profile_user_id)
    HP_PROPERTY(QString, profile_username)
    HP_PROPERTY(QString, profile_display_name, QStringLiteral("Usuário"))
    HP_PROPERTY(QString, profile_avatar_letter, QStringLiteral("U"))
    HP_PROPERTY(QString, profile_bio)
    HP_PROPERTY(QString, profile_country, QStringLiteral("Brasil"))
    /// Presence key: in_game, online, away; anything else reads as offline.
    HP_PROPERTY(QString, profile_status, QStringLiteral("offline"))
    HP_PROPERTY(QString, profile_game_id)
    /// Shown as " • #<n>" after the user name while above 0.
    HP_PROPERTY(int, profile_account_id, 0)
    HP_MODEL(social::FriendItem, mutual_friends)
    HP_PROPERTY(int, mutual_friend_count, 0)
    HP_MODEL(profile::ProfileCommentItem, profile_comments)
    HP_PROPERTY(int, profile_comment_count, 0)
    /// Selects the dark scheme of the standard controls each time it becomes true.
    HP_PROPERTY(bool, dark_mode, false)
    /// Kept for the host, not shown: no profile has arrived yet; the profile's friend count.
    HP_PROPERTY(bool, loading, false)
    HP_PROPERTY(int, profile_friends_count, 0)

    HP_CALLBACK(close_window)
    HP_CALLBACK_1(remove_profile_comment, QString, comment_id)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK_1(open_user_profile, QString, user_id)
    HP_CALLBACK(open_profile_in_launcher)
    HP_CALLBACK_1(send_profile_comment, QString, text)

public:
    explicit OverlayWindowState(QObject* parent = nullptr) : QObject(parent) {}

private:
    QAbstractItemModel* empty_model() const { return ::halvenport::ui::empty_model(); }
};

}  // namespace halvenport::overlay
