#include "social/friends_panel.hpp"

#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/chat.hpp"
#include "social/chat_messages.hpp"
#include "ui/friends_state.hpp"
#include "ui/qt_text.hpp"

#include <QThread>

namespace halvenport::social {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::friends">;

using ui::qtext;

asio::awaitable<void> load_panel_chat_history(handlers::HandlerContext context, QPointer<ui::FriendsState> panel,
                                              std::shared_ptr<const Session> session, std::string user_id) {
    auto history = co_await core::chat::fetch_chat_history(session->short_limit(), session->token(), user_id);
    std::optional<QList<ui::ChatMessageItem>> rows;
    if (history) {
        rows = chat_messages::history_rows(*history);
    } else {
        log().warn("Erro ao buscar histórico de mensagens: {}", history.error().message());
    }
    // A late answer for a conversation the user has left since must not replace the one shown.
    base::post_to_ui([ui_thread = context.ui_thread, sessions = context.sessions, session = std::move(session), panel,
                      peer = qtext(user_id), rows = std::move(rows)]() mutable {
        if (QThread::currentThread() != ui_thread || panel.isNull() || !sessions->is_current(session.get())) return;
        if (panel->chat_peer_id() != peer) return;
        if (rows) panel->chat_messages().set_rows(std::move(*rows));
        panel->set_chat_loading(false);
    });
}

asio::awaitable<void> send_panel_chat_message(handlers::HandlerContext context, std::shared_ptr<ui::Toasts> toasts,
                                              std::shared_ptr<const Session> session, std::string user_id,
                                              std::string content) {
    auto sent = co_await core::chat::post_chat_message(session->short_limit(), session->token(), std::move(user_id),
                                                       std::move(content));
    if (sent) co_return;
    const std::string error = sent.error().message();
    log().error("Falha ao enviar mensagem de chat: {}", error);
    base::post_to_ui([ui_thread = context.ui_thread, sessions = context.sessions, session = std::move(session),
                      toasts = std::move(toasts), error] {
        if (QThread::currentThread() != ui_thread || !sessions->is_current(session.get())) return;
        toasts->show(chat_messages::send_failure_toast(error));
    });
}

}  // namespace

void register_conversation_callbacks(ui::FriendsState& panel, const handlers::HandlerContext& context,
                                     std::shared_ptr<ui::Toasts> toasts) {
    QPointer<ui::FriendsState> weak = &panel;
    panel.on_open_chat().set_handler([context, weak](const QString& user_id) {
        if (!context.on_ui_thread() || !weak) return;
        const std::string id = user_id.toStdString();
        const chat_messages::ChatPeer peer = chat_messages::find_chat_peer(*context.social_state, id);
        ui::FriendsState& p = *weak;
        p.set_chat_peer_id(user_id);
        p.set_chat_peer_name(peer.name);
        p.set_chat_peer_avatar_letter(peer.letter);
        p.set_chat_peer_presence(peer.status);
        p.set_chat_peer_code(peer.account_id);
        p.set_chat_loading(true);
        p.chat_messages().clear();
        p.set_chat_open(true);
        p.set_friends_panel_view(1);
        // The conversation is being read: its unread count goes at once, before the history answers.
        QList<ui::FriendItem> rows = p.friend_rows().rows();
        bool changed = false;
        for (ui::FriendItem& row : rows) {
            if (row.user_id != user_id || row.unread_count == 0) continue;
            row.unread_count = 0;
            changed = true;
        }
        if (changed) p.friend_rows().set_rows(std::move(rows));
        auto session = context.sessions->current();
        if (!session) return;
        context.runtime->spawn(load_panel_chat_history(context, weak, std::move(session), id));
    });
    panel.on_send_chat_message().set_handler([context, weak, toasts](const QString& user_id, const QString& text) {
        if (!context.on_ui_thread() || !weak) return;
        auto message = chat_messages::own_message(*context.sessions, *context.app_state, text);
        if (!message) return;
        ui::FriendsState& p = *weak;
        QList<ui::ChatMessageItem> rows = p.chat_messages().rows();
        rows.push_back(std::move(message->row));
        p.chat_messages().set_rows(std::move(rows));
        context.runtime->spawn(send_panel_chat_message(context, toasts, std::move(message->session),
                                                       user_id.toStdString(), std::move(message->content)));
    });
}

}  // namespace halvenport::social
