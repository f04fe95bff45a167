#pragma once

// An interface header: the overlay host's chat windows bind this same model, fed from the game SDK.

#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/server_clock.hpp"
#include "ui/gadget_list_model.hpp"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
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
    // it answered and the user's own that it does not have. An own message whose answer did not come is
    // the history's new message of the user with the same text only where nothing else can be: stamped,
    // on the server's clock, after one of its sends left and no later than a server takes to store it,
    // with no other such message that it or another waiting message could be. A message that may be
    // another (the same text sent just before or after from the account's other client) is not taken:
    // sent again, it shows twice at worst, never lost. One row reset when anything changed.
    void merge_history(QList<social::ChatMessageItem> rows);
    // The server's clock the history's stamps are read by; without one no own message is taken for a
    // history's row.
    void follow_server_clock(std::shared_ptr<const ServerClock> clock) { m_clock = std::move(clock); }
    // A send of the own message `local_id` left at `left` (our clock).
    void note_attempt(const QString& local_id, ServerClock::Time left);
    // The user's own message `local_id`, if it is still waiting to be taken.
    std::optional<social::ChatMessageItem> unsent(const QString& local_id) const;
    // The own message `local_id` went as far as `state` ("sending", "failed", "unconfirmed"), or was
    // taken by the server under `server_id` (`state` ""). Nothing when the row is gone; delivered when the
    // history has it already.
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

protected:
    // The own message `local_id` is known to be delivered: taken by the server or found in its history.
    virtual void delivered(const QString& local_id) { (void)local_id; }

private:
    enum class Place { outside, inside, unsure };
    // Where the server's row `stored` lies from the sends of the own message `local_id`: where one of them
    // would have been stored, away from all of them, or where the clocks cannot tell.
    Place place_of(const social::ChatMessageItem& stored, const QString& local_id) const;
    // The own messages waiting to be taken that a history's row is, by local id: `fresh` are the indices
    // of the history's own rows no row has shown.
    std::map<QString, qsizetype> taken_rows(const QList<social::ChatMessageItem>& rows,
                                            const std::vector<qsizetype>& fresh) const;
    // The own message `local_id` is delivered: its row goes or turns into the server's.
    void settle_delivered(const QString& local_id);

    QString m_peer_id;
    int m_unread_count = 0;
    // Every server id a row has shown: a history row outside it is new since.
    QSet<QString> m_known_ids;
    // When each send of an own message still waiting to be taken left, on our clock.
    std::map<QString, std::vector<ServerClock::Time>> m_attempts;
    std::shared_ptr<const ServerClock> m_clock;
    ui::GadgetListModel<social::ChatMessageItem> m_rows;
    std::vector<std::pair<QPointer<QObject>, std::function<bool()>>> m_watchers;
};

// A friend list shows the friend's unread count as `count`: each row that changes is one set_row, so
// the list keeps its delegates.
void show_unread_count(ui::GadgetListModel<social::FriendItem>& rows, const QString& peer_id, int count);

}  // namespace halvenport::social
