#include "social/conversation.hpp"

#include "base/ui_post.hpp"
#include "core/chat.hpp"
#include "social/chat_messages.hpp"
#include "ui/qt_text.hpp"

#include <QThread>

namespace halvenport::social {

namespace asio = boost::asio;

namespace {

asio::awaitable<void> load_task(handlers::HandlerContext context, std::shared_ptr<const Session> session,
                                std::string peer_id, ConversationLog log,
                                std::function<void(std::optional<QList<ui::ChatMessageItem>>)> apply) {
    auto history = co_await core::chat::fetch_chat_history(session->short_limit(), session->token(), peer_id);
    std::optional<QList<ui::ChatMessageItem>> rows;
    if (history)
        rows = chat_messages::history_rows(*history);
    else
        log.logger.warn("{}: {}", log.history_failed, history.error().message());
    base::post_to_ui([ui_thread = context.ui_thread, sessions = context.sessions, session = std::move(session),
                      apply = std::move(apply), rows = std::move(rows)]() mutable {
        if (QThread::currentThread() != ui_thread || !sessions->is_current(session.get())) return;
        apply(std::move(rows));
    });
}

asio::awaitable<void> send_task(handlers::HandlerContext context, std::shared_ptr<ui::Toasts> toasts,
                                std::shared_ptr<const Session> session, std::string peer_id, std::string content,
                                ConversationLog log) {
    auto sent = co_await core::chat::post_chat_message(session->short_limit(), session->token(), std::move(peer_id),
                                                       std::move(content));
    if (sent) co_return;
    const std::string error = sent.error().message();
    log.logger.error("{}: {}", log.send_failed, error);
    // The row stays; without a word the message would look delivered.
    base::post_to_ui([ui_thread = context.ui_thread, sessions = context.sessions, session = std::move(session),
                      toasts = std::move(toasts), error] {
        if (QThread::currentThread() != ui_thread || !sessions->is_current(session.get())) return;
        if (toasts) toasts->show(chat_messages::send_failure_toast(error));
    });
}

}  // namespace

void load_conversation(const handlers::HandlerContext& context, std::shared_ptr<const Session> session,
                       std::string peer_id, ConversationLog log,
                       std::function<void(std::optional<QList<ui::ChatMessageItem>> rows)> apply) {
    if (!session) return;
    context.runtime->spawn(
        load_task(context, std::move(session), std::move(peer_id), std::move(log), std::move(apply)));
}

std::optional<ui::ChatMessageItem> send_conversation_message(const handlers::HandlerContext& context,
                                                             std::shared_ptr<ui::Toasts> toasts, const QString& peer_id,
                                                             const QString& typed, ConversationLog log) {
    auto own = chat_messages::own_message(*context.sessions, *context.app_state, typed);
    if (!own) return std::nullopt;
    context.runtime->spawn(send_task(context, std::move(toasts), std::move(own->session), peer_id.toStdString(),
                                     std::move(own->content), std::move(log)));
    return std::move(own->row);
}

bool clear_unread_count(QList<ui::FriendItem>& rows, const QString& peer_id) {
    bool changed = false;
    for (ui::FriendItem& row : rows) {
        if (row.user_id != peer_id || row.unread_count == 0) continue;
        row.unread_count = 0;
        changed = true;
    }
    return changed;
}

void clear_unread_count(ui::GadgetListModel<ui::FriendItem>& rows, const QString& peer_id) {
    QList<ui::FriendItem> copy = rows.rows();
    if (clear_unread_count(copy, peer_id)) rows.set_rows(std::move(copy));
}

void mark_conversation_read(const handlers::HandlerContext& context, std::string peer_id, ConversationLog log,
                            std::function<void()> read) {
    load_conversation(context, context.sessions->current(), std::move(peer_id), log,
                      [read = std::move(read)](std::optional<QList<ui::ChatMessageItem>> rows) {
                          if (rows && read) read();
                      });
}

}  // namespace halvenport::social
