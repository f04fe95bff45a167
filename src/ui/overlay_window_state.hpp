#pragma once

#include "ui/qml_macros.hpp"
#include "ui/row_types.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::ui {

// The in-game overlay's profile window: what the overlay host writes and the callbacks through
// which the window asks the host to act. The QML root receives it as `win`. UI thread only.
class OverlayWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the overlay host")

    /// Id of the user whose profile is shown; not displayed.
    HP_PROPERTY(QString, user_id)
    HP_PROPERTY(QString, display_name, QStringLiteral("Usuário"))
    HP_PROPERTY(QString, username)
    /// Shown as " • #<n>" after the user name while above 0.
    HP_PROPERTY(int, account_id, 0)
    HP_PROPERTY(QString, avatar_letter, QStringLiteral("U"))
    /// Presence key: in_game, online, away; anything else reads as offline.
    HP_PROPERTY(QString, status, QStringLiteral("offline"))
    HP_PROPERTY(QString, current_game_id)
    HP_PROPERTY(QString, country, QStringLiteral("Brasil"))
    HP_PROPERTY(QString, bio)
    HP_PROPERTY(int, friends_count, 0)
    HP_PROPERTY(int, mutual_friends_count, 0)
    HP_MODEL(FriendItem, mutual_friends)
    HP_PROPERTY(int, comment_count, 0)
    HP_UNTYPED_MODEL(comments)
    HP_PROPERTY(bool, loading, false)
    /// Selects the dark scheme of the standard controls each time it becomes true.
    HP_PROPERTY(bool, dark_scheme, false)

    HP_CALLBACK(close_window)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK(show_in_launcher)
    HP_CALLBACK_1(open_friend_profile, QString, user_id)
    HP_CALLBACK_1(submit_comment, QString, text)
    HP_CALLBACK_1(delete_comment, QString, comment_id)

public:
    explicit OverlayWindowState(QObject* parent = nullptr) : QObject(parent) {}

private:
    QAbstractItemModel* empty_model() const { return ::halvenport::ui::empty_model(); }
};

}  // namespace halvenport::ui
