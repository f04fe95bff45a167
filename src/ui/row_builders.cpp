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

ProfileCommentItem profile_comment_to_item(const api::FullProfileComment& comment,
                                           std::chrono::system_clock::time_point now) {
    ProfileCommentItem item;
    item.author_avatar_letter = avatar_letter(text(comment.author_username));
    item.author_display_name = text(comment.author_display_name);
    item.author_id = text(comment.author_id);
    item.author_username = text(comment.author_username);
    item.can_delete = comment.can_delete;
    item.content = text(comment.content);
    item.created_text = comment_age_text(comment.created_at, now);
    item.id = text(comment.id);
    return item;
}

RecentGameItem profile_recent_game_to_item(const api::RecentGame& game, std::chrono::system_clock::time_point now) {
    RecentGameItem item;
    item.game_id = text(game.game_id);
    if (const auto stamp = json::parse_rfc3339(game.last_played_at))
        item.last_played = text(base::format_local_date(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(stamp->as_sys_time()), now));
    item.playtime = text(base::format_playtime_short(game.playtime_seconds));
    item.title = text(game.title);
    return item;
}

InventoryRow build_inventory_row(const api::InventoryItem& item) {
    struct Rarity {
        const char16_t* label;
        const char16_t* icon;
        QRgb color;
    };
    const QString rarity = QString::fromStdString(item.rarity).toLower();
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
    row.rarity_background = QColor::fromRgb(look.color);
    row.rarity_background.setAlpha(0x28);
    return row;
}

}  // namespace halvenport::ui
