#pragma once

// An interface header: the overlay host makes and fills this state to show the chat window in a game.

#include "social/interface/chat_message_item.hpp"
#include "ui/qml_macros.hpp"
#include "ui/shared_gadget_list.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::social {

// The one-to-one chat window's whole interface: the partner shown, the conversation and the callbacks
// its hosts serve (the launcher's chat handler, or the overlay host in a game). The QML root receives
// it as `win`. UI thread only.
class ChatWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the chat window's hosts")

    /// The partner's user id: not shown; the handlers send to it and match events against it.
    HP_PROPERTY(QString, friend_user_id)
    /// The partner's display name: title, header, placeholder, typing strip and empty state.
    HP_PROPERTY(QString, friend_name, QStringLiteral("Amigo"))
    HP_PROPERTY(QString, friend_avatar_letter, QStringLiteral("A"))
    /// "online", "away" or "in_game"; any other key shows as offline.
    HP_PROPERTY(QString, friend_status, QStringLiteral("online"))
    /// What the partner plays, shown while `friend_status` is "in_game" (the launcher writes the game id).
    HP_PROPERTY(QString, friend_game_name)
    /// The conversation, oldest first; new messages are appended. The hosts point it at the
    /// conversation's own rows.
    HP_SHARED_MODEL(social::ChatMessageItem, messages)
    /// The history is being fetched: the empty state stays hidden.
    HP_PROPERTY(bool, loading_history, false)
    HP_PROPERTY(bool, friend_is_typing, false)
    /// The message whose report popup is open; empty when none (the rows and the popup write it).
    HP_PROPERTY(QString, report_message_id)
    /// The window lives inside the in-game overlay; each change to true applies the dark scheme again.
    HP_PROPERTY(bool, overlay_mode, false)
    /// A line over the composer about the last message that could not go out; empty hides it. The next
    /// send clears it.
    HP_PROPERTY(QString, composer_notice)

    HP_CALLBACK(hide_window)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK_1(send_message, QString, text)
    // Sends again the user's own message which did not go out, by its local id.
    HP_CALLBACK_1(resend_message, QString, local_id)
    HP_CALLBACK_1(typing_changed, bool, is_typing)
    HP_CALLBACK_2(report_message, QString, message_id, QString, reason)

public:
    explicit ChatWindowState(QObject* parent = nullptr) : QObject(parent) {}

    // Scrolls the message list to its newest row; the root answers the signal.
    void chat_window_scroll_to_bottom() { emit scroll_to_bottom_requested(); }
    // Puts the keyboard focus in the message field, for a message typed at once; the root answers.
    void focus_message_field() { emit message_field_focus_requested(); }
    // Gives a message that could not go out back to the message field, before what was typed since.
    void return_message(const QString& text) { emit message_returned(text); }
    // Empties the message field, a draft included; the root answers.
    void clear_message_field() { emit message_field_clear_requested(); }

    QQuickWindow* window() const { return m_window; }
    void attach_window(QQuickWindow* window) { m_window = window; }

signals:
    void scroll_to_bottom_requested();
    void message_field_focus_requested();
    void message_returned(const QString& text);
    void message_field_clear_requested();

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::social
