#include "ui/row_builders.hpp"

#include "base/format.hpp"
#include "json/date_time.hpp"

#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace halvenport::ui {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString text_or_empty(const std::optional<std::string>& value) {
    return value ? text(*value) : QString();
}

// Bytes 11 to 15 of an ISO time stamp ("2026-12-17T09:45:00Z" gives "09:45"), or "" when the
// stamp is shorter than 16 bytes.
bool mentions_hosting(const std::optional<std::string>& rich_presence) {
    if (!rich_presence) return false;
    const QString lowered = text(*rich_presence).toLower();
    return lowered.contains(QStringLiteral("hospedando")) || lowered.contains(QStringLiteral("hosting"));
}

}  // namespace

QString avatar_letter(const QString& source) {
    if (source.isEmpty()) return QStringLiteral("U");
    const qsizetype length = source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1;
    const QString first = source.left(length);
    const QChar c = first.at(0);
    if (c >= u'a' && c <= u'z') return QString(QChar(c.unicode() - u'a' + u'A'));
    return first;
}

QString money_text(std::int64_t cents) {
    const std::int64_t magnitude = std::llabs(cents);
    return QStringLiteral("R$ %1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString local_time_hhmm() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

FriendItem friend_entry_to_item(const api::FriendEntry& entry) {
    FriendItem item;
    item.avatar_letter = avatar_letter(text(entry.display_name.empty() ? entry.username : entry.display_name));
    item.avatar_url = text(entry.avatar_url);
    item.current_game_id = text_or_empty(entry.current_game_id);
    item.display_name = text(entry.display_name);
    item.friendship_id = text(entry.friendship_id);
    item.friendship_status = text(entry.friendship_status);
    item.rich_presence = text_or_empty(entry.rich_presence);
    item.status = text(entry.status);
    item.user_id = text(entry.user_id);
    item.username = text(entry.username);
    item.account_id = entry.account_id.value_or(0);
    item.unread_count = 0;
    item.is_hosting = mentions_hosting(entry.rich_presence);
    return item;
}

FriendItem profile_friend_to_item(const api::FullProfileFriend& entry) {
    FriendItem item;
    item.avatar_letter = avatar_letter(text(entry.username));
    item.avatar_url = text(entry.avatar_url);
    item.current_game_id = text_or_empty(entry.current_game_id);
    item.display_name = text(entry.display_name.empty() ? entry.username : entry.display_name);
    item.friendship_status = QStringLiteral("accepted");
    item.rich_presence = text_or_empty(entry.rich_presence);
    item.status = text(entry.status);
    item.user_id = text(entry.user_id);
    item.username = text(entry.username);
    item.account_id = entry.account_id.value_or(0);
    item.is_hosting = mentions_hosting(entry.rich_presence);
    return item;
}

QList<FriendItem> build_friend_items(std::span<const api::FriendEntry> entries,
                                     std::span<const api::UnreadChatCountDto> unread) {
    QList<FriendItem> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries) {
        FriendItem item = friend_entry_to_item(entry);
        const auto first = std::ranges::find(unread, entry.user_id, &api::UnreadChatCountDto::sender_id);
        if (first != unread.end())
            item.unread_count = static_cast<int>(std::clamp<std::int64_t>(first->unread_count, INT32_MIN, INT32_MAX));
        rows.push_back(std::move(item));
    }
    return rows;
}

QList<FriendItem> accepted_friend_items(const QList<FriendItem>& rows) {
    QList<FriendItem> accepted;
    for (const auto& row : rows)
        if (row.friendship_status == QStringLiteral("accepted")) accepted.push_back(row);
    return accepted;
}

QList<BlockedUserItem> build_blocked_user_items(std::span<const api::BlockedUser> users) {
    QList<BlockedUserItem> rows;
    for (const auto& user : users) {
        BlockedUserItem item;
        item.user_id = text(user.user_id);
        const bool plain = !user.display_name || *user.display_name == user.username;
        item.label = plain
                         ? QStringLiteral("@") + text(user.username)
                         : text(*user.display_name) + QStringLiteral(" (@") + text(user.username) + QStringLiteral(")");
        rows.push_back(std::move(item));
    }
    return rows;
}

QString comment_age_text(const std::string& created_at, std::chrono::system_clock::time_point now) {
    const auto stamp = json::parse_rfc3339(created_at);
    if (!stamp) return text(created_at);
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - stamp->as_sys_time()).count();
    if (elapsed < 60) return QStringLiteral("agora");
    if (elapsed < 3600) return QStringLiteral("há %1 min").arg(elapsed / 60);
    if (elapsed < 86400) return QStringLiteral("há %1 h").arg(elapsed / 3600);
    if (elapsed < 30 * 86400) return QStringLiteral("há %1 d").arg(elapsed / 86400);
    const std::time_t time = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(stamp->as_sys_time()));
    std::tm local{};
    localtime_r(&time, &local);
    return QStringLiteral("%1/%2/%3")
        .arg(local.tm_mday, 2, 10, QLatin1Char('0'))
        .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'))
        .arg(local.tm_year + 1900, 4, 10, QLatin1Char('0'));
}

}  // namespace halvenport::ui
