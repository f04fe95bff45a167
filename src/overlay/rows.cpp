#include "overlay/rows.hpp"

#include "json/date_time.hpp"
#include "profile/interface/profile_comment_item.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friend_rows.hpp"
#include "ui/row_builders.hpp"

#include <algorithm>

namespace halvenport::overlay {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

bool is_char_boundary(std::string_view bytes, std::size_t at) {
    return at >= bytes.size() || (static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80;
}

bool mentions_hosting(const std::optional<std::string>& rich_presence) {
    if (!rich_presence) return false;
    const QString lowered = text(*rich_presence).toLower();
    return lowered.contains(QStringLiteral("hospedando")) || lowered.contains(QStringLiteral("hosting"));
}

int status_group(const std::string& status) {
    if (status == "in_game") return 0;
    if (status == "online") return 1;
    if (status == "away") return 2;
    return 3;
}

}  // namespace

QString uppercase_initial(std::string_view value) {
    const QString all = text(value);
    if (all.isEmpty()) return QStringLiteral("?");
    const qsizetype length = all.at(0).isHighSurrogate() && all.size() > 1 ? 2 : 1;
    return all.left(length).toUpper();
}

QString relative_time_text(std::string_view created_at, std::chrono::system_clock::time_point now) {
    const auto stamp = json::parse_rfc3339(created_at);
    if (!stamp) return text(created_at);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - stamp->as_sys_time()).count();
    if (seconds <= 59) return QStringLiteral("agora");
    if (seconds <= 3599) return QStringLiteral("há %1 min").arg(seconds / 60);
    if (seconds <= 86399) return QStringLiteral("há %1 h").arg(seconds / 3600);
    return QStringLiteral("há %1 d").arg(seconds / 86400);
}

QString chat_time_text(std::string_view created_at) {
    if (created_at.size() < 16 || !is_char_boundary(created_at, 11) || !is_char_boundary(created_at, 16)) return {};
    return text(created_at.substr(11, 5));
}

social::FriendItem sdk_friend_to_item(const orvek::SdkFriend& entry) {
    social::FriendItem item;
    item.avatar_letter = ui::avatar_letter(text(entry.username));
    item.current_game_id = text(entry.game_id.value_or(""));
    item.display_name = text(entry.display_name);
    item.friendship_status = QStringLiteral("accepted");
    item.rich_presence = text(entry.rich_presence.value_or(""));
    item.status = text(entry.status);
    item.user_id = text(entry.user_id);
    item.username = text(entry.username);
    item.is_hosting = mentions_hosting(entry.rich_presence);
    return item;
}

social::FriendItem overlay_friend_item(const orvek::SdkFriend& entry, int unread_count,
                                       const core::state::Catalogue* catalogue) {
    social::FriendItem item;
    item.avatar_letter = uppercase_initial(entry.display_name.empty() ? entry.username : entry.display_name);
    item.display_name = text(entry.display_name);
    item.friendship_status = text(entry.friendship);
    social::set_row_presence(item, entry.status, entry.game_id, entry.rich_presence, catalogue);
    item.user_id = text(entry.user_id);
    item.username = text(entry.username);
    item.unread_count = unread_count;
    item.is_hosting = mentions_hosting(entry.rich_presence);
    return item;
}

std::vector<orvek::SdkFriend> sorted_friends(std::vector<orvek::SdkFriend> friends) {
    std::stable_sort(friends.begin(), friends.end(), [](const orvek::SdkFriend& a, const orvek::SdkFriend& b) {
        const int ga = status_group(a.status);
        const int gb = status_group(b.status);
        if (ga != gb) return ga < gb;
        return text(a.display_name).toLower().toUtf8() < text(b.display_name).toLower().toUtf8();
    });
    return friends;
}

social::ChatMessageItem sdk_chat_message_to_item(const orvek::SdkChatMessage& message) {
    social::ChatMessageItem item;
    item.content = text(message.content);
    item.id = text(message.id);
    item.sender_id = text(message.sender_id);
    item.sender_letter = uppercase_initial(message.sender_display_name);
    item.sender_name = text(message.sender_display_name);
    item.time = chat_time_text(message.created_at);
    item.is_me = message.is_me;
    return item;
}

QList<profile::ProfileCommentItem> overlay_comment_rows(const std::vector<orvek::SdkProfileComment>& comments,
                                                        std::chrono::system_clock::time_point now) {
    QList<profile::ProfileCommentItem> rows;
    rows.reserve(static_cast<qsizetype>(comments.size()));
    for (const auto& comment : comments) {
        profile::ProfileCommentItem row;
        row.author_avatar_letter = ui::avatar_letter(text(comment.author_username));
        row.author_display_name = text(comment.author_display_name);
        row.author_id = text(comment.author_id);
        row.author_username = text(comment.author_username);
        row.can_delete = comment.can_delete;
        row.content = text(comment.content);
        row.created_text = relative_time_text(comment.created_at, now);
        row.id = text(comment.id);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace halvenport::overlay
