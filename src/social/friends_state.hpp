#pragma once

#include "social/blocked_users.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/qml_macros.hpp"
#include "ui/shared_gadget_list.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::social {

// The friends and chat panel: the friend list, requests, blocked users and the open chat.
// The main window state holds one, as `win.friends`. UI thread only.
class FriendsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    HP_PROPERTY(bool, friends_panel_open, false)
    HP_PROPERTY(int, friends_panel_view, 0)
    HP_MODEL(social::FriendItem, friend_rows)
    HP_MODEL(social::BlockedUserItem, blocked_user_rows)
    HP_PROPERTY(int, friends_count, 0)
    HP_PROPERTY(int, incoming_request_count, 0)
    HP_PROPERTY(bool, friends_loading, false)
    /// A friend list of this account was loaded: until one is, an empty list is not called empty.
    HP_PROPERTY(bool, friends_list_known, false)
    HP_PROPERTY(QString, friend_request_status)
    HP_PROPERTY(bool, chat_open, false)
    HP_SHARED_MODEL(social::ChatMessageItem, chat_messages)
    HP_PROPERTY(QString, chat_peer_id)
    HP_PROPERTY(QString, chat_peer_name)
    HP_PROPERTY(QString, chat_peer_avatar_letter)
    HP_PROPERTY(QString, chat_peer_presence)
    HP_PROPERTY(int, chat_peer_code, 0)
    /// The open conversation's history is being fetched.
    HP_PROPERTY(bool, chat_loading, false)

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK_1(open_chat, QString, user_id)
    HP_CALLBACK_2(send_chat_message, QString, user_id, QString, text)
    // Sends again the user's own message of that conversation which did not go out, by its local id.
    HP_CALLBACK_2(resend_chat_message, QString, user_id, QString, local_id)
    HP_CALLBACK_1(send_friend_request, QString, text)
    HP_CALLBACK_2(answer_friend_request, QString, friendship_id, QString, answer)
    HP_CALLBACK_1(remove_friend, QString, user_id)
    HP_CALLBACK_1(block_user, QString, user_id)
    HP_CALLBACK_1(unblock_user, QString, user_id)
    HP_CALLBACK(copy_friend_code)
    HP_CALLBACK_2(invite_friend, QString, user_id, QString, username)
    HP_CALLBACK_2(join_friend, QString, user_id, QString, game_id)
    HP_CALLBACK(show_friend_list)
    HP_CALLBACK(close_friends_panel)
    HP_CALLBACK(open_friends_window)

public:
    explicit FriendsState(QObject* parent = nullptr) : QObject(parent) {}

    // Opens the panel on its friend list, where requests are answered and friends added.
    Q_INVOKABLE void open_friends_panel() {
        set_friends_panel_view(0);
        set_friends_panel_open(true);
    }
    // Opens the panel, then the conversation with `user_id` in it (open_chat's handler fills it).
    Q_INVOKABLE void open_panel_chat(const QString& user_id) {
        set_friends_panel_open(true);
        open_chat(user_id);
    }
    // Puts the keyboard focus in the conversation's message field, for a message typed at once; the
    // conversation's opening asks for it.
    void focus_chat_field() { emit chat_field_focus_requested(); }

signals:
    // The conversation page answers it while it is shown.
    void chat_field_focus_requested();
};

}  // namespace halvenport::social
