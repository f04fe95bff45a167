/*
 * Turns a store game record from the backend into the row the store pages show.
 * build_store_game_detail drives the work and leaves lists, names and free text to the other
 * functions. Keys and codes become Portuguese names through constant tables, and a key no table
 * knows still gives something to show. Apart from those tables, built on first use, no state is
 * kept between calls. Game pictures are passed on as addresses only.
 */
#include "store/store_rows.hpp"

#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>

namespace halvenport::store {

namespace {

// The key doubles as the default, so an unknown one is shown as it came. Matching is exact: "rpg"
// becomes "RPG", while "Rpg" stays "Rpg".
QString lookup(const QHash<QString, QString>& table, const QString& key) {
    return table.value(key, key);
}

// Takes pointers so that an absent value can be passed as null and is skipped like an empty one.
// Text made only of spaces counts as filled.
QString first_non_empty(std::initializer_list<const std::string*> candidates) {
    for (const auto* candidate : candidates)
        if (candidate != nullptr && !candidate->empty()) return ui::qtext(*candidate);
    return {};
}

QList<RequirementRow> requirement_rows(const api::Requirements& requirements) {
    // The order here is the order of the rows on the page. The pointers refer into `requirements`
    // and are used only during this call.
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
        // Trimmed before the test, so a field holding only spaces gives no row. When all fields
        // are blank the list is empty.
        const QString trimmed = ui::qtext(*value).trimmed();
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
        row.url = ui::qtext(*url);
        rows.append(row);
    }
    return rows;
}

// The block kind a description line's marker makes and the marker's length.
std::optional<std::pair<int, qsizetype>> block_marker(const QString& line) {
    // Each marker ends in a space, so "#tag" and "-5" remain plain text. That space also keeps "#
    // " from matching a line that starts with "## ", so the table's order does not matter. All
    // three heading depths become the same kind, and "#### " matches none.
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

// The keys are the backend's spellings, without accents and with underscores; a genre missing here
// appears under its raw key.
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

// Codes match in full, region and case included: "pt-BR" gives "Português (Brasil)", but "pt" or
// "pt-br" is shown unchanged.
QString language_name(const QString& code) {
    static const QHash<QString, QString> names{
        {"de", "Alemão"},  {"en", "Inglês"},   {"es", "Espanhol"},
        {"fr", "Francês"}, {"it", "Italiano"}, {"ja", "Japonês"},
        {"ko", "Coreano"}, {"pl", "Polonês"},  {"pt-BR", "Português (Brasil)"},
        {"ru", "Russo"},   {"tr", "Turco"},    {"zh-CN", "Chinês simplificado"},
    };
    return lookup(names, code);
}

// A rating outside the table, the empty one included, gets the neutral grey, so the result is a
// valid colour either way.
QColor age_rating_color(const QString& rating) {
    static const QHash<QString, QColor> colors{
        {"L", QColor(0x0c, 0x94, 0x47)},  {"10", QColor(0x0f, 0x7d, 0xc2)}, {"12", QColor(0xf8, 0xc4, 0x11)},
        {"14", QColor(0xe6, 0x78, 0x24)}, {"16", QColor(0xdb, 0x28, 0x27)}, {"18", QColor(0x1d, 0x18, 0x15)},
    };
    return colors.value(rating, QColor(0x44, 0x44, 0x44));
}

// An unknown key still makes a badge, with the key itself as label and the "check" icon. For
// "cloud_saves" the label is "Saves na nuvem" and the picture "qrc:/Halvenport/icons/refresh.svg".
// The icon names have to match files in the resources.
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
    badge.icon = ui::ImageRef{QStringLiteral("qrc:/Halvenport/icons/%1.svg").arg(icon), 24, 24};
    return badge;
}

// Walks the text line by line and gathers plain lines until a blank or marked line ends the
// paragraph. "# Sobre", "Um", "Dois", an empty line and "- A" give a heading "Sobre", one
// paragraph holding "Um" and "Dois" on two lines, and a list item "A".
QList<DescriptionBlock> description_blocks(const QString& source) {
    QList<DescriptionBlock> blocks;
    QStringList paragraph;
    // Does nothing when no lines are waiting, so several blank lines in a row make no empty
    // blocks.
    const auto end_paragraph = [&] {
        if (paragraph.isEmpty()) return;
        blocks.append(DescriptionBlock{DescriptionBlock::kParagraph, paragraph.join(u'\n')});
        paragraph.clear();
    };
    QString normalised = source;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QString line : normalised.split(u'\n')) {
        // Bold marks and indentation go before the marker test; otherwise "**# Título**" or an
        // indented "- item" would be taken for paragraph text.
        line = line.remove(QStringLiteral("**")).trimmed();
        const auto marked = block_marker(line);
        if (marked) {
            // The waiting paragraph has to be closed first, or it would land after the heading or
            // list item that follows it.
            end_paragraph();
            blocks.append(DescriptionBlock{marked->first, line.mid(marked->second).trimmed()});
        } else if (line.isEmpty()) {
            end_paragraph();
        } else {
            paragraph << line;
        }
    }
    // Text that ends without a blank line still has its last paragraph waiting here.
    end_paragraph();
    return blocks;
}

// Gives every filled line the same bullet: "- 8 GB" and "8 GB" both become "• 8 GB". Blank lines
// are dropped.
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
        // The second trim removes the space that stood between the old bullet and the text. A line
        // made only of marks is empty by now and is left out.
        trimmed = trimmed.mid(marks).trimmed();
        if (!trimmed.isEmpty()) lines << QStringLiteral("• ") + trimmed;
    }
    return lines.join(u'\n');
}

// Fills a fresh row; the wishlist mark and review line are not set here and have to be added by
// the caller. `owned_game_ids` is only read during the call.
StoreGameItem build_store_game_detail(const api::StoreGame& game, std::span<const std::string> owned_game_ids) {
    const api::StorePage& page = game.page;
    StoreGameItem item;

    item.price_cents = game.price_cents;
    item.price_text = game.price_cents == 0 ? QStringLiteral("GRÁTIS") : ui::money_text(game.price_cents);
    // A discount shows only when the price is really below the original. Price 1999, original 3999
    // and 50 percent fill both fields; with equal prices the percentage is ignored.
    if (game.discount_percent > 0 && game.price_cents < game.original_price_cents) {
        item.discount_percent = game.discount_percent;
        item.original_price_text = ui::money_text(game.original_price_cents);
    }

    item.owned = std::ranges::find(owned_game_ids, game.id) != owned_game_ids.end();
    item.coming_soon = game.visibility == "coming_soon";
    item.featured = game.is_featured;
    item.supports_windows = game.supports_windows;
    item.supports_linux = game.supports_linux;

    item.id = ui::qtext(game.id);
    item.title = ui::qtext(game.title);
    item.tagline = ui::qtext(game.tagline);
    item.description = ui::qtext(game.description);
    item.banner_url = ui::qtext(game.banner_url);
    item.thumbnail_url = ui::qtext(game.thumbnail_url);
    item.tags = ui::qtext(game.tags);
    item.release_date = ui::qtext(game.release_date);
    item.cover_url = ui::qtext(page.library_cover_url);
    item.hero_url = ui::qtext(page.library_hero_url);
    item.icon_url = ui::qtext(page.icon_url);
    item.logo_url = ui::qtext(page.logo_url);
    item.trailer_youtube_id = ui::qtext(page.trailer_youtube_id);

    // Points into the record when the organisation name is present and is null otherwise, which
    // first_non_empty skips.
    const std::string* organisation = game.org_name ? &*game.org_name : nullptr;
    // The page's developer wins, then the game's author, then the organisation.
    item.developer = first_non_empty({&page.developer, &game.author, organisation});
    // Mirrors the developer, so the record's own author shows only when the page names no
    // developer.
    item.author = item.developer;
    // The author is no fallback here; without a publisher or organisation the field stays empty.
    item.publisher = first_non_empty({&page.publisher, organisation});

    for (const auto& key : page.genres) item.genres << genre_name(ui::qtext(key));
    if (!page.genres.empty()) {
        item.genres_text = item.genres.join(QStringLiteral(" · "));
    } else {
        // Without genres the comma-separated tags fill the line, trimmed but not translated: "rpg,
        // , indie" gives "rpg · indie". The genre list itself stays empty.
        QStringList pieces;
        for (const QString& piece : item.tags.split(u','))
            if (const QString trimmed = piece.trimmed(); !trimmed.isEmpty()) pieces << trimmed;
        item.genres_text = pieces.join(QStringLiteral(" · "));
    }

    item.age_rating = ui::qtext(page.age_rating.rating);
    // Reads the rating assigned just above, so it has to follow it.
    item.age_rating_color = age_rating_color(item.age_rating);
    QStringList descriptors;
    for (const auto& key : page.age_rating.descriptors) descriptors << age_descriptor_name(ui::qtext(key));
    item.age_descriptors = descriptors.join(QStringLiteral(", "));

    for (const auto& key : page.features) item.features.append(feature_badge(ui::qtext(key)));
    // Achievements and cloud saves are flags of the game record, not keys of its page, and their
    // badges come after the page's own.
    if (game.has_achievements) item.features.append(feature_badge(QStringLiteral("achievements")));
    if (game.has_cloud_saves) item.features.append(feature_badge(QStringLiteral("cloud_saves")));

    for (const auto& language : page.languages) {
        LanguageRow row;
        row.name = language_name(ui::qtext(language.code));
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
    // The older-style free text is kept beside the structured rows above; neither replaces the
    // other here.
    item.requirements_min = requirement_lines(ui::qtext(game.requirements_min));
    item.requirements_recommended = requirement_lines(ui::qtext(game.requirements_recommended));

    QString* const screenshots[] = {&item.screenshot_1, &item.screenshot_2, &item.screenshot_3, &item.screenshot_4};
    // Bounded by both sizes: with two addresses the last two fields stay empty, and a fifth
    // address is ignored.
    for (std::size_t i = 0; i < std::size(screenshots) && i < game.screenshots.size(); ++i)
        *screenshots[i] = ui::qtext(game.screenshots[i]);
    const auto filled = std::ranges::count_if(game.screenshots, [](const std::string& s) { return !s.empty(); });
    // Empty addresses do not count, and the cap matches the four fields: six filled addresses give
    // 4.
    item.screenshot_count = static_cast<int>(std::min<std::ptrdiff_t>(filled, 4));

    // Built from the description set above, so it must come after that assignment.
    item.description_blocks = description_blocks(item.description);
    return item;
}

}  // namespace halvenport::store
