#include "social/friends_panel.hpp"

#include "base/module_logger.hpp"
#include "social/chat_messages.hpp"
#include "social/conversation.hpp"
#include "ui/friends_state.hpp"

namespace halvenport::social {

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::friends">;

// The panel's conversation in the log, as it was named before the views shared it.
ConversationLog panel_log() {
    return {log(), "Erro ao buscar histórico de mensagens", "Falha ao enviar mensagem de chat"};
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
        clear_unread_count(p.friend_rows(), user_id);
        // A late answer for a conversation the user has left since must not replace the one shown.
        load_conversation(context, context.sessions->current(), id, panel_log(),
                          [weak, peer = user_id](std::optional<QList<ui::ChatMessageItem>> history) {
                              if (!weak || weak->chat_peer_id() != peer) return;
                              if (history) weak->chat_messages().set_rows(std::move(*history));
                              weak->set_chat_loading(false);
                          });
    });
    panel.on_send_chat_message().set_handler([context, weak, toasts](const QString& user_id, const QString& text) {
        if (!context.on_ui_thread() || !weak) return;
        auto row = send_conversation_message(context, toasts, user_id, text, panel_log());
        if (!row) return;
        QList<ui::ChatMessageItem> rows = weak->chat_messages().rows();
        rows.push_back(std::move(*row));
        weak->chat_messages().set_rows(std::move(rows));
    });
}

}  // namespace halvenport::social
