#pragma once

// An interface header: the overlay host's chat windows bind this same model, fed from the game SDK.

#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/gadget_list_model.hpp"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace halvenport::social {

// One conversation with a friend, the one model every view of it binds to (the chat window, the main
// window's friends panel and the overlay's chat window): the rows in the order they came, the history
// that replaces them, the messages sent and received since, and how many of the friend's messages are
// unread, which every friend list shows in that friend's row. It does not reach the backend: its owner
// feeds it (the signed-in session's HTTP on the desktop, the SDK in the overlay host). The views
// subscribe to its signals. UI thread only.
class Conversation : public QObject {
    Q_OBJECT

public:
    explicit Conversation(QString peer_id) : m_peer_id(std::move(peer_id)) {}

    const QString& peer_id() const { return m_peer_id; }
    // Every row in the order it came: the loaded history, then what was sent and received since.
    const QList<social::ChatMessageItem>& messages() const { return m_rows.rows(); }
    // The same rows as the list model the views bind.
    ui::GadgetListModel<social::ChatMessageItem>& rows() { return m_rows; }

    // The rows go, but for the user's own messages the server does not have yet, and a history is on its way.
    void start_history();
    // The history's answer: the rows become `rows` when there are any (merged as merge_history does),
    // else stay.
    void set_history(std::optional<QList<social::ChatMessageItem>> rows);
    // The server's rows in its order, followed by what it does not hold yet: messages that came after
    // it answered and the user's own that it does not have. An own message still waiting for its
    // answer, or whose answer did not come, that shows up in the history as a new message of the user
    // with the same text, stored since that message was first sent and not taken for another, is that
    // message, delivered; the same text sent earlier from elsewhere is not. One row reset when anything
    // changed.
    void merge_history(QList<social::ChatMessageItem> rows);
    // The user's own message `local_id`, if it is still waiting to be taken.
    std::optional<social::ChatMessageItem> unsent(const QString& local_id) const;
    // The own message `local_id` went as far as `state` ("sending", "failed", "unconfirmed"), or was
    // taken by the server under `server_id` (`state` ""). Nothing when the row is gone or the history
    // has it already.
    void set_send_state(const QString& local_id, const QString& state, const QString& server_id = {});
    // Adds the user's own message at the end; one with a local id is being sent from now on.
    void add_sent(const social::ChatMessageItem& row);
    // Adds a message the friend sent at the end.
    void receive(const social::ChatMessageItem& row);

    // A view that shows this conversation says whether it is on screen now; the watch ends with the
    // view or with unwatch.
    void watch(QObject& view, std::function<bool()> on_screen);
    void unwatch(QObject& view);
    // Whether any watching view has it on screen: a message arriving then is read at once.
    bool on_screen() const;

    // The friend's messages not read yet: what the friend list said at first, one more for each
    // message that arrived off screen since, none once the conversation is read.
    int unread_count() const { return m_unread_count; }
    // The count the friend list arrived with.
    void set_unread_count(int count);
    // One more message arrived unread.
    void count_unread();
    // The conversation is being read: none of its messages counts as unread.
    void mark_read() { set_unread_count(0); }

signals:
    // The rows went and the history is being loaded.
    void history_started();
    // The history's answer: the rows are the history when `loaded`, else unchanged.
    void history_loaded(bool loaded);
    // A row was added at the end: the user's own (`own`) or the friend's.
    void message_added(const social::ChatMessageItem& row, bool own);
    // The unread count changed.
    void unread_changed(int count);

private:
    // Whether the server's row `stored` was stored since the own message `local_id` was first sent.
    bool stored_since(const social::ChatMessageItem& stored, const QString& local_id) const;

    QString m_peer_id;
    int m_unread_count = 0;
    // Every server id a row has shown: a history row outside it is new since.
    QSet<QString> m_known_ids;
    // When each own message still waiting to be taken was first sent (to the second, as servers stamp):
    // only what the server stored since can be that message.
    std::map<QString, std::chrono::sys_seconds> m_send_started;
    ui::GadgetListModel<social::ChatMessageItem> m_rows;
    std::vector<std::pair<QPointer<QObject>, std::function<bool()>>> m_watchers;
};

// A friend list shows the friend's unread count as `count`: each row that changes is one set_row, so
// the list keeps its delegates.
void show_unread_count(ui::GadgetListModel<social::FriendItem>& rows, const QString& peer_id, int count);

}  // namespace halvenport::social
