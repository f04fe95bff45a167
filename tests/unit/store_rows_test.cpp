/*
 * Checks how a store record becomes the row the store page shows, using values built in place,
 * without a backend or an event loop. The first tests take the text helpers and lookup tables
 * alone; the later ones go through build_store_game_detail, whose rows show the same splitting,
 * bullets and labels. Most of those start from a fresh sample_game and change just the fields they
 * are about. The builder's second argument is the list of owned game ids, empty where ownership
 * does not matter.
 */
#include "store/store_rows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace api = halvenport::api;
using namespace halvenport::store;

TEST(DescriptionBlocks, HeadingsParagraphsAndListItems) {
    // A single line break stays inside the paragraph and CRLF becomes a plain break, while a blank
    // line ends it. The heading and both items need no blank line between them, so the six text
    // lines here give four blocks. The bold marks are dropped.
    const auto blocks = description_blocks("Primeira linha\r\nsegunda linha\n\n## Título\n- item\n* **forte**");
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks[0], (DescriptionBlock{DescriptionBlock::kParagraph, "Primeira linha\nsegunda linha"}));
    EXPECT_EQ(blocks[1], (DescriptionBlock{DescriptionBlock::kHeading, "Título"}));
    EXPECT_EQ(blocks[2], (DescriptionBlock{DescriptionBlock::kListItem, "item"}));
    EXPECT_EQ(blocks[3], (DescriptionBlock{DescriptionBlock::kListItem, "forte"}));

    // Without blank lines the kind of line alone separates blocks: "fim" after the bullet starts a
    // new paragraph instead of joining the item.
    const auto mixed = description_blocks("# A\ntexto\n• ponto\nfim");
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_EQ(mixed[1], (DescriptionBlock{DescriptionBlock::kParagraph, "texto"}));
    EXPECT_EQ(mixed[3], (DescriptionBlock{DescriptionBlock::kParagraph, "fim"}));
    EXPECT_TRUE(description_blocks("").isEmpty());
    // A line holding only spaces counts as blank and makes no block.
    EXPECT_TRUE(description_blocks("\n  \n").isEmpty());
}

TEST(RequirementLines, BulletsTrimmedNonEmptyLines) {
    // Each line is trimmed before the emptiness test, so the lone carriage return and the three
    // spaces vanish. The two lines left are joined with no trailing break.
    EXPECT_EQ(requirement_lines("  8 GB RAM \r\n\r\nGTX 1060\n   \n"), "• 8 GB RAM\n• GTX 1060");
    EXPECT_EQ(requirement_lines(""), "");
}

TEST(StoreTables, UnknownKeysComeBackUnchanged) {
    EXPECT_EQ(genre_name("puzzle"), "Quebra-cabeça");
    // An unknown key is its own label, so a genre missing from the table still shows as text.
    EXPECT_EQ(genre_name("metroidvania"), "metroidvania");
    EXPECT_EQ(age_descriptor_name("sexo"), "Conteúdo sexual");
    EXPECT_EQ(age_descriptor_name("x"), "x");
    EXPECT_EQ(language_name("pt-BR"), "Português (Brasil)");
    // Keys match whole: "pt" does not fall back to the "pt-BR" entry.
    EXPECT_EQ(language_name("pt"), "pt");
    EXPECT_EQ(age_rating_color("14"), QColor("#e67824"));
    EXPECT_EQ(age_rating_color("L"), QColor("#0c9447"));
    // A rating outside the table gets the neutral grey.
    EXPECT_EQ(age_rating_color("A12"), QColor("#444444"));
    EXPECT_EQ(feature_badge("coop_local").label, "Cooperativo local");
    EXPECT_EQ(feature_badge("coop_local").icon.url, "qrc:/Halvenport/icons/feature-users.svg");
    // An unknown feature still gets a full badge: its key as the label and the check mark as the
    // icon.
    EXPECT_EQ(feature_badge("vr").label, "vr");
    EXPECT_EQ(feature_badge("vr").icon.url, "qrc:/Halvenport/icons/check.svg");
}

// The 50 percent is the record's own figure, not computed from the prices. The tags hold blank
// entries on purpose, and the page block keeps its defaults, so fallbacks apply until a test fills
// it.
api::StoreGame sample_game() {
    api::StoreGame game;
    game.id = "nebula";
    game.title = "Nebula Drift";
    game.price_cents = 1990;
    game.original_price_cents = 3990;
    game.discount_percent = 50;
    game.tags = "ação, , corrida ,";
    game.visibility = "public";
    game.author = "Autor";
    game.org_name = "Orvek Studios";
    return game;
}

// The store row builder's edge cases, one table: each case changes the sample game and checks the row.
TEST(BuildStoreGameDetail, EdgeCaseTable) {
    // A case is a change to the record and a check of the row. An ASSERT inside a check returns
    // from that lambda alone, so the remaining cases still run.
    struct Case {
        const char* name;
        std::function<void(api::StoreGame&)> change;
        std::function<void(const StoreGameItem&)> check;
    };
    const Case cases[] = {
        {"free game with a discount",
         [](api::StoreGame& g) {
             g.price_cents = 0;
             g.original_price_cents = 3990;
             g.discount_percent = 50;
         },
         [](const StoreGameItem& row) {
             // A price of 0 gives the word instead of "R$ 0,00". As 0 is below 3990, the discount
             // and the old price still show.
             EXPECT_EQ(row.price_text, "GRÁTIS");
             EXPECT_EQ(row.discount_percent, 50);
             EXPECT_EQ(row.original_price_text, "R$ 39,90");
         }},
        {"discount without a lower price",
         [](api::StoreGame& g) {
             g.price_cents = 3990;
             g.original_price_cents = 3990;
             g.discount_percent = 10;
         },
         [](const StoreGameItem& row) {
             // The record claims 10 percent, but the price equals the original, so both the
             // discount and the struck price are dropped.
             EXPECT_EQ(row.discount_percent, 0);
             EXPECT_EQ(row.original_price_text, "");
         }},
        {"description blocks",
         [](api::StoreGame& g) { g.description = "linha um\nlinha dois\n\n## Título\n- **forte**\n* último"; },
         [](const StoreGameItem& row) {
             ASSERT_EQ(row.description_blocks.size(), 4);
             EXPECT_EQ(row.description_blocks[0],
                       (DescriptionBlock{DescriptionBlock::kParagraph, "linha um\nlinha dois"}));
             EXPECT_EQ(row.description_blocks[1].text, "Título");
             EXPECT_EQ(row.description_blocks[2].text, "forte");
             EXPECT_EQ(row.description_blocks[3].text, "último");
         }},
        {"requirement lines drop their own bullets",
         [](api::StoreGame& g) {
             // Every leading mark and space is removed before one bullet is put in front.
             g.requirements_min = "- 8 GB RAM\n\n  * GTX 1060  ";
             // A run of mixed marks such as "-*-" goes as a whole. The last two lines have nothing
             // left after that and give no row, so five lines become three.
             g.requirements_recommended = "- a\n•• b\n-*- c\n- \n*";
         },
         [](const StoreGameItem& row) {
             EXPECT_EQ(row.requirements_min, "• 8 GB RAM\n• GTX 1060");
             EXPECT_EQ(row.requirements_recommended, "• a\n• b\n• c");
         }},
        {"links keep only exact https",
         [](api::StoreGame& g) {
             g.page.links.website = "https://";
             g.page.links.discord = "HTTPS://discord.example";
             g.page.links.x = "ftp://x.example";
         },
         [](const StoreGameItem& row) {
             ASSERT_EQ(row.links.size(), 1);
             EXPECT_EQ(row.links[0].url, "https://");
         }},
        {"tags stand in for genres", [](api::StoreGame& g) { g.tags = "Ação, ,Corrida,,"; },
         [](const StoreGameItem& row) { EXPECT_EQ(row.genres_text, "Ação · Corrida"); }},
        {"six screenshots, the first empty",
         [](api::StoreGame& g) {
             g.screenshots = {"", "https://s/2", "https://s/3", "https://s/4", "https://s/5", "https://s/6"};
         },
         [](const StoreGameItem& row) {
             // Slots keep their positions, so the empty first entry leaves slot 1 empty and the
             // second stays in slot 2. The count takes all non-empty entries, five here, and is
             // capped at four.
             EXPECT_EQ(row.screenshot_1, "");
             EXPECT_EQ(row.screenshot_2, "https://s/2");
             EXPECT_EQ(row.screenshot_count, 4);
         }},
        {"blank requirement fields give no rows",
         [](api::StoreGame& g) { g.page.requirements.windows.minimum = {" ", "", "\t", "", " ", "", ""}; },
         [](const StoreGameItem& row) { EXPECT_TRUE(row.windows_min_requirements.isEmpty()); }},
        {"money texts",
         [](api::StoreGame& g) {
             g.price_cents = 123456;
             g.discount_percent = 0;
         },
         [](const StoreGameItem& row) { EXPECT_EQ(row.price_text, "R$ 1234,56"); }},
        {"five cents",
         [](api::StoreGame& g) {
             g.price_cents = 5;
             g.discount_percent = 0;
         },
         [](const StoreGameItem& row) { EXPECT_EQ(row.price_text, "R$ 0,05"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case keeps one case's changes out of the next.
        api::StoreGame game = sample_game();
        c.change(game);
        c.check(build_store_game_detail(game, {}));
    }
}

TEST(BuildStoreGameDetail, PricesAndDiscount) {
    auto game = sample_game();
    auto item = build_store_game_detail(game, {});
    EXPECT_EQ(item.price_text, "R$ 19,90");
    EXPECT_EQ(item.price_cents, 1990);
    EXPECT_EQ(item.discount_percent, 50);
    EXPECT_EQ(item.original_price_text, "R$ 39,90");

    // The record still says 50 percent; equal prices alone turn the discount off.
    game.price_cents = game.original_price_cents;
    item = build_store_game_detail(game, {});
    EXPECT_EQ(item.discount_percent, 0);
    EXPECT_EQ(item.original_price_text, "");

    game.price_cents = 0;
    EXPECT_EQ(build_store_game_detail(game, {}).price_text, "GRÁTIS");
}

TEST(BuildStoreGameDetail, FlagsOwnershipAndLoadersFieldsStayEmpty) {
    auto game = sample_game();
    game.visibility = "coming_soon";
    game.is_featured = true;
    game.supports_linux = true;
    // The game stands second, so a match at the front of the list is not enough.
    const std::vector<std::string> owned{"other", "nebula"};
    const auto item = build_store_game_detail(game, owned);
    EXPECT_TRUE(item.owned);
    EXPECT_TRUE(item.coming_soon);
    EXPECT_TRUE(item.featured);
    EXPECT_TRUE(item.supports_linux);
    // Not set by this test or by sample_game: a record that says nothing about Windows counts as
    // supporting it.
    EXPECT_TRUE(item.supports_windows);
    // The wishlist, reviews and pictures are loaded separately, so the builder leaves their fields
    // at the defaults.
    EXPECT_FALSE(item.wishlisted);
    EXPECT_EQ(item.review_summary, "");
    EXPECT_TRUE(item.banner_image.is_empty());
    EXPECT_FALSE(build_store_game_detail(game, {}).owned);
}

TEST(BuildStoreGameDetail, DeveloperAndPublisherFallBack) {
    auto game = sample_game();
    game.page.developer = "Estúdio";
    game.page.publisher = "Editora";
    auto item = build_store_game_detail(game, {});
    EXPECT_EQ(item.developer, "Estúdio");
    // The row's author repeats the resolved developer, not the record's own author, which is
    // "Autor" here.
    EXPECT_EQ(item.author, "Estúdio");
    EXPECT_EQ(item.publisher, "Editora");

    // With the page's names gone, the developer falls back to the author and then to the
    // organisation, while the publisher goes to the organisation.
    game.page.developer.clear();
    game.page.publisher.clear();
    item = build_store_game_detail(game, {});
    EXPECT_EQ(item.developer, "Autor");
    EXPECT_EQ(item.publisher, "Orvek Studios");

    game.author.clear();
    EXPECT_EQ(build_store_game_detail(game, {}).developer, "Orvek Studios");
    // The organisation is optional; without it the last fallback is empty text.
    game.org_name.reset();
    EXPECT_EQ(build_store_game_detail(game, {}).developer, "");
    EXPECT_EQ(build_store_game_detail(game, {}).publisher, "");
}

TEST(BuildStoreGameDetail, GenresOrTagsAndRating) {
    auto game = sample_game();
    auto item = build_store_game_detail(game, {});
    // Tags fill only the text, never the genre list. "ação, , corrida ," is split at the commas,
    // trimmed and rid of blanks, leaving two names.
    EXPECT_TRUE(item.genres.isEmpty());
    EXPECT_EQ(item.genres_text, "ação · corrida");

    // Once the page has genres the tags are no longer used. The last key is not in the table and
    // comes through unchanged.
    game.page.genres = {"rpg", "mundo_aberto", "sci-fi"};
    game.page.age_rating.rating = "16";
    game.page.age_rating.descriptors = {"violencia", "medo"};
    item = build_store_game_detail(game, {});
    EXPECT_EQ(item.genres, (QStringList{"RPG", "Mundo aberto", "sci-fi"}));
    EXPECT_EQ(item.genres_text, "RPG · Mundo aberto · sci-fi");
    EXPECT_EQ(item.age_rating, "16");
    EXPECT_EQ(item.age_rating_color, QColor("#db2827"));
    // Descriptors are joined with commas, unlike the genres' middle dots.
    EXPECT_EQ(item.age_descriptors, "Violência, Medo");
}

TEST(BuildStoreGameDetail, FeaturesLanguagesLinksAndRequirements) {
    auto game = sample_game();
    // The achievement and cloud save flags add their badges after the page's own features, whose
    // order is kept.
    game.page.features = {"single_player", "pvp_online"};
    game.has_achievements = true;
    game.has_cloud_saves = true;
    // The second code is not in the language table, so the code itself becomes the name.
    game.page.languages = {{"pt-BR", true, true, false}, {"eo", false, false, true}};
    game.page.links.website = "https://orvek.example";
    // Neither http nor ftp passes the link check, so only the website and the last link remain, in
    // that order.
    game.page.links.discord = "http://discord.example";
    game.page.links.x = "ftp://files.example";
    game.page.links.youtube = "https://yt.example/c";
    // Only fields with text after trimming become rows: the system name loses its spaces, the
    // blank notes give none, and two rows are left.
    game.page.requirements.linux.minimum.os = "  Debian 12 ";
    game.page.requirements.linux.minimum.ram = "8 GB";
    game.page.requirements.linux.minimum.notes = "   ";
    game.requirements_min = "CPU 4 núcleos\r\n8 GB";
    const auto item = build_store_game_detail(game, {});

    QStringList features;
    for (const auto& badge : item.features) features << badge.label;
    EXPECT_EQ(features, (QStringList{"Um jogador", "JxJ online", "Conquistas Orvek", "Saves na nuvem"}));
    ASSERT_EQ(item.languages.size(), 2);
    EXPECT_EQ(item.languages[0], (LanguageRow{true, true, "Português (Brasil)", false}));
    EXPECT_EQ(item.languages[1].name, "eo");
    ASSERT_EQ(item.links.size(), 2);
    EXPECT_EQ(item.links[0], (LinkRow{"Site oficial", "https://orvek.example"}));
    EXPECT_EQ(item.links[1].label, "YouTube");
    ASSERT_EQ(item.linux_min_requirements.size(), 2);
    EXPECT_EQ(item.linux_min_requirements[0], (RequirementRow{"Sistema operacional", "Debian 12"}));
    EXPECT_EQ(item.linux_min_requirements[1], (RequirementRow{"Memória", "8 GB"}));
    // A requirement block that was not filled gives an empty list, not rows with empty values.
    EXPECT_TRUE(item.windows_rec_requirements.isEmpty());
    EXPECT_EQ(item.requirements_min, "• CPU 4 núcleos\n• 8 GB");
}

TEST(BuildStoreGameDetail, ScreenshotsFirstFourAndCountOfNonEmpty) {
    auto game = sample_game();
    game.screenshots = {"a", "b", "c", "d", "e", "f", "g"};
    auto item = build_store_game_detail(game, {});
    // Seven are given, but the row has four slots, and the count does not go past them.
    EXPECT_EQ(item.screenshot_count, 4);
    EXPECT_EQ(item.screenshot_4, "d");

    game.screenshots = {"", "b"};
    item = build_store_game_detail(game, {});
    // The count is not the index of the last filled slot: one picture sits in slot 2, so a reader
    // must check each slot for empty text.
    EXPECT_EQ(item.screenshot_count, 1);
    EXPECT_EQ(item.screenshot_1, "");
    EXPECT_EQ(item.screenshot_2, "b");
    EXPECT_EQ(item.screenshot_3, "");
}

TEST(BuildStoreGameDetail, ExposesNestedListsToQmlAsGadgetLists) {
    auto game = sample_game();
    game.description = "## Sobre\ntexto";
    const auto item = build_store_game_detail(game, {});
    const QVariantList blocks = item.description_blocks_variant_list();
    ASSERT_EQ(blocks.size(), 2);
    // value<T>() returns a default-constructed object when the variant holds another type, so
    // comparing the text also proves that the wrapped type is right.
    EXPECT_EQ(blocks[0].value<DescriptionBlock>().text, "Sobre");
    EXPECT_EQ(blocks[1].value<DescriptionBlock>().kind, DescriptionBlock::kParagraph);
}

}  // namespace
