#pragma once

// An interface header: the overlay host makes and fills this state to show the friends window in a game.

#include "social/interface/friend_item.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/qml_macros.hpp"
#include "ui/window_part.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::social {

// The friends window's whole interface: the own account and presence, the accepted friends and the
// callbacks its hosts serve (the launcher's friends handler, or the overlay host in a game). The QML
// root receives it as `win`. UI thread only.
class FriendsWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the friends window's hosts")

    /// The accepted friends, in the order the host gives them; the window never sorts.
    HP_MODEL(social::FriendItem, friends)
    /// What is typed in the search field (two-way).
    HP_PROPERTY(QString, search_text)
    /// The friends the list shows, in the same order: those whose display name or user name holds
    /// `search_text` (trimmed, in any case); every friend while it is empty.
    HP_FILTER_VIEW(social::FriendItem, shown_friends)
    /// The number the list header shows; set together with `friends`.
    HP_PROPERTY(int, friend_count, 0)
    /// Friends whose status is not "offline"; nothing in the window shows it.
    HP_PROPERTY(int, online_count, 0)
    /// A friends refresh is in flight; hides the empty state.
    HP_PROPERTY(bool, friends_loading, false)
    /// Why the last refresh could not load the list; shown in place of the empty state, which it hides.
    HP_PROPERTY(QString, friends_error)
    /// The one-line notice under the search bar; empty hides it.
    HP_PROPERTY(QString, action_message)
    /// The own friend code; 0 means none.
    HP_PROPERTY(int, own_friend_code, 0)
    HP_PROPERTY(QString, own_avatar_letter, brand_initial())
    HP_PROPERTY(QString, own_display_name)
    HP_PROPERTY(QString, own_username)
    /// The effective own presence key. Written with write_presence_status: set_presence_status is the
    /// callback that asks the host for a change.
    HP_PROPERTY_SETTER(QString, presence_status, write_presence_status, QStringLiteral("online"))
    /// The presence key the user chose; the own-status menu marks it.
    HP_PROPERTY(QString, selected_status, QStringLiteral("online"))
    /// The server cannot be reached now, which the user did not choose: the banner says so.
    HP_PROPERTY(bool, server_unreachable, false)
    /// The user hosts a game: friend rows offer "Convidar".
    HP_PROPERTY(bool, hosting_game, false)
    HP_PROPERTY(bool, signed_in, false)
    /// The window lives inside the in-game overlay.
    HP_PROPERTY(bool, overlay_mode, false)
    /// The own-status menu and its dismiss layer exist while true (the window's own state).
    HP_PROPERTY(bool, status_menu_open, false)

    HP_CALLBACK_1(send_friend_request, QString, text)
    HP_CALLBACK_1(set_presence_status, QString, status)
    HP_CALLBACK(close_window)
    HP_CALLBACK(copy_friend_code)
    HP_CALLBACK_1(friend_clicked, QString, user_id)
    HP_CALLBACK_1(open_chat, QString, user_id)
    HP_CALLBACK_2(invite_friend, QString, user_id, QString, username)
    HP_CALLBACK_2(join_friend, QString, user_id, QString, game_id)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK_1(open_profile, QString, user_id)
    HP_CALLBACK(open_launcher)

public:
    explicit FriendsWindowState(QObject* parent = nullptr) : QObject(parent) {
        m_shown_friends.set_source(&m_friends);
        m_shown_friends.set_predicate([this](const social::FriendItem& row) {
            return m_search.isEmpty() || row.display_name.contains(m_search, Qt::CaseInsensitive) ||
                   row.username.contains(m_search, Qt::CaseInsensitive);
        });
        QObject::connect(this, &FriendsWindowState::search_text_changed, this, [this] {
            m_search = m_search_text.trimmed();
            m_shown_friends.refilter();
        });
    }

    // Puts the keyboard focus in the add-friend field, for a name typed at once; the root answers.
    void focus_add_friend_field() { emit add_friend_field_focus_requested(); }

    static QString brand_initial() { return ::halvenport::ui::brand_initial(); }

    QQuickWindow* window() const { return m_window; }
    void attach_window(QQuickWindow* window) { m_window = window; }

signals:
    void add_friend_field_focus_requested();

private:
    // The filter's own copy of `search_text`, trimmed.
    QString m_search;
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::social
