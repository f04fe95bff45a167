/*
 * Converts API records into the display rows of the profile page: texts become QString, and times,
 * durations, rarities and item types become ready-made labels. The builders keep no state and do
 * not depend on each other. The caller passes in `now`, so that rows built together can be dated
 * against the same moment.
 */
#include "profile/profile_rows.hpp"

#include "base/format.hpp"
#include "json/date_time.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

namespace halvenport::profile {

ProfileCommentItem profile_comment_to_item(const api::FullProfileComment& comment,
                                           std::chrono::system_clock::time_point now) {
    ProfileCommentItem item;
    // The letter comes from the username, not from the display name shown beside it.
    item.author_avatar_letter = ui::avatar_letter(ui::qtext(comment.author_username));
    item.author_display_name = ui::qtext(comment.author_display_name);
    item.author_id = ui::qtext(comment.author_id);
    item.author_username = ui::qtext(comment.author_username);
    item.can_delete = comment.can_delete;
    item.content = ui::qtext(comment.content);
    item.created_text = ui::comment_age_text(comment.created_at, now);
    item.id = ui::qtext(comment.id);
    return item;
}

RecentGameItem profile_recent_game_to_item(const api::RecentGame& game, std::chrono::system_clock::time_point now) {
    RecentGameItem item;
    item.game_id = ui::qtext(game.game_id);
    // The parsed stamp is cast to the system clock's own duration so that it has the same type as
    // `now`; a stamp that fails to parse leaves the field at its default.
    if (const auto stamp = json::parse_rfc3339(game.last_played_at))
        item.last_played = ui::qtext(base::format_local_date(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(stamp->as_sys_time()), now));
    item.playtime = ui::qtext(base::format_playtime_short(game.playtime_seconds));
    item.title = ui::qtext(game.title);
    return item;
}

InventoryRow build_inventory_row(const api::InventoryItem& item) {
    struct Rarity {
        const char16_t* label;
        const char16_t* icon;
        QRgb color;
    };
    // Lowercased so that case does not matter: "Epic" becomes "epic" and gets ÉPICO, the flame
    // icon and 0xa855f7.
    const QString rarity = QString::fromStdString(item.rarity).toLower();
    // The common look is also the fallback for an empty or unknown rarity, so every row has a
    // label, icon and colour.
    Rarity look{u"COMUM", u"box", 0xa3a3a3};
    if (rarity == u"legendary")
        look = {u"LENDÁRIO", u"trophy", 0xf59e0b};
    else if (rarity == u"epic")
        look = {u"ÉPICO", u"flame", 0xa855f7};
    else if (rarity == u"rare")
        look = {u"RARO", u"sparkles", 0x60a5fa};
    const QString type = QString::fromStdString(item.item_type).toLower();
    QString kind = QStringLiteral("Item");
    if (type == u"cosmetic")
        kind = QStringLiteral("Cosmético");
    else if (type == u"badge")
        kind = QStringLiteral("Distintivo de Perfil");
    else if (type == u"skin")
        kind = QStringLiteral("Skin de Equipamento");

    InventoryRow row;
    row.acquired_at = QString::fromStdString(item.acquired_at);
    row.description = QString::fromStdString(item.description);
    row.icon = QString::fromUtf16(look.icon);
    row.id = QString::fromStdString(item.id);
    row.item_def_id = QString::fromStdString(item.item_def_id);
    row.kind_label = kind;
    row.name = QString::fromStdString(item.name);
    row.rarity_label = QString::fromUtf16(look.label);
    row.rarity_color = QColor::fromRgb(look.color);
    // Same colour as the label, then thinned to alpha 0x28, which is 40 of 255 or about 16%
    // opaque. fromRgb ignores the alpha byte, so the table's colours start out fully opaque.
    row.rarity_background = QColor::fromRgb(look.color);
    row.rarity_background.setAlpha(0x28);
    return row;
}

}  // namespace halvenport::profile
