#pragma once

// One conversation with a friend as every view of it loads and sends it (the chat window and the main
// window's friends panel): the history in the backend's order, and a message the user has just typed,
// shown at once and posted in the background.

#include "app/context.hpp"
#include "base/logging.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/row_types.hpp"
#include "ui/toasts.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::social {

// How a view names its conversation in the log: its logger, and the words before ": " and the error
// of a history that did not load or a message the backend did not take.
struct ConversationLog {
    base::Logger logger;
    std::string_view history_failed;
    std::string_view send_failed;
};

// Loads the history with `peer_id` for `session` in the background; `apply` gets its rows, or nothing
// when the load failed, on the UI thread and only while `session` is still the current one.
void load_conversation(const handlers::HandlerContext& context, std::shared_ptr<const Session> session,
                       std::string peer_id, ConversationLog log,
                       std::function<void(std::optional<QList<ui::ChatMessageItem>> rows)> apply);

// A message typed to `peer_id`, posted in the background, and its row to show at once; a post the
// backend does not take is told through `toasts` while the session is still the current one. Nothing
// (nothing shown, nothing sent) when the text is only white space or nobody is signed in.
std::optional<ui::ChatMessageItem> send_conversation_message(const handlers::HandlerContext& context,
                                                             std::shared_ptr<ui::Toasts> toasts, const QString& peer_id,
                                                             const QString& typed, ConversationLog log);

// The conversation with `peer_id` is being read: the friend's unread count in `rows` becomes 0. The
// list says whether a row changed; the model is replaced only then.
bool clear_unread_count(QList<ui::FriendItem>& rows, const QString& peer_id);
void clear_unread_count(ui::GadgetListModel<ui::FriendItem>& rows, const QString& peer_id);

// A message that arrived while its conversation was on screen has been read, but the backend counts it
// unread until the conversation is fetched: it is fetched again, quietly, and `read` runs on the UI
// thread once the backend has answered, for a friend-list sync that counted the message meanwhile.
void mark_conversation_read(const handlers::HandlerContext& context, std::string peer_id, ConversationLog log,
                            std::function<void()> read);

}  // namespace halvenport::social
