// A game's store page off-screen in the main window: which blocks exist for which row, the column
// widths, the texts and colours the row chooses, and what the tiles, tabs, toggle and buy box raise.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "launcher/frame/main_window_state.hpp"
#include "library/library_state.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::store;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// The arguments are read as UTF-8 because labels such as "Memória" carry accents. Only the label
// and value are filled in; the rest of the row keeps its defaults.
RequirementRow requirement(const char* label, const char* value) {
    RequirementRow row;
    row.label = QString::fromUtf8(label);
    row.value = QString::fromUtf8(value);
    return row;
}

// A released game on both platforms with every block of the page.
StoreGameItem full_game(const char* id = "emberfold") {
    StoreGameItem row;
    row.id = QString::fromUtf8(id);
    row.title = QStringLiteral("Emberfold");
    row.tagline = QStringLiteral("Sobreviva, construa e explore juntos.");
    // The number, not the text below it, is what the price tests vary. They change price_cents
    // alone and expect the buy line and button label to follow.
    row.price_cents = 4990;
    row.price_text = QStringLiteral("R$ 49,90");
    row.supports_windows = true;
    row.supports_linux = true;
    row.trailer_youtube_id = QStringLiteral("abc");
    // Gives StoreGameScreenshotTile0 to StoreGameScreenshotTile3; the tile names count from zero.
    row.screenshot_count = 4;
    row.release_date = QStringLiteral("12 de março de 2025");
    row.developer = QStringLiteral("Orvek Studios");
    row.publisher = QStringLiteral("Orvek Publishing");
    row.genres_text = QStringLiteral("Sobrevivência · Sandbox");
    row.tags = QStringLiteral("Sobrevivência, Cooperativo");
    // One block of each kind, so a test that counts StoreGameDescription items expects 3.
    row.description_blocks = {{DescriptionBlock::kHeading, QStringLiteral("Destaques")},
                              {DescriptionBlock::kParagraph, QStringLiteral("Um mundo procedural.")},
                              {DescriptionBlock::kListItem, QStringLiteral("Biomas")}};
    // The line counts in the requirements test come from these lists: two minimum and one
    // recommended make 3 lines for Windows, and the single Linux entry makes 1.
    row.windows_min_requirements = {requirement("Sistema operacional", "Windows 10"), requirement("Memória", "8 GB")};
    row.windows_rec_requirements = {requirement("Memória", "16 GB")};
    row.linux_min_requirements = {requirement("Sistema operacional", "Ubuntu 22.04")};
    row.features = {{ImageRef{QStringLiteral("qrc:/Halvenport/icons/user.svg"), 24, 24}, QStringLiteral("Um jogador")}};
    LanguageRow language;
    language.name = QStringLiteral("Português (Brasil)");
    language.subtitles = true;
    row.languages = {language};
    row.age_rating = QStringLiteral("12");
    row.age_rating_color = QColor(0xf8, 0xc4, 0x11);
    row.age_descriptors = QStringLiteral("Violência");
    row.links = {{QStringLiteral("Discord"), QStringLiteral("https://discord.gg/x")}};
    return row;
}

// Loads the real MainWindow.qml over a state the test can change. Tests call open() once, swap
// data with show() and look items up by objectName. The handlers only write to raised and change
// no state, so anything that changes after a click was done by the page itself or by the test.
class StoreGamePage : public ::testing::Test {
protected:
    // Has to run before item(), text() or count_named(), because they all walk from window, which
    // is null until the load here. The row is put into the state before the window loads, so the
    // page is first built with its data in place.
    void open(const StoreGameItem& row, QSize size = {1280, 1600}) {
        state.set_current_page(0);
        auto& store = state.store();
        store.set_store_game_id(row.id);
        store.set_store_game_detail(row);
        // View 1 of the store is the game page and view 0 is its front, so both this and main
        // window page 0 must be set for storeGamePage to exist.
        store.set_store_view(1);
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, size);
        ASSERT_NE(window, nullptr);
        // Logs the view as it stands when the signal arrives, not just the fact that it arrived.
        // That lets a test tell whether the view was changed before or after the signal was
        // raised.
        store.on_reset_store_view().set_handler(
            [this] { raised << QStringLiteral("reset_store_view %1").arg(state.store().store_view()); });
        store.checkout().on_open_store_game().set_handler(
            [this](QString id) { raised << QStringLiteral("checkout ") + id; });
        store.on_toggle_wishlist_entry().set_handler(
            [this](QString id) { raised << QStringLiteral("wishlist ") + id; });
        state.library().on_select_game().set_handler([this](QString id) { raised << QStringLiteral("select ") + id; });
        // Shares one list with the select handler above, so the order of "select" and "page"
        // entries is the order in which they were raised.
        state.on_refresh_all().set_handler([this](int page) { raised << QStringLiteral("page %1").arg(page); });
        state.on_open_link().set_handler([this](QString link) { raised << QStringLiteral("link ") + link; });
        harness.settle();
        ASSERT_NE(item("storeGamePage"), nullptr);
    }
    // Replaces only the detail row. The store's game id and the owned flag keep their last values,
    // so a test that opens another game or changes ownership must set those itself.
    void show(const StoreGameItem& row) {
        state.store().set_store_game_detail(row);
        harness.settle();
    }
    // Gives null when no item has the name; the tests for absent blocks rely on that. A test that
    // dereferences the result therefore needs the block to be there.
    QQuickItem* item(const QString& name) { return find(window->contentItem(), name); }
    QQuickItem* item(const char* name) { return item(QString::fromUtf8(name)); }
    QString text(const char* name) {
        QQuickItem* found = item(name);
        // The marker keeps a missing item apart from one whose text is empty, and a missing item
        // then fails the comparison with a readable value instead of a null dereference.
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // Counts visible items only. Qt reports an item as not visible when one of its parents is
    // hidden, so a block inside a hidden section is left out as well.
    int count_named(const QString& name) {
        int n = 0;
        // A std::function rather than a plain lambda, because the walk has to call itself by name
        // for the children.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == name && at->isVisible()) ++n;
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(window->contentItem());
        return n;
    }

    // Declared before harness so that it is destroyed after it: the window is loaded with a
    // pointer to this state, and members are torn down in reverse order.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    // Grows through the whole test. Tests that click more than once clear it before each click, or
    // earlier entries would be part of the comparison.
    QStringList raised;
};

TEST_F(StoreGamePage, BlocksExistWhileTheirDataDoes) {
    open(full_game());
    for (const char* name :
         {"StoreGameTrailerLink", "StoreGameTrailer", "StoreGameReleaseRow", "StoreGameDeveloperRow",
          "StoreGamePublisherRow", "StoreGamePartC", "StoreGamePartD", "StoreGamePartE", "StoreGameBuyBox",
          "StoreGameRequirements", "StoreGameFeatures", "StoreGameLanguages", "StoreGameAgeRating", "StoreGameLinks"})
        EXPECT_NE(item(name), nullptr) << name;
    EXPECT_EQ(count_named(QStringLiteral("StoreGameDescription")), 3);
    for (int i = 0; i < 4; ++i) EXPECT_NE(item(QStringLiteral("StoreGameScreenshotTile%1").arg(i)), nullptr) << i;

    // The empty row: only the page's own blocks.
    show(StoreGameItem{});
    for (const char* name :
         {"StoreGameTrailerLink", "StoreGameTrailer", "StoreGameScreenshotTile0", "StoreGameReleaseRow",
          "StoreGameDeveloperRow", "StoreGamePublisherRow", "StoreGamePartC", "StoreGamePartD", "StoreGameRequirements",
          "StoreGameFeatures", "StoreGameLanguages", "StoreGameAgeRating", "StoreGameLinks"})
        EXPECT_EQ(item(name), nullptr) << name;
    // A default row has coming_soon unset and so counts as released; the buy box depends on that
    // flag and not on a title or a price.
    EXPECT_NE(item("StoreGameBuyBox"), nullptr) << "released";
    EXPECT_NE(item("storeGamePlatformsBox"), nullptr);
    EXPECT_NE(item("storeGameReviews"), nullptr);
    EXPECT_EQ(count_named(QStringLiteral("StoreGameDescription")), 0);
}

TEST_F(StoreGamePage, SlotTable) {
    open(full_game());
    struct Case {
        const char* name;
        std::function<void(StoreGameItem&)> change;
        // An item that must still be there after the change. It guards against a case passing only
        // because the page failed to build and every lookup came back null.
        const char* present;
        const char* absent;
    };
    // Some edge values are settled here: a count of -1 gives no tiles, just like 0, while the
    // strip itself stays, and a developer made of spaces is not treated as empty and keeps its
    // row.
    const Case cases[] = {
        {"no trailer", [](StoreGameItem& g) { g.trailer_youtube_id.clear(); }, "StoreGameScreenshotTile0",
         "StoreGameTrailer"},
        {"no trailer: no overlay", [](StoreGameItem& g) { g.trailer_youtube_id.clear(); }, "storeGameViewer",
         "StoreGameTrailerLink"},
        {"count 0", [](StoreGameItem& g) { g.screenshot_count = 0; }, "StoreGameTrailer", "StoreGameScreenshotTile0"},
        {"count -1", [](StoreGameItem& g) { g.screenshot_count = -1; }, "storeGameMediaStrip",
         "StoreGameScreenshotTile0"},
        {"coming soon: no buy box", [](StoreGameItem& g) { g.coming_soon = true; }, "storeGameWishlistToggle",
         "StoreGameBuyBox"},
        {"coming soon: no platform marks", [](StoreGameItem& g) { g.coming_soon = true; }, "storeGamePlatformsBox",
         "StoreGamePartE"},
        {"developer of spaces", [](StoreGameItem& g) { g.developer = QStringLiteral("   "); }, "StoreGameDeveloperRow",
         "StoreGameTrailerLoaderNone"},
        {"one platform: no tabs", [](StoreGameItem& g) { g.linux_min_requirements.clear(); },
         "StoreGameRequirementGroups", "StoreGamePlatformTabs"},
        {"linux only: groups", [](StoreGameItem& g) { g.windows_min_requirements.clear(); },
         "StoreGameRequirementGroups", "StoreGameRequirementColumns"},
        {"free text: columns",
         [](StoreGameItem& g) {
             // Both structured minimum lists must be empty before the free text is used. The
             // recommended Windows list from full_game() is still filled here and does not bring
             // the groups back.
             g.windows_min_requirements.clear();
             g.linux_min_requirements.clear();
             g.requirements_min = QStringLiteral("• 4 GB");
         },
         "StoreGameRequirementColumns", "StoreGameRequirementGroups"},
        {"recommended only: no section",
         [](StoreGameItem& g) {
             // The section depends on minimum requirements. Recommended ones do not open it,
             // neither the free text set here nor the structured Windows list left over from
             // full_game().
             g.windows_min_requirements.clear();
             g.linux_min_requirements.clear();
             g.requirements_recommended = QStringLiteral("• 8 GB");
         },
         "storeGameAbout", "StoreGameRequirements"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh full row, so changes do not add up. As the page stays open
        // throughout, blocks dropped by one case must also come back for a later one.
        StoreGameItem row = full_game();
        c.change(row);
        show(row);
        EXPECT_NE(item(c.present), nullptr) << c.name;
        EXPECT_EQ(item(c.absent), nullptr) << c.name;
    }
    // Without the trailer the first screenshot starts at the strip's left edge; four tiles and the
    // trailer are five 112 px tiles 8 px apart.
    StoreGameItem row = full_game();
    row.trailer_youtube_id.clear();
    show(row);
    EXPECT_NEAR(window_rect(item("StoreGameScreenshotTile0")).x(), window_rect(item("storeGameMediaStrip")).x(), 0.5);
    show(full_game());
    // The trailer takes the first slot, so screenshot 3 is in the fifth. Its left edge is 4 × (112
    // + 8) = 480 px from the trailer's.
    EXPECT_NEAR(window_rect(item("StoreGameScreenshotTile3")).x() - window_rect(item("StoreGameTrailer")).x(), 4 * 120,
                0.5);
    EXPECT_DOUBLE_EQ(item("storeGameMediaStrip")->height(), 64);
    EXPECT_DOUBLE_EQ(item("storeGameBuyLine")->height(), 76);
}

TEST_F(StoreGamePage, ColumnWidthsFollowTheContentWidth) {
    struct Case {
        int window_width;
        double margin;
        double main;
        double side;
        double media_height;
        double capsule_height;
    };
    for (const Case& c :
         {Case{1048, 24, 624.26, 355.74, 351.15, 203.86}, Case{1920, 344, 772.04, 439.96, 434.27, 252.12}}) {
        // Each width gets its own state and window, with the state first so that it outlives the
        // harness. The fixture's open() is not called here, so its window stays null and item()
        // cannot be used; the local lookup below takes its place.
        MainWindowState local{halvenport::launcher::make_main_window_pages()};
        local.set_current_page(0);
        local.store().set_store_game_detail(full_game());
        local.store().set_store_view(1);
        QmlHarness h;
        QQuickWindow* w = h.load_window(QStringLiteral("MainWindow.qml"), &local, {c.window_width, 900});
        ASSERT_NE(w, nullptr);
        h.settle();
        auto at = [&](const char* name) { return find(w->contentItem(), QString::fromUtf8(name)); };
        // The expected values are rounded to two decimals and the tolerance covers just that: 1212
        // × 0.637 is 772.044, which is 0.004 from the 772.04 in the table.
        EXPECT_NEAR(at("storeGameMediaColumn")->width(), c.main, 0.005) << c.window_width;
        EXPECT_NEAR(at("storeGameInfoColumn")->width(), c.side, 0.005) << c.window_width;
        EXPECT_NEAR(at("storeGameMainColumn")->width(), c.main, 0.005) << c.window_width;
        EXPECT_NEAR(at("storeGameSideColumn")->width(), c.side, 0.005) << c.window_width;
        EXPECT_NEAR(at("storeGameViewer")->height(), c.media_height, 0.005) << c.window_width;
        EXPECT_NEAR(at("storeGameCapsule")->height(), c.capsule_height, 0.005) << c.window_width;
        EXPECT_NEAR(window_rect(at("storeGameTitle")).x(), c.margin, 0.5) << c.window_width;
        EXPECT_NEAR(window_rect(at("storeGameInfoColumn")).x() - window_rect(at("storeGameMediaColumn")).x(),
                    c.main + 20, 0.01);
    }
}

TEST_F(StoreGamePage, BreadcrumbShowsTheFrontBeforeResetting) {
    open(full_game());
    harness.click_item(item("storeGameBreadcrumbLink"));
    harness.settle();
    // The 0 is the view read inside the handler, so the page had already switched to the front
    // when it raised the signal. Raising it first would log "reset_store_view 1".
    EXPECT_EQ(raised, QStringList{QStringLiteral("reset_store_view 0")});
    EXPECT_EQ(item("storeGamePage"), nullptr);
}

TEST_F(StoreGamePage, ReviewsFactAndSectionTable) {
    open(full_game());
    struct Case {
        const char* summary;
        const char* fact;
        const char* text;
        const char* colour;
    };
    // Only an empty summary gets the placeholder texts and the grey colour. A single space counts
    // as a summary and is shown as it is, in blue.
    const Case cases[] = {
        {"", "Sem avaliações ainda",
         "Ainda não há avaliações. Quem tem o jogo e jogou pelo menos 15 minutos pode avaliar.", "#a3a3a3"},
        {" ", " ", " ", "#60a5fa"},
        {"Positivas (78% de 39 avaliações)", "Positivas (78% de 39 avaliações)", "Positivas (78% de 39 avaliações)",
         "#60a5fa"},
    };
    for (const Case& c : cases) {
        StoreGameItem row = full_game();
        row.review_summary = QString::fromUtf8(c.summary);
        show(row);
        EXPECT_EQ(item("storeGameReviewsFact")->property("value").toString(), QString::fromUtf8(c.fact)) << c.summary;
        EXPECT_EQ(text("storeGameReviewsText"), QString::fromUtf8(c.text)) << c.summary;
        EXPECT_EQ(colour_of(item("storeGameReviewsText")), QColor(QString::fromUtf8(c.colour))) << c.summary;
    }
    // Measured on the last case of the loop, whose row is still shown.
    EXPECT_DOUBLE_EQ(item("storeGameReviewsRow")->height(), 30) << "a one-line summary keeps the row at 30 px";
}

TEST_F(StoreGamePage, PurchaseLineTable) {
    open(full_game());
    struct Case {
        bool coming_soon;
        bool owned;
        int price;
        const char* title;
        const char* line;
        const char* availability;
    };
    // The cases fix the order of the checks: coming soon wins over owned, and owned wins over
    // price. Only a price of exactly 0 reads "Jogar"; -5 still reads "Comprar". An empty title
    // leaves the trailing space of the phrase in place.
    const Case cases[] = {
        {true, true, 4990, "X", "X ainda não foi lançado",
         "Adicione à lista de desejos para ser avisado quando lançar."},
        {false, true, 4990, "X", "X está na sua biblioteca", "Disponível para:"},
        {false, false, 4990, "X", "Comprar X", "Disponível para:"},
        {false, false, -5, "", "Comprar ", "Disponível para:"},
        {false, false, 0, "X", "Jogar X", "Disponível para:"},
        {false, false, 0, "", "Jogar ", "Disponível para:"},
    };
    for (const Case& c : cases) {
        StoreGameItem row;
        row.title = QString::fromUtf8(c.title);
        row.coming_soon = c.coming_soon;
        row.price_cents = c.price;
        // Ownership is kept in the store and not in the row, so it is set separately, before
        // show() settles the page with both values.
        state.store().set_store_game_owned(c.owned);
        show(row);
        EXPECT_EQ(text("storeGameBuyTitle"), QString::fromUtf8(c.line)) << c.line;
        EXPECT_EQ(text("storeGameAvailability"), QString::fromUtf8(c.availability)) << c.line;
        // An unreleased game has an amber border at 0x66 / 0xff, which is 102 / 255 or 40%
        // opacity; the others have the opaque grey.
        EXPECT_EQ(colour_of(item("storeGameBuyLine"), "border.color"),
                  c.coming_soon ? QColor::fromRgbF(0xf5 / 255.0, 0x9e / 255.0, 0x0b / 255.0, 0x66 / 255.0)
                                : QColor(QStringLiteral("#262626")))
            << c.line;
    }
}

TEST_F(StoreGamePage, PlatformsTextTable) {
    open(full_game());
    // The words and the icons are decided separately: with neither platform set the text still
    // reads "Linux" while no icon exists.
    const std::tuple<bool, bool, const char*, int> cases[] = {{true, true, "Windows · Linux", 2},
                                                              {true, false, "Windows", 1},
                                                              {false, true, "Linux", 1},
                                                              {false, false, "Linux", 0}};
    for (const auto& [windows, linux, words, icons] : cases) {
        StoreGameItem row = full_game();
        row.supports_windows = windows;
        row.supports_linux = linux;
        show(row);
        EXPECT_EQ(text("storeGamePlatformsText"), QString::fromUtf8(words)) << words;
        QQuickItem* box = item("storeGamePlatformsBox");
        // Each comparison gives 0 or 1, so the sum is the number of icons. The search starts at
        // the box so that icons of the same name elsewhere on the page are not counted.
        EXPECT_EQ((find(box, QStringLiteral("PlatformIconsWindows")) != nullptr) +
                      (find(box, QStringLiteral("PlatformIconsLinux")) != nullptr),
                  icons)
            << words;
    }
}

TEST_F(StoreGamePage, BuyBoxLabelsAndClicks) {
    open(full_game());
    struct Case {
        bool owned;
        int price;
        const char* label;
        QStringList raised;
    };
    // Owning the game decides before the price does: an owned game selects itself in the library
    // and then asks for page 1, in that order. Every other case goes through checkout, including a
    // free game, where only the label differs.
    const Case cases[] = {
        {true, 4990, "JOGAR", {QStringLiteral("select emberfold"), QStringLiteral("page 1")}},
        {false, 4990, "COMPRAR", {QStringLiteral("checkout emberfold")}},
        {false, -1, "COMPRAR", {QStringLiteral("checkout emberfold")}},
        {false, 0, "ADICIONAR À BIBLIOTECA", {QStringLiteral("checkout emberfold")}},
    };
    for (const Case& c : cases) {
        StoreGameItem row = full_game();
        row.price_cents = c.price;
        state.store().set_store_game_owned(c.owned);
        show(row);
        EXPECT_EQ(text("StoreGameBuyButtonLabel"), QString::fromUtf8(c.label));
        raised.clear();
        harness.click_item(item("StoreGameBuyButton"));
        EXPECT_EQ(raised, c.raised) << c.label;
    }
    // Owned while the page is open: the label and the next click take the play path.
    state.store().set_store_game_owned(false);
    harness.settle();
    // No new row is shown here, so the label has to follow the owned flag by itself. The row left
    // by the loop has price 0, so the text goes from "ADICIONAR À BIBLIOTECA" to "JOGAR".
    state.store().set_store_game_owned(true);
    harness.settle();
    EXPECT_EQ(text("StoreGameBuyButtonLabel"), "JOGAR");
    raised.clear();
    harness.click_item(item("StoreGameBuyButton"));
    EXPECT_EQ(raised, (QStringList{QStringLiteral("select emberfold"), QStringLiteral("page 1")}));
}

TEST_F(StoreGamePage, TilesChooseTheMedium) {
    open(full_game());
    EXPECT_EQ(colour_of(item("StoreGameTrailerFrame"), "border.color"), QColor(QStringLiteral("#3b82f6")));
    harness.click_item(item("StoreGameScreenshotTile2"));
    harness.settle();
    // With a trailer present, index 0 is the trailer and screenshot n has index n + 1, so tile 2
    // gives 3.
    EXPECT_EQ(state.store().store_page_index(), 3);
    EXPECT_DOUBLE_EQ(item("StoreGameScreenshotTile2")->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(item("StoreGameScreenshotTile0")->opacity(), 0.75);
    EXPECT_EQ(item("StoreGameTrailerLink"), nullptr) << "a screenshot drops the trailer overlay";
    // The frame item stays when another tile is chosen; its border only turns fully transparent,
    // so the test looks at alpha and not at a missing item.
    EXPECT_EQ(colour_of(item("StoreGameTrailerFrame"), "border.color").alpha(), 0);
    harness.click_item(item("StoreGameTrailer"));
    harness.settle();
    EXPECT_EQ(state.store().store_page_index(), 0);
    EXPECT_NE(item("StoreGameTrailerLink"), nullptr);
}

TEST_F(StoreGamePage, ReleaseSuffixOnlyWhenComingSoon) {
    open(full_game());
    for (bool soon : {false, true}) {
        StoreGameItem row = full_game();
        row.coming_soon = soon;
        show(row);
        // The suffix is added to the date text by the page; the row's release_date is the same in
        // both rounds.
        EXPECT_EQ(item("StoreGameReleaseRow")->property("value").toString(),
                  soon ? QStringLiteral("12 de março de 2025 (em breve)") : QStringLiteral("12 de março de 2025"));
    }
}

TEST_F(StoreGamePage, DescriptionStyleByKind) {
    StoreGameItem row = full_game();
    row.description_blocks = {{DescriptionBlock::kHeading, QStringLiteral("H")},
                              {DescriptionBlock::kParagraph, QStringLiteral("<b>x</b>")},
                              {DescriptionBlock::kListItem, QStringLiteral("L")}};
    open(row);
    struct Expect {
        int size;
        int weight;
        const char* colour;
        double top;
        bool bullet;
    };
    // Listed in the order of the blocks in the row: heading, paragraph, list item. The 10 is the
    // space above the heading text inside its own block, as y is relative to the parent.
    const Expect expected[] = {
        {11, 900, "#a3a3a3", 10, false}, {13, 400, "#d9d9d9", 0, false}, {13, 400, "#d9d9d9", 0, true}};
    QList<QQuickItem*> blocks;
    // Collects the items themselves, which count_named() does not give, and includes hidden ones.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (at->objectName() == QStringLiteral("StoreGameDescription")) blocks << at;
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(window->contentItem());
    ASSERT_EQ(blocks.size(), 3);
    // The order of childItems() need not be the order on screen, so the blocks are sorted from top
    // to bottom before they are matched with the table by index.
    std::sort(blocks.begin(), blocks.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    for (int i = 0; i < 3; ++i) {
        QQuickItem* body = find(blocks[i], QStringLiteral("StoreGameDescriptionText"));
        const QFont font = body->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), expected[i].size) << i;
        EXPECT_EQ(font.weight(), expected[i].weight) << i;
        EXPECT_EQ(colour_of(body), QColor(QString::fromUtf8(expected[i].colour))) << i;
        EXPECT_DOUBLE_EQ(body->y(), expected[i].top) << i;
        // All three blocks contain the bullet item and only its visibility differs, so the lookup
        // is not null for the heading or the paragraph.
        EXPECT_EQ(find(blocks[i], QStringLiteral("StoreGameDescriptionBullet"))->isVisible(), expected[i].bullet) << i;
    }
    QQuickItem* literal = find(blocks[1], QStringLiteral("StoreGameDescriptionText"));
    // 0 is Qt's PlainText. The text property returns the source string in any format, so the check
    // below could not show by itself that the tags are left uninterpreted.
    EXPECT_EQ(literal->property("textFormat").toInt(), 0) << "plain text: the tags show as typed";
    EXPECT_EQ(literal->property("text").toString(), "<b>x</b>");
}

TEST_F(StoreGamePage, RequirementsPlatformDefaultTabAndReset) {
    open(full_game("a"));
    // The same context object is read before and after the game changes, so the later checks show
    // that its property was reset and not that a new object started with a default.
    const QObject* view = item("storePage")->property("context").value<QObject*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("requirements_platform").toString(), "windows");
    EXPECT_EQ(colour_of(item("StoreGamePlatformTab_windows")), QColor(QStringLiteral("#2563eb")));
    EXPECT_EQ(colour_of(item("StoreGamePlatformTab_linux")), QColor(QStringLiteral("#2b2b2b")));
    EXPECT_EQ(count_named(QStringLiteral("StoreGameRequirementLine")), 3) << "two minimum, one recommended";
    harness.click_item(item("StoreGamePlatformTab_linux"));
    harness.settle();
    EXPECT_EQ(view->property("requirements_platform").toString(), "linux");
    EXPECT_EQ(colour_of(item("StoreGamePlatformTab_linux")), QColor(QStringLiteral("#2563eb")));
    EXPECT_EQ(count_named(QStringLiteral("StoreGameRequirementLine")), 1) << "the Linux lists";

    // Another game opens: a Windows-only one is back on Windows, not on empty Linux lists.
    StoreGameItem windows_only = full_game("b");
    // A game with one platform has no tabs, so if "linux" were kept from the previous game the
    // user could not switch back and would see no lines.
    windows_only.linux_min_requirements.clear();
    // show() replaces only the row, so the id has to be changed here for this to count as another
    // game.
    state.store().set_store_game_id(QStringLiteral("b"));
    show(windows_only);
    EXPECT_EQ(view->property("requirements_platform").toString(), "windows");
    EXPECT_EQ(count_named(QStringLiteral("StoreGameRequirementLine")), 3);
}

TEST_F(StoreGamePage, AgeRatingCaptionAndHeight) {
    open(full_game());
    // Only an exact "L" gives the sentence for all audiences. A lower-case "l" or "L " with a
    // trailing space goes into the age sentence unchanged, which is why that caption has two
    // spaces before "anos".
    const std::pair<const char*, const char*> captions[] = {
        {"L", "Livre para todos os públicos"},
        {"l", "Não recomendado para menores de l anos"},
        {"L ", "Não recomendado para menores de L  anos"},
        {"16", "Não recomendado para menores de 16 anos"},
    };
    for (const auto& [rating, caption] : captions) {
        StoreGameItem row = full_game();
        row.age_rating = QString::fromUtf8(rating);
        show(row);
        EXPECT_EQ(text("StoreGameAgeRatingCaption"), QString::fromUtf8(caption)) << rating;
        EXPECT_EQ(text("StoreGameAgeRatingBadgeText"), QString::fromUtf8(rating));
    }
    StoreGameItem row = full_game();
    row.age_descriptors.clear();
    show(row);
    EXPECT_EQ(item("StoreGameAgeDescriptors"), nullptr);
    const double caption_h = item("StoreGameAgeRatingCaption")->height();
    const double source_h = item("StoreGameAgeRatingSource")->height();
    // 28 px plus the taller of 44 and the text column, whose parts are 2 px apart. Text heights
    // depend on the font, so they are read from the items. For example, 16 and 14 give 32, below
    // 44, so the block is 72; a 16 px descriptor line would make the column 50 and the block 78.
    EXPECT_DOUBLE_EQ(item("StoreGameAgeRating")->height(), 28 + std::max(44.0, caption_h + 2 + source_h));
    row.age_descriptors = QStringLiteral("Violência, Medo");
    show(row);
    // Stops the test if the block is missing, since the next line dereferences it.
    ASSERT_NE(item("StoreGameAgeDescriptors"), nullptr);
    const double descriptors_h = item("StoreGameAgeDescriptors")->height();
    EXPECT_DOUBLE_EQ(item("StoreGameAgeRating")->height(),
                     28 + std::max(44.0, caption_h + 2 + descriptors_h + 2 + source_h));
}

TEST_F(StoreGamePage, WishlistToggleFollowsTheRow) {
    open(full_game());
    EXPECT_EQ(text("storeGameWishlistLabel"), "♡ Lista de desejos");
    EXPECT_EQ(colour_of(item("storeGameWishlistButton"), "border.color"), QColor(QStringLiteral("#383838")));
    harness.click_item(item("storeGameWishlistButton"));
    EXPECT_EQ(raised, QStringList{QStringLiteral("wishlist emberfold")});
    // The click changes nothing on the page by itself. The handler here only records the id, so
    // the heart and the border change only once a row with wishlisted set is shown below.
    EXPECT_EQ(text("storeGameWishlistLabel"), "♡ Lista de desejos") << "the label waits for the handler";
    StoreGameItem row = full_game();
    row.wishlisted = true;
    show(row);
    EXPECT_EQ(text("storeGameWishlistLabel"), "♥ Na lista de desejos");
    EXPECT_EQ(colour_of(item("storeGameWishlistButton"), "border.color"), QColor(QStringLiteral("#f87171")));
}

}  // namespace
