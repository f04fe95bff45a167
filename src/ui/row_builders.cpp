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

QString lookup(const QHash<QString, QString>& table, const QString& key) {
    return table.value(key, key);
}

QString first_non_empty(std::initializer_list<const std::string*> candidates) {
    for (const auto* candidate : candidates)
        if (candidate != nullptr && !candidate->empty()) return text(*candidate);
    return {};
}

QList<RequirementRow> requirement_rows(const api::Requirements& requirements) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"Sistema operacional", &requirements.os},
        {"Processador", &requirements.cpu},
        {"Memória", &requirements.ram},
        {"Placa de vídeo", &requirements.gpu},
        {"Armazenamento", &requirements.storage},
        {"API gráfica", &requirements.graphics_api},
        {"Observações", &requirements.notes},
    };
    QList<RequirementRow> rows;
    for (const auto& [label, value] : fields) {
        const QString trimmed = text(*value).trimmed();
        if (trimmed.isEmpty()) continue;
        RequirementRow row;
        row.label = QString::fromUtf8(label);
        row.value = trimmed;
        rows.append(row);
    }
    return rows;
}

QList<LinkRow> link_rows(const api::Links& links) {
    const std::pair<const char*, const std::string*> fields[] = {{"Site oficial", &links.website},
                                                                 {"Discord", &links.discord},
                                                                 {"X (Twitter)", &links.x},
                                                                 {"YouTube", &links.youtube}};
    QList<LinkRow> rows;
    for (const auto& [label, url] : fields) {
        // Only web links open from the store page.
        if (url->size() <= 7 || !url->starts_with("https://")) continue;
        LinkRow row;
        row.label = QString::fromUtf8(label);
        row.url = text(*url);
        rows.append(row);
    }
    return rows;
}

// The block kind a description line's marker makes and the marker's length.
std::optional<std::pair<int, qsizetype>> block_marker(const QString& line) {
    static const std::pair<QString, int> markers[] = {
        {QStringLiteral("# "), DescriptionBlock::kHeading},   {QStringLiteral("## "), DescriptionBlock::kHeading},
        {QStringLiteral("### "), DescriptionBlock::kHeading}, {QStringLiteral("- "), DescriptionBlock::kListItem},
        {QStringLiteral("* "), DescriptionBlock::kListItem},  {QStringLiteral("• "), DescriptionBlock::kListItem},
    };
    for (const auto& [marker, kind] : markers)
        if (line.startsWith(marker)) return std::pair{kind, marker.size()};
    return std::nullopt;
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

BetaItem beta_item(const api::BranchInfo& branch) {
    BetaItem item;
    item.name = text(branch.name);
    item.label = branch.name == "default" ? QStringLiteral("Versão pública (recomendada)")
                                          : item.name + QStringLiteral(" · beta");
    QStringList parts;
    if (branch.version) parts << QStringLiteral("v") + text(*branch.version);
    if (branch.description) parts << text(*branch.description);
    item.details = parts.join(QStringLiteral(" — "));
    return item;
}

QString genre_name(const QString& key) {
    static const QHash<QString, QString> names{
        {"acao", "Ação"},
        {"aventura", "Aventura"},
        {"casual", "Casual"},
        {"corrida", "Corrida"},
        {"esportes", "Esportes"},
        {"estrategia", "Estratégia"},
        {"indie", "Indie"},
        {"luta", "Luta"},
        {"mundo_aberto", "Mundo aberto"},
        {"plataforma", "Plataforma"},
        {"puzzle", "Quebra-cabeça"},
        {"roguelike", "Roguelike"},
        {"rpg", "RPG"},
        {"sandbox", "Sandbox"},
        {"simulacao", "Simulação"},
        {"sobrevivencia", "Sobrevivência"},
        {"terror", "Terror"},
        {"tiro", "Tiro"},
    };
    return lookup(names, key);
}

QString age_descriptor_name(const QString& key) {
    static const QHash<QString, QString> names{
        {"atos_criminosos", "Atos criminosos"},
        {"drogas", "Drogas"},
        {"drogas_licitas", "Drogas lícitas"},
        {"linguagem_impropria", "Linguagem imprópria"},
        {"medo", "Medo"},
        {"nudez", "Nudez"},
        {"sangue", "Sangue"},
        {"sexo", "Conteúdo sexual"},
        {"violencia", "Violência"},
        {"violencia_extrema", "Violência extrema"},
    };
    return lookup(names, key);
}

QString language_name(const QString& code) {
    static const QHash<QString, QString> names{
        {"de", "Alemão"},  {"en", "Inglês"},   {"es", "Espanhol"},
        {"fr", "Francês"}, {"it", "Italiano"}, {"ja", "Japonês"},
        {"ko", "Coreano"}, {"pl", "Polonês"},  {"pt-BR", "Português (Brasil)"},
        {"ru", "Russo"},   {"tr", "Turco"},    {"zh-CN", "Chinês simplificado"},
    };
    return lookup(names, code);
}

QColor age_rating_color(const QString& rating) {
    static const QHash<QString, QColor> colors{
        {"L", QColor(0x0c, 0x94, 0x47)},  {"10", QColor(0x0f, 0x7d, 0xc2)}, {"12", QColor(0xf8, 0xc4, 0x11)},
        {"14", QColor(0xe6, 0x78, 0x24)}, {"16", QColor(0xdb, 0x28, 0x27)}, {"18", QColor(0x1d, 0x18, 0x15)},
    };
    return colors.value(rating, QColor(0x44, 0x44, 0x44));
}

FeatureBadge feature_badge(const QString& key) {
    struct Feature {
        const char* label;
        const char* icon;
    };
    static const QHash<QString, Feature> features{
        {"single_player", {"Um jogador", "user"}},
        {"multiplayer_online", {"Multijogador online", "feature-users"}},
        {"coop_local", {"Cooperativo local", "feature-users"}},
        {"coop_online", {"Cooperativo online", "feature-users"}},
        {"pvp_local", {"JxJ local", "zap"}},
        {"pvp_online", {"JxJ online", "zap"}},
        {"controller_full", {"Suporte total a controle", "gamepad"}},
        {"controller_partial", {"Suporte parcial a controle", "gamepad"}},
        {"in_app_purchases", {"Compras no jogo", "cart"}},
        {"achievements", {"Conquistas Orvek", "feature-trophy"}},
        {"cloud_saves", {"Saves na nuvem", "refresh"}},
    };
    FeatureBadge badge;
    const auto it = features.constFind(key);
    badge.label = it == features.cend() ? key : QString::fromUtf8(it->label);
    const QString icon = it == features.cend() ? QStringLiteral("check") : QString::fromUtf8(it->icon);
    badge.icon = ImageRef{QStringLiteral("qrc:/Halvenport/icons/%1.svg").arg(icon), 24, 24};
    return badge;
}

QList<DescriptionBlock> description_blocks(const QString& source) {
    QList<DescriptionBlock> blocks;
    QStringList paragraph;
    const auto end_paragraph = [&] {
        if (paragraph.isEmpty()) return;
        blocks.append(DescriptionBlock{DescriptionBlock::kParagraph, paragraph.join(u'\n')});
        paragraph.clear();
    };
    QString normalised = source;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QString line : normalised.split(u'\n')) {
        line = line.remove(QStringLiteral("**")).trimmed();
        const auto marked = block_marker(line);
        if (marked) {
            end_paragraph();
            blocks.append(DescriptionBlock{marked->first, line.mid(marked->second).trimmed()});
        } else if (line.isEmpty()) {
            end_paragraph();
        } else {
            paragraph << line;
        }
    }
    end_paragraph();
    return blocks;
}

QString requirement_lines(const QString& source) {
    QString normalised = source;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& line : normalised.split(u'\n')) {
        QString trimmed = line.trimmed();
        // A line that already carries a bullet of its own gets ours instead, not both.
        qsizetype marks = 0;
        while (marks < trimmed.size() && (trimmed[marks] == u'*' || trimmed[marks] == u'-' || trimmed[marks] == u'•'))
            ++marks;
        trimmed = trimmed.mid(marks).trimmed();
        if (!trimmed.isEmpty()) lines << QStringLiteral("• ") + trimmed;
    }
    return lines.join(u'\n');
}

StoreGameItem build_store_game_detail(const api::StoreGame& game, std::span<const std::string> owned_game_ids) {
    const api::StorePage& page = game.page;
    StoreGameItem item;

    item.price_cents = game.price_cents;
    item.price_text = game.price_cents == 0 ? QStringLiteral("GRÁTIS") : money_text(game.price_cents);
    if (game.discount_percent > 0 && game.price_cents < game.original_price_cents) {
        item.discount_percent = game.discount_percent;
        item.original_price_text = money_text(game.original_price_cents);
    }

    item.owned = std::ranges::find(owned_game_ids, game.id) != owned_game_ids.end();
    item.coming_soon = game.visibility == "coming_soon";
    item.featured = game.is_featured;
    item.supports_windows = game.supports_windows;
    item.supports_linux = game.supports_linux;

    item.id = text(game.id);
    item.title = text(game.title);
    item.tagline = text(game.tagline);
    item.description = text(game.description);
    item.banner_url = text(game.banner_url);
    item.thumbnail_url = text(game.thumbnail_url);
    item.tags = text(game.tags);
    item.release_date = text(game.release_date);
    item.cover_url = text(page.library_cover_url);
    item.hero_url = text(page.library_hero_url);
    item.icon_url = text(page.icon_url);
    item.logo_url = text(page.logo_url);
    item.trailer_youtube_id = text(page.trailer_youtube_id);

    const std::string* organisation = game.org_name ? &*game.org_name : nullptr;
    item.developer = first_non_empty({&page.developer, &game.author, organisation});
    item.author = item.developer;
    item.publisher = first_non_empty({&page.publisher, organisation});

    for (const auto& key : page.genres) item.genres << genre_name(text(key));
    if (!page.genres.empty()) {
        item.genres_text = item.genres.join(QStringLiteral(" · "));
    } else {
        QStringList pieces;
        for (const QString& piece : item.tags.split(u','))
            if (const QString trimmed = piece.trimmed(); !trimmed.isEmpty()) pieces << trimmed;
        item.genres_text = pieces.join(QStringLiteral(" · "));
    }

    item.age_rating = text(page.age_rating.rating);
    item.age_rating_color = age_rating_color(item.age_rating);
    QStringList descriptors;
    for (const auto& key : page.age_rating.descriptors) descriptors << age_descriptor_name(text(key));
    item.age_descriptors = descriptors.join(QStringLiteral(", "));

    for (const auto& key : page.features) item.features.append(feature_badge(text(key)));
    if (game.has_achievements) item.features.append(feature_badge(QStringLiteral("achievements")));
    if (game.has_cloud_saves) item.features.append(feature_badge(QStringLiteral("cloud_saves")));

    for (const auto& language : page.languages) {
        LanguageRow row;
        row.name = language_name(text(language.code));
        row.interface = language.interface;
        row.audio = language.audio;
        row.subtitles = language.subtitles;
        item.languages.append(row);
    }

    item.links = link_rows(page.links);
    item.windows_min_requirements = requirement_rows(page.requirements.windows.minimum);
    item.windows_rec_requirements = requirement_rows(page.requirements.windows.recommended);
    item.linux_min_requirements = requirement_rows(page.requirements.linux.minimum);
    item.linux_rec_requirements = requirement_rows(page.requirements.linux.recommended);
    item.requirements_min = requirement_lines(text(game.requirements_min));
    item.requirements_recommended = requirement_lines(text(game.requirements_recommended));

    QString* const screenshots[] = {&item.screenshot_1, &item.screenshot_2, &item.screenshot_3, &item.screenshot_4};
    for (std::size_t i = 0; i < std::size(screenshots) && i < game.screenshots.size(); ++i)
        *screenshots[i] = text(game.screenshots[i]);
    const auto filled = std::ranges::count_if(game.screenshots, [](const std::string& s) { return !s.empty(); });
    item.screenshot_count = static_cast<int>(std::min<std::ptrdiff_t>(filled, 4));

    item.description_blocks = description_blocks(item.description);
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

SavedAccountRow saved_account_row(const api::AuthUserInfo& user) {
    SavedAccountRow row;
    row.avatar_letter = avatar_letter(QString::fromStdString(user.username));
    row.display_name = QString::fromStdString(user.display_name.value_or(""));
    row.email = QString::fromStdString(user.email);
    row.user_id = QString::fromStdString(user.id);
    row.username = QString::fromStdString(user.username);
    return row;
}

QString achievement_percent_text(double percent) {
    if (!(percent > 0.0)) return {};
    if (percent < 1.0) return QStringLiteral("<1% dos jogadores");
    // nearbyint under the default rounding mode sends an exact half to the even neighbour.
    return QString::number(static_cast<long long>(std::nearbyint(percent))) + QStringLiteral("% dos jogadores");
}

QString achievement_unlock_text(const QString& unlocked_at) {
    const QDateTime when = QDateTime::fromString(unlocked_at.trimmed(), Qt::ISODateWithMs);
    if (!when.isValid() || when.timeSpec() == Qt::LocalTime) return QStringLiteral("Desbloqueada");
    return when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

AchievementRows build_achievement_rows(const api::GameAchievements& reply) {
    std::vector<const api::AchievementView*> sorted;
    sorted.reserve(reply.achievements.size());
    for (const auto& a : reply.achievements) sorted.push_back(&a);
    std::ranges::stable_sort(sorted, [](const api::AchievementView* a, const api::AchievementView* b) {
        if (a->unlocked_at.has_value() != b->unlocked_at.has_value()) return a->unlocked_at.has_value();
        if (a->unlocked_at) return *a->unlocked_at > *b->unlocked_at;
        return a->global_percent > b->global_percent;
    });

    AchievementRows out;
    int with_unlock = 0;
    for (const api::AchievementView* a : sorted) {
        AchievementItem item;
        item.display_name = QString::fromStdString(a->display_name);
        item.description = QString::fromStdString(a->description);
        item.global_percent_text = achievement_percent_text(a->global_percent);
        item.unlocked = a->unlocked_at.has_value();
        if (item.unlocked) {
            item.unlocked_at_text = achievement_unlock_text(QString::fromStdString(*a->unlocked_at));
            ++with_unlock;
        }
        const std::string& icon = !item.unlocked && !a->icon_locked_url.empty() ? a->icon_locked_url : a->icon_url;
        out.icon_urls.append(QString::fromStdString(icon));
        out.rows.append(std::move(item));
    }
    const auto listed = static_cast<std::uint64_t>(reply.achievements.size());
    out.total = static_cast<int>(std::min<std::uint64_t>(std::max(reply.total, listed), INT32_MAX));
    out.unlocked = reply.unlocked ? static_cast<int>(std::min<std::uint64_t>(*reply.unlocked, INT32_MAX)) : with_unlock;
    return out;
}

}  // namespace halvenport::ui
