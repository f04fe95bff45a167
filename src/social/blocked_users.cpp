/*
 * Turns blocked users into list rows, one per user and in the order given, with the label already
 * composed.
 */
#include "social/blocked_users.hpp"

#include "ui/qt_text.hpp"

namespace halvenport::social {

QList<BlockedUserItem> build_blocked_user_items(std::span<const api::BlockedUser> users) {
    QList<BlockedUserItem> rows;
    for (const auto& user : users) {
        BlockedUserItem item;
        item.user_id = ui::qtext(user.user_id);
        // Presence is tested first because the comparison dereferences the name; the comparison is
        // exact, so "Ana" and "ana" count as different.
        const bool plain = !user.display_name || *user.display_name == user.username;
        item.label = plain ? QStringLiteral("@") + ui::qtext(user.username)
                           : ui::qtext(*user.display_name) + QStringLiteral(" (@") + ui::qtext(user.username) +
                                 QStringLiteral(")");
        rows.push_back(std::move(item));
    }
    return rows;
}

}  // namespace halvenport::social
