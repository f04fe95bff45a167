#include "social/chat_messages.hpp"

#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <algorithm>

namespace halvenport::social::chat_messages {

using ui::qtext;

ChatPeer find_chat_peer(core::Locked<core::SocialState>& social, const std::string& user_id) {
    std::optional<api::FriendEntry> entry =
        social.with([&](core::SocialState& state) -> std::optional<api::FriendEntry> {
            const auto found = std::ranges::find(state.friends, user_id, &api::FriendEntry::user_id);
            if (found == state.friends.end()) return std::nullopt;
            return *found;
        });
    ChatPeer peer{.user_id = qtext(user_id),
                  .name = QStringLiteral("Amigo"),
                  .letter = QStringLiteral("U"),
                  .status = QStringLiteral("offline")};
    if (!entry) return peer;
    peer.username = qtext(entry->username);
    peer.name = qtext(entry->display_name.empty() ? entry->username : entry->display_name);
    peer.letter = ui::avatar_letter(peer.name);
    peer.status = qtext(entry->status);
    peer.game_id = qtext(entry->current_game_id.value_or(""));
    peer.account_id = entry->account_id.value_or(0);
    return peer;
}

std::optional<OwnMessage> own_message(const SessionSource& sessions, core::Locked<core::AppState>& app_state,
                                      const QString& typed) {
    const QString content = typed.trimmed();
    if (content.isEmpty()) return std::nullopt;
    auto session = sessions.current();
    if (!session) return std::nullopt;
    const auto user = app_state.with([](core::AppState& state) { return state.config.auth_user; });
    return OwnMessage{std::move(session), content.toStdString(),
                      ui::own_chat_item(content, user, ui::local_time_hhmm())};
}

QList<ui::ChatMessageItem> history_rows(const std::vector<api::ChatMessageDto>& messages) {
    QList<ui::ChatMessageItem> rows;
    rows.reserve(static_cast<qsizetype>(messages.size()));
    for (const auto& message : messages) rows.push_back(ui::chat_history_item(message));
    return rows;
}

ui::ChatMessageItem pushed_row(const core::ws::DirectMessage& message, const QString& time) {
    ui::ChatMessageItem item;
    item.content = qtext(message.content);
    item.id = qtext(message.id);
    item.sender_id = qtext(message.sender_id);
    item.sender_letter = qtext(message.sender_avatar_letter);
    item.sender_name = qtext(message.sender_display_name);
    item.time = time;
    item.is_me = false;
    return item;
}

ui::Toast send_failure_toast(const std::string& error) {
    return ui::Toast{"error", "!", "ERRO NO ENVIO", "Não foi possível entregar a mensagem.", error, {}, {}};
}

}  // namespace halvenport::social::chat_messages
