// The store page, its back link, the store front and the featured carousel, off-screen in the main
// window: what exists, where it sits, and which callbacks a user's actions raise.
#include "binding_loop_watch.hpp"
#include "build_paths.hpp"
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "launcher/frame/main_window_state.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "ui/image_cache.hpp"

#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

using namespace halvenport::ui;
using namespace halvenport::store;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// The fill matters because a QImage built from a size alone holds uninitialised pixels. The image
// goes into the shared cache under the key, and the ImageRef that comes back is what a test puts
// in a row's picture field. The cache is shared between tests, so each test uses key prefixes of
// its own, such as "t/" or "full/".
ImageRef picture(const QString& key, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkMagenta);
    return ImageCache::shared()->insert(key, image);
}

// A row with text but no pictures, which the carousel test relies on to see the slide without
// banner, logo or screenshots. The price is stored twice, as text and as cents, and nothing here
// derives one from the other: 1990 goes with "R$ 19,90", so a test that changes one sets both. The
// row is featured unless the caller passes false.
StoreGameItem game(const char* id, bool featured = true) {
    StoreGameItem row;
    row.id = QString::fromUtf8(id);
    row.title = QStringLiteral("Jogo ") + row.id;
    row.tagline = QStringLiteral("Uma frase.");
    row.genres_text = QStringLiteral("Ação · RPG");
    row.price_text = QStringLiteral("R$ 19,90");
    row.price_cents = 1990;
    row.featured = featured;
    return row;
}

// Each test gets a new fixture, so the state, the window and the list of raised callbacks start
// fresh. A test calls open() first, because item() goes through the window pointer; it then
// changes the state or sends input, settles, and compares items and the raised list with what it
// expects.
class StorePage : public ::testing::Test {
protected:
    // Returns void because gtest's fatal assertions need that. The handlers only write down that
    // they were called and do none of the work the launcher would do, so any change of view, id or
    // text a test sees after a click comes from the page and the store state, not from a handler.
    void open(QSize size = {1280, 800}) {
        state.set_current_page(0);
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, size);
        ASSERT_NE(window, nullptr);
        auto& store = state.store();
        store.on_reset_store_view().set_handler([this] { raised << QStringLiteral("reset_store_view"); });
        store.on_refresh_store_filter().set_handler([this] { raised << QStringLiteral("refresh_store_filter"); });
        store.on_open_store_game_details().set_handler([this](QString id) { raised << QStringLiteral("open ") + id; });
        store.on_next_featured_game().set_handler([this] { raised << QStringLiteral("next"); });
        store.on_previous_featured_game().set_handler([this] { raised << QStringLiteral("previous"); });
        store.on_select_featured_game().set_handler([this](int i) { raised << QStringLiteral("select %1").arg(i); });
        harness.settle();
    }
    // The first row becomes the featured game whatever its own flag says, so a test puts the game
    // it wants on the slide first. The featured count is taken from the flags: {a, b not featured}
    // gives a count of 1 with a on the slide. An empty list leaves the previous featured game in
    // place. The browse list is not refiltered here.
    void catalogue(QList<StoreGameItem> rows) {
        state.store().store_games().set_rows(rows);
        int featured = 0;
        for (const auto& r : rows) featured += r.featured ? 1 : 0;
        state.store().set_featured_count(featured);
        if (!rows.isEmpty()) state.store().set_featured_game(rows.first());
        harness.settle();
    }
    // Gives null when no item has the name, and the tests use that to tell a block that was never
    // made from one that is only hidden. Look items up again after a change of view instead of
    // keeping the pointer, since a block can be destroyed and made anew.
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* page() { return item("storePage"); }

    // Declared before the harness on purpose: members are destroyed in reverse order, so the state
    // outlives the harness that was given its address.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList raised;
};

TEST_F(StorePage, WishlistTabLabelTable) {
    open();
    // The number is shown only above zero: 12 gives "Lista de desejos (12)", while 0 and the
    // out-of-range -1 both give the bare label.
    const std::pair<int, const char*> cases[] = {
        {0, "Lista de desejos"}, {12, "Lista de desejos (12)"}, {-1, "Lista de desejos"}};
    for (const auto& [count, label] : cases) {
        state.store().set_wishlist_count(count);
        harness.settle();
        EXPECT_EQ(item("wishlistTab")->property("label").toString(), QString::fromUtf8(label)) << count;
    }
}

TEST_F(StorePage, BackLinkShowsOnEveryViewButTheFrontAndLeadsBack) {
    open();
    EXPECT_EQ(item("storeBackBar"), nullptr);
    // View 0 is the front, so these are the other three. In each the link exists and the front
    // does not, which shows that the views replace one another instead of being stacked and
    // hidden.
    for (int view : {1, 2, 3}) {
        state.store().set_store_view(view);
        harness.settle();
        QQuickItem* back = item("storeBackBar");
        ASSERT_NE(back, nullptr) << view;
        EXPECT_EQ(back->property("label").toString(), QStringLiteral("← Voltar"));
        EXPECT_EQ(item("storeFront"), nullptr) << view;
        const QRectF back_rect = window_rect(back);
        // The link takes part in the layout of the bar: the first tab starts at the link's left
        // edge plus its width plus 20. The half-pixel tolerance allows for a label whose width is
        // not a whole number.
        EXPECT_NEAR(window_rect(item("storeTab")).x(), back_rect.x() + back_rect.width() + 20, 0.5)
            << "the tabs move right by the link and the spacing";
    }
    // Starts the record afresh, so the comparison below covers the click alone. The handler only
    // records, so the return to view 0 has to come from the click itself.
    raised.clear();
    harness.click_item(item("storeBackBar"));
    harness.settle();
    EXPECT_EQ(state.store().store_view(), 0);
    EXPECT_EQ(raised, QStringList{QStringLiteral("reset_store_view")});
    EXPECT_EQ(item("storeBackBar"), nullptr);
    EXPECT_NE(item("storeFront"), nullptr);
}

TEST_F(StorePage, TypingOnAGamePageReturnsToTheFrontThenFilters) {
    open();
    state.store().set_store_view(1);
    harness.settle();
    raised.clear();
    // A single key has to do two things in a fixed order: leave the game page, then filter. The
    // typed text must also survive the reset, or the filter would run on an empty search; that is
    // why the text is compared as well as the two callbacks.
    harness.type(item("storeSearchField"), QStringLiteral("a"));
    harness.settle();
    EXPECT_EQ(state.store().store_view(), 0);
    EXPECT_EQ(state.store().store_search_text(), "a");
    EXPECT_EQ(raised, (QStringList{QStringLiteral("reset_store_view"), QStringLiteral("refresh_store_filter")}));
    raised.clear();
    // This key is sent without naming a field, so it also needs the search field to have kept the
    // keyboard focus while the view changed under it.
    harness.keys(QStringLiteral("b"));
    EXPECT_EQ(raised, QStringList{QStringLiteral("refresh_store_filter")}) << "on the front only the filter";
}

TEST_F(StorePage, WidthsFollowTheWindow) {
    struct Case {
        int width;
        double padding;
        double content;
    };
    // The content is the window less 24 on each side, up to 1232; beyond that the padding grows
    // instead. 1000 - 48 = 952 and 1280 - 48 = 1232, the exact point where the limit is reached,
    // while 1600 leaves (1600 - 1232) / 2 = 184 on each side.
    for (const Case& c : {Case{1000, 24, 952}, Case{1280, 24, 1232}, Case{1600, 184, 1232}}) {
        // Every width gets its own state and harness in place of the fixture's, so no size
        // inherits layout from the one before. The state comes first here too, so that it is
        // destroyed last.
        MainWindowState local{halvenport::launcher::make_main_window_pages()};
        local.set_current_page(0);
        QmlHarness h;
        auto* w = h.load_window(QStringLiteral("MainWindow.qml"), &local, {c.width, 800});
        ASSERT_NE(w, nullptr);
        QQuickItem* p = find(w->contentItem(), QStringLiteral("storePage"));
        ASSERT_NE(p, nullptr);
        // The page's measures are read by name through the meta-object. A misspelt or renamed
        // property would not stop the build; it would read as 0 and fail the comparisons below.
        const QObject* context = p->property("context").value<QObject*>();
        ASSERT_NE(context, nullptr);
        EXPECT_DOUBLE_EQ(context->property("side_padding").toDouble(), c.padding) << c.width;
        EXPECT_DOUBLE_EQ(context->property("page_content_width").toDouble(), c.content) << c.width;
        // 20 comes off the content before the share is taken: 952 gives 932 * 0.637 = 593.684, and
        // 1232 gives 1212 * 0.637 = 772.044.
        EXPECT_NEAR(context->property("main_column_width").toDouble(), (c.content - 20) * 0.637, 1e-9);
        EXPECT_NEAR(window_rect(find(w->contentItem(), QStringLiteral("storeTab"))).x(), c.padding, 0.5) << c.width;
    }
}

TEST_F(StorePage, FrontBlocksFollowTheCatalogueAndTheSearch) {
    open();
    EXPECT_NE(item("storeFrontPlaceholder"), nullptr) << "nothing installed yet";
    EXPECT_EQ(item("storeFeaturedCarousel"), nullptr);
    EXPECT_EQ(item("storeCatalogHeading")->property("text").toString(), "TODOS OS JOGOS");
    // A loader exists whether or not it has loaded anything, so its active flag is checked, not
    // its presence. The unavailable notice below is likewise there from the start and only hidden,
    // hence isVisible().
    EXPECT_TRUE(item("storeEmptyStateLoader")->property("active").toBool());
    EXPECT_FALSE(item("storeFrontUnavailable")->isVisible());

    // A catalogue that could not be loaded says so where the games would be, instead of loading for good.
    state.store().set_store_error(QStringLiteral("Não foi possível conectar à loja Orvek Studios"));
    harness.settle();
    EXPECT_TRUE(item("storeFrontUnavailable")->isVisible());
    EXPECT_EQ(item("storeFrontUnavailableTitle")->property("text").toString(),
              "Não foi possível conectar à loja Orvek Studios");
    EXPECT_EQ(item("storeEmptyState")->property("text").toString(), "Não foi possível conectar à loja Orvek Studios");
    // The error is cleared before the catalogue arrives, so the checks that follow see the
    // ordinary front and not the failure message.
    state.store().set_store_error(QString());

    // Neither game is coming soon, so the releases shelf loads and the coming-soon shelf stays
    // inactive. One featured game is enough to swap the placeholder for the carousel.
    catalogue({game("a"), game("b", false)});
    EXPECT_EQ(item("storeFrontPlaceholder"), nullptr);
    EXPECT_NE(item("storeFeaturedCarousel"), nullptr);
    EXPECT_FALSE(item("storeEmptyStateLoader")->property("active").toBool());
    EXPECT_TRUE(item("storeReleasesShelfLoader")->property("active").toBool());
    EXPECT_FALSE(item("storeComingSoonShelfLoader")->property("active").toBool());

    // Only the text is set, with no refilter: the carousel and the shelves go away because a
    // search is present, whatever it would find.
    state.store().set_store_search_text(QStringLiteral("a"));
    harness.settle();
    EXPECT_EQ(item("storeFeaturedCarousel"), nullptr) << "a search hides the promotion";
    EXPECT_FALSE(item("storeReleasesShelfLoader")->property("active").toBool());
    const QString heading = item("storeCatalogHeading")->property("text").toString();
    EXPECT_EQ(heading, "RESULTADOS PARA \"a\"");
    // "RESULTADOS PARA " is 16 characters, and the letter with its two quotes adds 3.
    EXPECT_EQ(heading.size(), 19);
}

TEST_F(StorePage, CarouselBlocksFollowTheFeaturedGame) {
    open();
    StoreGameItem shown = game("a");
    catalogue({shown});
    EXPECT_EQ(item("storeFeaturedPrevArrow"), nullptr) << "one featured game: no arrows";
    EXPECT_EQ(item("storeFeaturedDots"), nullptr);
    EXPECT_EQ(item("storeFeaturedLogo"), nullptr);
    EXPECT_EQ(item("storeFeaturedTitle"), nullptr) << "no banner, no caption";
    EXPECT_EQ(item("storeFeaturedScreenshots"), nullptr);
    EXPECT_EQ(item("storeFeaturedReviewLine"), nullptr);

    // Changing this local copy has no effect until set_featured_game() passes it on. The row in
    // the catalogue is left without pictures, so what appears next shows that the slide reads the
    // featured game and not the list. A banner brings the caption, and a single screenshot is
    // enough to bring the screenshot block.
    shown.banner_image = picture(QStringLiteral("t/banner"), 640, 360);
    shown.screenshot_image_1 = picture(QStringLiteral("t/shot"), 320, 180);
    shown.review_summary = QStringLiteral("3 avaliação(ões)");
    state.store().set_featured_game(shown);
    harness.settle();
    EXPECT_NE(item("storeFeaturedTitle"), nullptr);
    EXPECT_NE(item("storeFeaturedScreenshots"), nullptr);
    EXPECT_EQ(item("storeFeaturedReviewLine")->property("text").toString(), "Avaliações: 3 avaliação(ões)");

    // The title is still set in the row, so its disappearance is due to the logo alone.
    shown.logo_image = picture(QStringLiteral("t/logo"), 300, 100);
    state.store().set_featured_game(shown);
    harness.settle();
    EXPECT_NE(item("storeFeaturedLogo"), nullptr);
    EXPECT_EQ(item("storeFeaturedTitle"), nullptr) << "a logo wins over the title";
}

TEST_F(StorePage, LogoBoxFollowsTheContentWidth) {
    struct Case {
        double content;
        double y;
        double height;
        double width;
    };
    // The width is 0.31 of the content: 310 and 155. The heights and positions fit a box 0.34875
    // of the content width high, with the logo 30% of it, at most 90, and ending 20 above its
    // bottom. For 500 the box is 174.375, the logo 52.3125 and y = 174.375 - 20 - 52.3125 =
    // 102.0625. For 1000, 30% would be 104.625, so 90 applies and y = 348.75 - 20 - 90 = 238.75.
    for (const Case& c : {Case{1000, 238.75, 90, 310}, Case{500, 102.0625, 52.3125, 155}}) {
        QmlHarness h;
        StoreGameItem row = game("a");
        row.logo_image = picture(QStringLiteral("t/logo2"), 300, 100);
        // The logo alone, as the carousel creates it.
        QQmlComponent component(&h.engine());
        component.setData("import QtQuick\nimport Halvenport.Store\nStoreFeaturedLogo {}\n", QUrl());
        // The initial properties are in place before the bindings first run, so the logo never
        // works with a missing game or width. The caller owns the created object; the pointer is
        // declared after the harness and component, so the object goes before the engine that made
        // it.
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{"game", QVariant::fromValue(row)}, {"content_width", c.content}}));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        EXPECT_DOUBLE_EQ(item->x(), 20);
        EXPECT_DOUBLE_EQ(item->y(), c.y) << c.content;
        EXPECT_DOUBLE_EQ(item->height(), c.height) << c.content;
        EXPECT_DOUBLE_EQ(item->width(), c.width) << c.content;
    }
}

TEST_F(StorePage, ArrowsDotsAndTheSlideRaiseTheirOwnCallbacks) {
    open({1000, 800});
    catalogue({game("a"), game("b"), game("c")});
    raised.clear();
    // The arrow lies over the slide, so an exact match of the list proves that the click did not
    // also reach the slide. The handlers only record, so neither arrow moves the carousel, and
    // game a is still current for the dots and the slide below.
    harness.click_item(item("storeFeaturedPrevArrow"));
    EXPECT_EQ(raised, QStringList{QStringLiteral("previous")}) << "the arrow never opens the slide under it";
    raised.clear();
    harness.click_item(item("storeFeaturedNextArrow"));
    EXPECT_EQ(raised, QStringList{QStringLiteral("next")});

    // Three dots, the first current: 24, 12, 12 wide at offsets 0, 30 and 48, centred.
    QQuickItem* dot0 = item("storeFeaturedDot0");
    QQuickItem* dot1 = item("storeFeaturedDot1");
    QQuickItem* dot2 = item("storeFeaturedDot2");
    ASSERT_NE(dot2, nullptr);
    const double left = window_rect(dot0).x();
    EXPECT_DOUBLE_EQ(dot0->width(), 24);
    EXPECT_DOUBLE_EQ(window_rect(dot1).x() - left, 30);
    EXPECT_DOUBLE_EQ(window_rect(dot2).x() - left, 48);
    const QRectF carousel = window_rect(item("storeFeaturedCarousel"));
    // The row of dots is 48 + 12 = 60 wide, the last dot's offset plus its width, and the rest of
    // the carousel's width is split evenly on both sides.
    EXPECT_NEAR(left - carousel.x(), (carousel.width() - 60) / 2, 0.5);
    raised.clear();
    harness.click_item(dot2);
    EXPECT_EQ(raised, QStringList{QStringLiteral("select 2")});

    raised.clear();
    // Besides raising the callback, a click on the slide itself switches to the game page and
    // copies the id and price text from the featured game, since the handler does neither.
    harness.click_item(item("storeFeaturedViewArea"));
    EXPECT_EQ(raised, QStringList{QStringLiteral("open a")});
    EXPECT_EQ(state.store().store_view(), 1);
    EXPECT_EQ(state.store().store_game_id(), "a");
    EXPECT_EQ(state.store().store_game_price_text(), "R$ 19,90");
}

}  // namespace

namespace {

// Every genre chip of the demo catalogue: more than fit beside the heading at the default size.
QStringList demo_genres() {
    return {QStringLiteral("Ação"),       QStringLiteral("Aventura"),   QStringLiteral("Casual"),
            QStringLiteral("Corrida"),    QStringLiteral("Estratégia"), QStringLiteral("Indie"),
            QStringLiteral("Plataforma"), QStringLiteral("Puzzle"),     QStringLiteral("RPG"),
            QStringLiteral("Sandbox"),    QStringLiteral("Simulação"),  QStringLiteral("Sobrevivência"),
            QStringLiteral("Terror")};
}

// A game with everything the store's views show: pictures, reviews, a discount, requirements.
StoreGameItem full_game(const char* id, bool coming_soon = false) {
    // Builds on game(), so the row is featured and keeps its genre text, and then sets the rest.
    // The figures agree with each other by hand: from 59,90 to 49,90 is a cut of 16.7%, shown as
    // 17, and screenshot_count is 1 because only the first screenshot is filled. Keys carry the
    // id, so two full games never share a cache entry.
    StoreGameItem row = game(id);
    row.title = QStringLiteral("Emberfold das Cinzas Eternas ") + row.id;
    row.tagline = QStringLiteral("Sobreviva, construa e explore juntos num mundo procedural sem fim.");
    row.description = QStringLiteral("Um mundo procedural.\n\n## Destaques\n- Biomas\n- Construção");
    row.genres = {QStringLiteral("Ação"), QStringLiteral("RPG")};
    row.review_summary = QStringLiteral("Muito positivas (92% de 1.234 avaliações)");
    row.price_cents = 4990;
    row.price_text = QStringLiteral("R$ 49,90");
    row.discount_percent = 17;
    row.original_price_text = QStringLiteral("R$ 59,90");
    row.coming_soon = coming_soon;
    row.release_date = QStringLiteral("12 de março de 2025");
    row.supports_linux = true;
    row.supports_windows = true;
    row.requirements_min = QStringLiteral("• Qualquer distribuição de 64 bits");
    const QString key = QStringLiteral("full/") + row.id;
    row.banner_image = picture(key + QStringLiteral("/banner"), 640, 360);
    row.card_image = picture(key + QStringLiteral("/card"), 616, 353);
    row.cover_image = picture(key + QStringLiteral("/cover"), 300, 450);
    row.logo_image = picture(key + QStringLiteral("/logo"), 300, 100);
    row.screenshot_image_1 = picture(key + QStringLiteral("/shot"), 320, 180);
    row.screenshot_count = 1;
    return row;
}

// A featured game of the demo world as the store shows it, its pictures still loading.
StoreGameItem demo_game(const char* id, const char* title, const char* tagline, const char* genres, const char* price,
                        const char* review_summary) {
    // The cents, the discount and the pictures stay at their defaults; the caller sets those it
    // needs. The row is marked featured, so games meant only for the shelves must have the flag
    // cleared afterwards.
    StoreGameItem row;
    row.id = QString::fromUtf8(id);
    row.title = QString::fromUtf8(title);
    row.tagline = QString::fromUtf8(tagline);
    row.genres_text = QString::fromUtf8(genres);
    row.price_text = QString::fromUtf8(price);
    row.review_summary = QString::fromUtf8(review_summary);
    row.featured = true;
    row.supports_windows = true;
    row.supports_linux = true;
    return row;
}

// One of the pictures the build draws for the demo world, as the image loader hands it over.
ImageRef demo_picture(const QString& id, const char* file) {
    // For id "lanterns" and file "cover.webp" the path ends in "/lanterns-cover.webp" and the
    // cache key is "demo/lanterns/cover.webp". QImage gives a null image both for a missing file
    // and for a format Qt has no plugin for, and the failure message names the path. EXPECT is
    // used because a fatal assertion cannot return from a function that yields a value.
    const QString path =
        QString::fromUtf8(halvenport::test::build::demo_art_dir) + u'/' + id + u'-' + QString::fromLatin1(file);
    const QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
    return ImageCache::shared()->insert(QStringLiteral("demo/") + id + u'/' + QString::fromLatin1(file), image);
}

}  // namespace

// At the window's default size every view of the store, the community page and the checkout come up
// without a binding loop.
TEST_F(StorePage, EveryViewAtTheDefaultSizeIsFreeOfBindingLoops) {
    open({1040, 640});
    const StoreGameItem shown = full_game("a");
    StoreGameItem wished = full_game("b");
    wished.wishlisted = true;
    catalogue({shown, wished, full_game("c", true)});
    state.store().set_store_game_id(shown.id);
    state.store().set_store_game_detail(shown);
    // The count is set by hand: the wishlisted flag of a row and the number on the tab are
    // separate values in these tests.
    state.store().set_wishlist_count(1);
    // The steps run in order and each starts from what the last one left. The game page therefore
    // clears the search first, and the community page closes the checkout before it changes the
    // main page. A new step has to undo its own leftovers or let the next one do so.
    const struct {
        const char* name;
        std::function<void()> show;
    } steps[] = {
        {"store front", [&] { state.store().set_store_view(0); }},
        {"search results",
         [&] {
             state.store().set_store_search_text(QStringLiteral("ember"));
             state.store().refilter_store_browse();
         }},
        {"game page",
         [&] {
             state.store().set_store_search_text({});
             state.store().refilter_store_browse();
             state.store().set_store_view(1);
         }},
        {"wishlist", [&] { state.store().set_store_view(2); }},
        {"checkout",
         [&] {
             state.store().checkout().set_checkout_title(shown.title);
             state.store().checkout().set_checkout_price_text(shown.price_text);
             state.store().checkout().set_checkout_open(true);
         }},
        {"community page",
         [&] {
             state.store().checkout().set_checkout_open(false);
             state.set_current_page(2);
         }},
    };
    for (const auto& step : steps) {
        step.show();
        harness.settle();
        // The warnings are joined and compared with an empty text, so a failure prints them in
        // full next to the step's name.
        EXPECT_EQ(take_binding_loops().join(u'\n').toStdString(), "") << step.name;
    }
}

// At the window's default size with every genre chip of the demo catalogue, the carousel and the
// search results keep to the page's width, and the carousel's price stays below its review line.
TEST_F(StorePage, TheDefaultSizeKeepsTheCarouselAndTheSearchRowsInsideThePage) {
    open({1040, 640});
    catalogue({full_game("a"), full_game("b")});
    state.store().store_genre_names().setStringList(demo_genres());
    harness.settle();
    // The front scrolls at this size: its bar keeps a strip of its own beside the content.
    QQuickItem* front = item("storeFront");
    // Fatal because the numbers below depend on it: with a 10-wide scroll bar and a margin of 24,
    // the right edge of the content is 1040 - 10 - 24 = 1006.
    ASSERT_EQ(front->property("availableWidth").toDouble(), 1040 - 10);
    const double right = 1040 - 10 - 24;
    EXPECT_DOUBLE_EQ(window_rect(item("storeFeaturedCard")).right(), right);
    EXPECT_LE(window_rect(item("storeFeaturedReviewLine")).bottom(), window_rect(item("storeFeaturedPrice")).top());
    EXPECT_LE(window_rect(item("storeFeaturedInfoColumn")).bottom(), window_rect(item("storeFeaturedBottomRow")).top());
    EXPECT_DOUBLE_EQ(window_rect(item("storeFilterChipView")).right(), right) << "the chips scroll on the page";

    state.store().set_store_search_text(QStringLiteral("Emberfold das Cinzas"));
    // The handler that would refilter only records in this fixture, so the browse list is rebuilt
    // here by hand after the text is set.
    state.store().refilter_store_browse();
    harness.settle();
    // One row of results fits: no bar, and the rows reach the page's margin again.
    ASSERT_EQ(front->property("availableWidth").toDouble(), 1040);
    EXPECT_DOUBLE_EQ(window_rect(item("storeCatalogRow0")).right(), 1040 - 24);
    EXPECT_DOUBLE_EQ(window_rect(item("catalogRowStarBox")).right(), 1040 - 24 - 10);
}

// The store front with the demo world's featured games at the window's default size: each game's
// pictures arrive one by one, as the image loader delivers them, and the carousel steps through the
// games, all without a binding loop.
TEST_F(StorePage, TheDemoStoreFrontAtTheDefaultSizeIsFreeOfBindingLoops) {
    open({1040, 640});
    StoreGameItem emberfold =
        demo_game("emberfold", "Emberfold", "Sobreviva, construa e explore juntos.", "Sobrevivência · Sandbox",
                  "R$ 49,90", "Muito positivas (92% de 120 avaliações)");
    emberfold.original_price_text = QStringLiteral("R$ 59,90");
    emberfold.price_cents = 4990;
    emberfold.discount_percent = 17;
    StoreGameItem starfall =
        demo_game("starfall-tactics", "Starfall Tactics", "Comande uma frota entre estrelas mortas.",
                  "Estratégia · RPG", "R$ 159,90", "Positivas (78% de 39 avaliações)");
    starfall.price_cents = 15990;
    // The two featured games take rows 0 and 1, and the picture loop below relies on that. The six
    // others follow as rows 2 to 7, so the rows marked coming soon are "the-gloam" (2) and
    // "moss-and-stone" (5).
    QList<StoreGameItem> rows{emberfold, starfall};
    const struct {
        const char *id, *title, *tagline, *genres, *price, *reviews;
    } others[] = {
        {"the-gloam", "The Gloam", "O escuro tem memória.", "Terror · Sobrevivência", "R$ 29,90", ""},
        {"lanterns", "Lanterns", "Um pequeno quebra-cabeça de luz.", "Puzzle · Casual", "Gratuito",
         "Neutras (55% de 11 avaliações)"},
        {"cinder-road", "Cinder Road", "Corridas sobre cinzas ainda quentes.", "Corrida · Ação", "R$ 39,90",
         "3 avaliação(ões)"},
        {"moss-and-stone", "Moss & Stone", "Um vale inteiro para cuidar.", "Simulação · Casual", "R$ 24,90", ""},
        {"pocket-orbit", "Pocket Orbit", "Pequenos planetas, grandes saltos.", "Plataforma · Indie", "Gratuito",
         "7 avaliação(ões)"},
        {"deep-harbor", "Deep Harbor", "Mergulhe onde o mapa termina.", "Aventura · RPG", "R$ 59,90",
         "1 avaliação(ões)"},
    };
    for (const auto& other : others) {
        StoreGameItem row = demo_game(other.id, other.title, other.tagline, other.genres, other.price, other.reviews);
        // Clears the flag demo_game() sets, so the featured count comes to 2 and these six appear
        // only outside the carousel.
        row.featured = false;
        row.card_image = demo_picture(row.id, "thumb.png");
        row.cover_image = demo_picture(row.id, "cover.webp");
        rows << row;
    }
    rows[2].coming_soon = true;
    rows[5].coming_soon = true;
    catalogue(rows);
    state.store().store_genre_names().setStringList(demo_genres());
    harness.settle();
    EXPECT_EQ(take_binding_loops().join(u'\n').toStdString(), "") << "text only";

    // Pairs each picture field with the file that fills it. The order is the order of arrival, so
    // the slide passes through each partly loaded stage, such as a banner with no logo yet.
    const struct {
        ImageRef StoreGameItem::*field;
        const char* file;
    } pictures[] = {
        {&StoreGameItem::card_image, "thumb.png"},         {&StoreGameItem::banner_image, "banner.jpg"},
        {&StoreGameItem::logo_image, "logo.png"},          {&StoreGameItem::cover_image, "cover.webp"},
        {&StoreGameItem::screenshot_image_1, "shot1.jpg"}, {&StoreGameItem::screenshot_image_2, "shot2.jpg"},
        {&StoreGameItem::screenshot_image_3, "shot3.jpg"}, {&StoreGameItem::screenshot_image_4, "shot4.jpg"},
    };
    for (int shown = 0; shown < 2; ++shown) {
        state.store().select_featured_game(shown);
        harness.settle();
        StoreGameItem game = state.store().store_games().row(shown);
        for (const auto& picture : pictures) {
            // The member access binds tighter than .*, so this writes the field that the current
            // entry points at.
            game.*picture.field = demo_picture(game.id, picture.file);
            // The row and the featured game are separate copies, so both are updated. Writing the
            // row back also keeps the pictures for the last loop, which reads fully loaded games
            // from the list.
            state.store().store_games().set_row(shown, game);
            state.store().set_featured_game(game);
            harness.settle();
            EXPECT_EQ(take_binding_loops().join(u'\n').toStdString(), "")
                << game.id.toStdString() << " " << picture.file;
        }
    }
    // Back and forth between the two, every picture loaded.
    for (int shown : {0, 1, 0}) {
        state.store().set_featured_game(state.store().store_games().row(shown));
        harness.settle();
        EXPECT_EQ(take_binding_loops().join(u'\n').toStdString(), "") << "featured " << shown;
    }
}
