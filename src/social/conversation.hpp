#pragma once

// The desktop's conversations: each one the shared model, fed over the signed-in session's HTTP.

#include "base/logging.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/conversation.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/server_clock.hpp"
#include "social/social_links.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/toasts.hpp"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace halvenport::social {

// How a view names its conversation in the log: its logger, and the words before ": " and the error
// of a history that did not load or a message the backend did not take.
struct ConversationLog {
    base::Logger logger;
    std::string_view history_failed;
    std::string_view send_failed;
};

// A conversation fetched again to catch up or to mark a message read, in the log as the friends panel
// names its own.
ConversationLog reread_log();

// The conversation with one friend in one session, fed over the session's HTTP: the history fetched
// from the backend, a message the user has just typed shown at once and posted in the background, and
// the friend's messages the realtime handler hands it. UI thread only.
class SessionConversation : public Conversation {
    Q_OBJECT

public:
    // `clock` is the server's as the session's replies show it, shared by its conversations (a clock of
    // its own when none is given).
    SessionConversation(SocialLinks links, std::weak_ptr<const app::Session> session, QString peer_id,
                        std::shared_ptr<ServerClock> clock = nullptr);

    // A view opens the conversation: it is read at once (before the history answers), starts again
    // from no rows and loads the history in the background; `history_loaded` tells the answer while
    // the session is still the current one. Signed out nothing loads and nothing answers.
    void load(ConversationLog log);
    // Posts a message the user typed and adds its row at once; a post the backend does not take is
    // told through `toasts`. False (nothing shown, nothing sent) when the text is only white space or
    // nobody is signed in.
    bool send(const QString& typed, std::shared_ptr<ui::Toasts> toasts, ConversationLog log);
    // Sends again the own message `local_id` that failed or was not confirmed: the history is read
    // first, and a message the server holds already is shown delivered instead of going twice. False
    // when there is no such message, it is on its way, or the session is no longer the current one.
    bool resend(const QString& local_id, std::shared_ptr<ui::Toasts> toasts, ConversationLog log);
    // A message that arrived while the conversation was on screen has been read, but the backend counts
    // it unread until the conversation is fetched: it is fetched again, the rows the view lacks are
    // merged in, and it is read again once the backend has answered, for a friend-list sync that
    // counted the message meanwhile. Read only while a view still shows it when the backend answers;
    // asked again meanwhile, it is fetched once more after that answer.
    void confirm_read(ConversationLog log);

protected:
    void delivered(const QString& local_id) override;

private:
    // Fetches the history; `apply` gets its rows, or nothing when the load failed, on the UI thread
    // and only while the session is still the current one. False when the session is gone (nothing asked).
    bool fetch(ConversationLog log, std::function<void(std::optional<QList<social::ChatMessageItem>>)> apply);
    // Posts the own message `local_id` and marks its row with the answer.
    void post(const QString& local_id, std::shared_ptr<const app::Session> session, std::string content,
              std::shared_ptr<ui::Toasts> toasts, ConversationLog log);

    SocialLinks m_links;
    std::weak_ptr<const app::Session> m_session;
    // Own messages sent in this conversation, for their local ids.
    int m_sent = 0;
    std::shared_ptr<ServerClock> m_clock;
    // The "not confirmed" toast each own message waiting to be taken showed, and where: taken back once
    // the message is known delivered.
    std::map<QString, std::pair<std::shared_ptr<ui::Toasts>, ui::Toast>> m_unconfirmed_told;
    // A confirming fetch is on its way, and whether one more was asked for since it left.
    bool m_confirming = false;
    bool m_confirm_again = false;
};

// The conversations of the current session, one per friend, looked up by the friend's user id (white
// space trimmed, ASCII case ignored). Another session drops them all but keeps their unread counts,
// which the friend lists still show until its own list seeds them; signing out alone keeps them, for
// the views that show them, but no message reaches them (and the friends controller clears their
// counts with the friend rows). The friend lists follow the unread counts through it. UI thread only.
class Conversations : public QObject {
    Q_OBJECT

public:
    // The conversation with `peer_id` in the current session of `links`, made on first use.
    SessionConversation& get(const SocialLinks& links, const QString& peer_id);
    // The conversation with `peer_id` in `session`, if a view has asked for it or it has unread messages.
    SessionConversation* find(const app::Session* session, const QString& peer_id) const;

    // The friend list of the current session of `links` arrived with these rows: each friend's
    // conversation counts what its row says unread, and a friend the list does not hold counts none.
    void seed_unread_counts(const SocialLinks& links, const QList<social::FriendItem>& rows);
    // The realtime link is back: what came while it was down is fetched into every conversation on
    // screen (then read); the friend lists' counts come from their own sync.
    void catch_up();
    // No conversation counts any message unread (the account signed out).
    void clear_unread_counts();
    // `rows` show every friend's unread count from now on: a count that changes is one set_row of that
    // friend's row, never a new list. Ends with the rows.
    void show_unread_counts_in(ui::GadgetListModel<social::FriendItem>& rows);

signals:
    // The unread count of the conversation with `peer_id` changed.
    void unread_changed(const QString& peer_id, int count);

private:
    // The conversations belong to the current session of `links` from now on (another session's go);
    // that session, null while signed out.
    std::shared_ptr<const app::Session> follow_session(const SocialLinks& links);

    // The session the conversations belong to; null while signed out.
    const app::Session* m_key = nullptr;
    std::weak_ptr<const app::Session> m_session;
    // The server's clock as the session's replies show it.
    std::shared_ptr<ServerClock> m_clock = std::make_shared<ServerClock>();
    std::map<QString, std::unique_ptr<SessionConversation>> m_conversations;
};

}  // namespace halvenport::social
