#pragma once

// One conversation with a friend, the one model every view of it binds to (the chat window and the
// main window's friends panel): the history in the backend's order, a message the user has just typed,
// shown at once and posted in the background, and a message the friend sent on the realtime
// connection. The views subscribe to its signals; the realtime handler hands it the friend's messages.

#include "app/context.hpp"
#include "base/logging.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/row_types.hpp"
#include "ui/toasts.hpp"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvenport::social {

// How a view names its conversation in the log: its logger, and the words before ": " and the error
// of a history that did not load or a message the backend did not take.
struct ConversationLog {
    base::Logger logger;
    std::string_view history_failed;
    std::string_view send_failed;
};

// The conversation with one friend in one session. UI thread only.
class Conversation : public QObject {
    Q_OBJECT

public:
    Conversation(handlers::HandlerContext context, std::weak_ptr<const Session> session, QString peer_id);

    const QString& peer_id() const { return m_peer_id; }
    // Every row in the order it came: the loaded history, then what was sent and received since.
    const QList<ui::ChatMessageItem>& messages() const { return m_messages; }

    // Starts again from no rows and loads the history in the background; `history_loaded` tells the
    // answer while the session is still the current one. Signed out nothing loads and nothing answers.
    void load(ConversationLog log);
    // Posts a message the user typed and adds its row at once; a post the backend does not take is
    // told through `toasts`. False (nothing shown, nothing sent) when the text is only white space or
    // nobody is signed in.
    bool send(const QString& typed, std::shared_ptr<ui::Toasts> toasts, ConversationLog log);
    // Adds a message the friend sent on the realtime connection.
    void receive(const ui::ChatMessageItem& row);
    // A message that arrived while the conversation was on screen has been read, but the backend counts
    // it unread until the conversation is fetched: it is fetched again, quietly (no row changes), and
    // `read` runs once the backend has answered, for a friend-list sync that counted the message
    // meanwhile.
    void mark_read(ConversationLog log, std::function<void()> read);

    // A view that shows this conversation says whether it is on screen now; the watch ends with the
    // view or with unwatch.
    void watch(QObject& view, std::function<bool()> on_screen);
    void unwatch(QObject& view);
    // Whether any watching view has it on screen: a message arriving then is read at once.
    bool on_screen() const;

signals:
    // The rows went and the history is being loaded.
    void history_started();
    // The history's answer: the rows are the history when `loaded`, else unchanged.
    void history_loaded(bool loaded);
    // A row was added at the end: the user's own (`own`) or the friend's.
    void message_added(const halvenport::ui::ChatMessageItem& row, bool own);

private:
    // Fetches the history; `apply` gets its rows, or nothing when the load failed, on the UI thread
    // and only while the session is still the current one.
    void fetch(ConversationLog log, std::function<void(std::optional<QList<ui::ChatMessageItem>>)> apply);

    handlers::HandlerContext m_context;
    std::weak_ptr<const Session> m_session;
    QString m_peer_id;
    QList<ui::ChatMessageItem> m_messages;
    std::vector<std::pair<QPointer<QObject>, std::function<bool()>>> m_watchers;
};

// The conversations of the current session, one per friend, looked up by the friend's user id (white
// space trimmed, ASCII case ignored). Another session drops them all. UI thread only.
class Conversations {
public:
    // The conversation with `peer_id` in the current session of `context`, made on first use.
    Conversation& get(const handlers::HandlerContext& context, const QString& peer_id);
    // The conversation with `peer_id` in `session`, if a view has asked for it.
    Conversation* find(const Session* session, const QString& peer_id) const;

private:
    // The session the conversations belong to; null while signed out.
    const Session* m_key = nullptr;
    std::weak_ptr<const Session> m_session;
    std::map<QString, std::unique_ptr<Conversation>> m_conversations;
};

// The conversation with `peer_id` is being read: the friend's unread count in `rows` becomes 0. The
// list says whether a row changed; the model is replaced only then.
bool clear_unread_count(QList<ui::FriendItem>& rows, const QString& peer_id);
void clear_unread_count(ui::GadgetListModel<ui::FriendItem>& rows, const QString& peer_id);

}  // namespace halvenport::social
