/*
 * Turns the backend's friend records into the rows the friend lists show, keeping no state between
 * calls. For a friend list, build_friend_items passes each entry through friend_entry_to_item,
 * which leaves the presence fields to set_row_presence, and then adds the unread count. Profile
 * friends take a separate path without a catalogue, so their current_game_name stays empty.
 * accepted_friend_items works on finished rows.
 */
#include "social/interface/friend_rows.hpp"

#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <algorithm>
#include <cstdint>

namespace halvenport::social {

namespace {

using ui::avatar_letter;

QString text_or_empty(const std::optional<std::string>& value) {
    return value ? ui::qtext(*value) : QString();
}

// Matches either word anywhere in the text, in any case: "Hosting 2/4" gives true, an absent text
// false.
bool mentions_hosting(const std::optional<std::string>& rich_presence) {
    if (!rich_presence) return false;
    const QString lowered = ui::qtext(*rich_presence).toLower();
    return lowered.contains(QStringLiteral("hospedando")) || lowered.contains(QStringLiteral("hosting"));
}

}  // namespace

// Leaves is_hosting alone: a caller that changes the presence text of an existing row has to set
// that flag itself.
void set_row_presence(FriendItem& row, const std::string& status, const std::optional<std::string>& game_id,
                      const std::optional<std::string>& rich_presence, const core::state::Catalogue* catalogue) {
    row.status = ui::qtext(status);
    row.current_game_id = text_or_empty(game_id);
    row.current_game_name = ui::qtext(core::state::game_title(catalogue, game_id.value_or("")));
    row.rich_presence = text_or_empty(rich_presence);
}

FriendItem friend_entry_to_item(const api::FriendEntry& entry, const core::state::Catalogue* catalogue) {
    FriendItem item;
    // Only the letter falls back to the username; display_name below stays empty when the entry
    // has none.
    item.avatar_letter = avatar_letter(ui::qtext(entry.display_name.empty() ? entry.username : entry.display_name));
    item.avatar_url = ui::qtext(entry.avatar_url);
    item.display_name = ui::qtext(entry.display_name);
    item.friendship_id = ui::qtext(entry.friendship_id);
    item.friendship_status = ui::qtext(entry.friendship_status);
    set_row_presence(item, entry.status, entry.current_game_id, entry.rich_presence, catalogue);
    item.user_id = ui::qtext(entry.user_id);
    item.username = ui::qtext(entry.username);
    item.account_id = entry.account_id.value_or(0);
    item.unread_count = 0;
    item.is_hosting = mentions_hosting(entry.rich_presence);
    return item;
}

FriendItem profile_friend_to_item(const api::FullProfileFriend& entry) {
    FriendItem item;
    item.avatar_letter = avatar_letter(ui::qtext(entry.username));
    item.avatar_url = ui::qtext(entry.avatar_url);
    item.current_game_id = text_or_empty(entry.current_game_id);
    item.display_name = ui::qtext(entry.display_name.empty() ? entry.username : entry.display_name);
    // The status is fixed here, not read from the entry, so these rows pass accepted_friend_items.
    item.friendship_status = QStringLiteral("accepted");
    item.rich_presence = text_or_empty(entry.rich_presence);
    item.status = ui::qtext(entry.status);
    item.user_id = ui::qtext(entry.user_id);
    item.username = ui::qtext(entry.username);
    item.account_id = entry.account_id.value_or(0);
    item.is_hosting = mentions_hosting(entry.rich_presence);
    return item;
}

QList<FriendItem> build_friend_items(std::span<const api::FriendEntry> entries,
                                     std::span<const api::UnreadChatCountDto> unread,
                                     const core::state::Catalogue* catalogue) {
    QList<FriendItem> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries) {
        FriendItem item = friend_entry_to_item(entry, catalogue);
        // The first record of a user wins and later ones are not added: counts 3 and 5 give 3.
        const auto first = std::ranges::find(unread, entry.user_id, &api::UnreadChatCountDto::sender_id);
        // The 64-bit count is clamped before the cast, so 3000000000 becomes 2147483647 instead of
        // wrapping to a negative number.
        if (first != unread.end())
            item.unread_count = static_cast<int>(std::clamp<std::int64_t>(first->unread_count, INT32_MIN, INT32_MAX));
        rows.push_back(std::move(item));
    }
    return rows;
}

// The comparison is case-sensitive, so "Accepted" is left out.
QList<FriendItem> accepted_friend_items(const QList<FriendItem>& rows) {
    QList<FriendItem> accepted;
    for (const auto& row : rows)
        if (row.friendship_status == QStringLiteral("accepted")) accepted.push_back(row);
    return accepted;
}

}  // namespace halvenport::social
