// The store front's shelves, genre chips, empty state and catalogue rows, and the wishlist page,
// off-screen in the main window: what shows, where it sits, and which callbacks a click raises.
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

#include <cstdlib>
#include <memory>

namespace {

using namespace halvenport::ui;
using namespace halvenport::store;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// The rounded-corner test compares window pixels with this same Qt::darkCyan, so the fill here and
// the colour there have to change together.
ImageRef picture(const QString& key, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return ImageCache::shared()->insert(key, image);
}

// Every title starts with "Jogo ", which is why the tests search for "jogo" to list all rows at
// once. The default arguments give a released game without a date; coming_soon with an empty date
// is the case that the views show as "Em breve".
StoreGameItem game(const QString& id, bool coming_soon = false, const char* release_date = "") {
    StoreGameItem row;
    row.id = id;
    row.title = QStringLiteral("Jogo ") + id;
    row.tagline = QStringLiteral("Uma frase.");
    row.genres_text = QStringLiteral("Ação · RPG");
    row.genres = {QStringLiteral("Ação"), QStringLiteral("RPG")};
    row.price_text = QStringLiteral("R$ 19,90");
    row.price_cents = 1990;
    row.coming_soon = coming_soon;
    row.release_date = QString::fromUtf8(release_date);
    return row;
}

// Tests open the window, fill the catalogue and, for the list of rows, start a search; then they
// read items back by name or click them. Callbacks end up in one ordered list of texts, so a test
// can check which were raised, with what argument and in what order.
class StoreShelves : public ::testing::Test {
protected:
    void open(QSize size = {1280, 800}) {
        state.set_current_page(0);
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, size);
        ASSERT_NE(window, nullptr);
        auto& store = state.store();
        store.on_reset_store_view().set_handler([this] { raised << QStringLiteral("reset_store_view"); });
        // Records the selected genre as it stands at the moment of the call, which shows whether a
        // chip wrote it before asking for the filter. Unlike the other handlers it also does the
        // work and rebuilds the browse list.
        store.on_refresh_store_filter().set_handler([this] {
            raised << QStringLiteral("refresh_store_filter ") + state.store().store_selected_genre();
            state.store().refilter_store_browse();
        });
        store.on_open_store_game_details().set_handler([this](QString id) { raised << QStringLiteral("open ") + id; });
        store.on_toggle_wishlist_entry().set_handler([this](QString id) { raised << QStringLiteral("toggle ") + id; });
        harness.settle();
    }
    // The shelves and the wishlist read store_games, while the catalogue rows come from the browse
    // list, so the refilter is needed before any row shows up. The featured count is not touched;
    // a test that wants the carousel sets it itself.
    void catalogue(QList<StoreGameItem> rows, QStringList genres = {}) {
        state.store().store_games().set_rows(rows);
        state.store().store_genre_names().setStringList(genres);
        state.store().refilter_store_browse();
        harness.settle();
    }
    // A search hides the carousel and the shelves, so the catalogue list starts the column.
    void search(const char* text) {
        state.store().set_store_search_text(QString::fromUtf8(text));
        state.store().refilter_store_browse();
        harness.settle();
    }
    // A repeated part such as "catalogRowStar" has the same name in every row, so tests find the
    // row here first and then search inside it.
    QQuickItem* item(const QString& name) { return find(window->contentItem(), name); }
    QQuickItem* item(const char* name) { return item(QString::fromLatin1(name)); }
    QString text_of(const char* name) { return item(name)->property("text").toString(); }

    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList raised;
};

TEST_F(StoreShelves, ChipSelectionTable) {
    open();
    catalogue({game("a")}, {QString(), QStringLiteral("Ação"), QStringLiteral("RPG")});
    struct Case {
        const char* genre;
        bool todos, empty_entry, acao, rpg;
    };
    const Case cases[] = {
        {"", true, true, false, false},
        {"Ação", false, false, true, false},
        {"ação", false, false, false, false},
        {"Terror", false, false, false, false},
    };
    for (const Case& c : cases) {
        state.store().set_store_selected_genre(QString::fromUtf8(c.genre));
        harness.settle();
        EXPECT_EQ(item("storeFilterChipAll")->property("selected").toBool(), c.todos) << c.genre;
        EXPECT_EQ(item("storeGenreChip0")->property("selected").toBool(), c.empty_entry) << c.genre;
        EXPECT_EQ(item("storeGenreChip1")->property("selected").toBool(), c.acao) << c.genre;
        EXPECT_EQ(item("storeGenreChip2")->property("selected").toBool(), c.rpg) << c.genre;
    }
    // The last case left "Terror" selected, so this chip is unselected here: a plain fill and a
    // border that is there but fully transparent.
    EXPECT_EQ(colour_of(item("storeGenreChip1")), QColor("#2b2b2b"));
    EXPECT_EQ(colour_of(item("storeGenreChip1"), "border.color").alpha(), 0);
    state.store().set_store_selected_genre(QStringLiteral("Ação"));
    harness.settle();
    // The fill is the border's blue at alpha 38 of 255, about 15%.
    EXPECT_EQ(colour_of(item("storeGenreChip1")), QColor::fromRgb(0x3b, 0x82, 0xf6, 38));
    EXPECT_EQ(colour_of(item("storeGenreChip1"), "border.color"), QColor("#3b82f6"));
}

TEST_F(StoreShelves, ChipsWriteTheGenreBeforeFilteringAndSitAtTheRightEnd) {
    open();
    catalogue({game("a"), game("b")}, {QStringLiteral("Ação"), QStringLiteral("RPG")});
    search("jogo");
    raised.clear();
    harness.click_item(item("storeGenreChip1"));
    harness.click_item(item("storeGenreChip1"));
    harness.click_item(item("storeFilterChipAll"));
    EXPECT_EQ(raised,
              (QStringList{QStringLiteral("refresh_store_filter RPG"), QStringLiteral("refresh_store_filter RPG"),
                           QStringLiteral("refresh_store_filter ")}));
    EXPECT_EQ(state.store().store_selected_genre(), "");

    // "Todos", then the genres in model order, 6 px apart, the last ending at the content's right edge.
    const QRectF all = window_rect(item("storeFilterChipAll"));
    const QRectF acao = window_rect(item("storeGenreChip0"));
    const QRectF rpg = window_rect(item("storeGenreChip1"));
    EXPECT_DOUBLE_EQ(acao.x(), all.right() + 6);
    EXPECT_DOUBLE_EQ(rpg.x(), acao.right() + 6);
    // The content starts at 24 and is 1232 wide in this window, so the last chip has to end at
    // 1256.
    EXPECT_DOUBLE_EQ(rpg.right(), 24 + 1232);
    EXPECT_DOUBLE_EQ(all.height(), 24);
    EXPECT_DOUBLE_EQ(all.y(), window_rect(item("storeCatalogHeaderRow")).y());
}

TEST_F(StoreShelves, NoGenresNoChips) {
    open();
    catalogue({game("a")});
    EXPECT_EQ(item("storeFilterChipAll"), nullptr);
    EXPECT_EQ(item("storeGenreChip0"), nullptr);
    EXPECT_DOUBLE_EQ(item("storeCatalogHeaderRow")->height(), item("storeCatalogHeading")->implicitHeight());
}

TEST_F(StoreShelves, EmptyStateTextTable) {
    open();
    EXPECT_EQ(text_of("storeEmptyState"), "Carregando a loja…") << "no catalogue yet";
    EXPECT_DOUBLE_EQ(item("storeCatalogPanel")->height(), 70);
    // A catalogue that arrived empty reads the same as one that has not arrived: both show the
    // loading text. "Nenhum jogo encontrado." needs games in the catalogue and a search that
    // matches none of them.
    catalogue({});
    EXPECT_EQ(text_of("storeEmptyState"), "Carregando a loja…") << "an empty catalogue";
    catalogue({game("a")});
    EXPECT_EQ(item("storeEmptyState"), nullptr);
    // The panel is 70 high while it holds the message and 86 with one row, the height of a single
    // catalogue row.
    EXPECT_DOUBLE_EQ(item("storeCatalogPanel")->height(), 86);
    search("nada assim");
    EXPECT_EQ(text_of("storeEmptyState"), "Nenhum jogo encontrado.") << "no match";
    EXPECT_EQ(colour_of(item("storeEmptyState")), QColor("#a3a3a3"));
    EXPECT_DOUBLE_EQ(item("storeCatalogPanel")->height(), 70);
}

TEST_F(StoreShelves, ComingSoonCardsTheirStatusCoverAndClicks) {
    open();
    StoreGameItem banner_only = game("c0", true);
    banner_only.banner_image = picture(QStringLiteral("shelf/c0/banner"), 320, 180);
    StoreGameItem both = game("c1", true, "12 de março de 2026");
    both.banner_image = banner_only.banner_image;
    both.cover_image = picture(QStringLiteral("shelf/c1/cover"), 300, 450);
    // Three unreleased games with different pictures, only a banner, a banner and a cover, and
    // none, followed by a released one that must stay off the shelf.
    catalogue({banner_only, both, game("c2", true), game("r0")});
    ASSERT_NE(item("storeComingSoonShelf"), nullptr);
    EXPECT_EQ(text_of("comingSoonHeading"), "EM BREVE");

    const QRectF first = window_rect(item("comingSoonCard0"));
    for (int i = 0; i < 3; ++i) {
        QQuickItem* card = item(QStringLiteral("comingSoonCard%1").arg(i));
        ASSERT_NE(card, nullptr) << i;
        // Cards are 170 wide with a gap of 16, so each starts 186 after the one before.
        EXPECT_DOUBLE_EQ(window_rect(card).x() - first.x(), 186.0 * i) << i;
        EXPECT_DOUBLE_EQ(card->width(), 170) << i;
    }
    EXPECT_EQ(item("comingSoonCard3"), nullptr) << "released games are not on the shelf";

    const auto status = [&](int i) {
        return find(item(QStringLiteral("comingSoonCard%1").arg(i)), QStringLiteral("comingSoonStatus"))
            ->property("text")
            .toString();
    };
    EXPECT_EQ(status(0), "Em breve");
    EXPECT_EQ(status(1), "12 de março de 2026");
    const auto art_url = [&](int i) {
        QQuickItem* art = find(item(QStringLiteral("comingSoonCard%1").arg(i)), QStringLiteral("comingSoonArt"));
        // Pictures are told apart by the url of their reference, so the banner and the cover in
        // this test must be cached under different keys.
        return art->property("image").value<ImageRef>().url;
    };
    EXPECT_EQ(art_url(0), banner_only.banner_image.url) << "no cover: the banner";
    EXPECT_EQ(art_url(1), both.cover_image.url) << "the cover wins";
    EXPECT_NE(find(item("comingSoonCard2"), QStringLiteral("StoreCoverArtTitle")), nullptr) << "no picture: the title";

    // Only the cover opens the game; the border lightens over it.
    QQuickItem* frame = find(item("comingSoonCard1"), QStringLiteral("comingSoonFrame"));
    EXPECT_EQ(colour_of(frame, "border.color"), QColor("#262626"));
    raised.clear();
    // The title lies inside the card but outside the cover. This click comes first, while the
    // front is still showing, because the click on the cover leaves for the game page.
    harness.click_item(find(item("comingSoonCard1"), QStringLiteral("comingSoonTitle")));
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_EQ(state.store().store_view(), 0);
    harness.hover(centre_of(frame));
    EXPECT_EQ(colour_of(frame, "border.color"), QColor("#383838"));
    harness.click_item(frame);
    EXPECT_EQ(raised, QStringList{QStringLiteral("open c1")});
    EXPECT_EQ(state.store().store_view(), 1);
    EXPECT_EQ(state.store().store_game_id(), "c1");
}

TEST_F(StoreShelves, AComingSoonCardOfAReleasedRowShowsItsPrice) {
    QmlHarness h;
    QQmlComponent component(&h.engine());
    component.setData("import QtQuick\nimport Halvenport.Store\nStoreComingSoonCard {}\n", QUrl());
    // The shelf holds no released games, so this branch of the card can only be reached by
    // creating the card alone. The object is declared after the harness and the component and is
    // therefore destroyed before them.
    std::unique_ptr<QObject> card(component.createWithInitialProperties({{"game", QVariant::fromValue(game("r"))}}));
    ASSERT_NE(card, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(card->property("status_text").toString(), "R$ 19,90");
}

TEST_F(StoreShelves, ReleasesGridTable) {
    struct Case {
        int window;
        double card_width;
    };
    // Three columns with two gaps of 16 share the content width: (1232 - 32) / 3 = 400. At 1600
    // the content is still 1232, so the cards do not grow, and at 1000 it is 952, which gives
    // about 306.67.
    for (const Case& c : {Case{1280, 400}, Case{1600, 400}, Case{1000, (952.0 - 32) / 3}}) {
        MainWindowState local{halvenport::launcher::make_main_window_pages()};
        local.set_current_page(0);
        QmlHarness h;
        QQuickWindow* w = h.load_window(QStringLiteral("MainWindow.qml"), &local, {c.window, 800});
        ASSERT_NE(w, nullptr);
        QList<StoreGameItem> rows;
        for (int i = 0; i < 7; ++i) rows << game(QStringLiteral("r%1").arg(i));
        // No refilter follows, because the releases shelf takes its cards from store_games and not
        // from the browse list.
        local.store().store_games().set_rows(rows);
        h.settle();
        // The picture keeps the 616 by 353 shape and the text below it takes a fixed 92: 400 * 353
        // / 616 + 92 = 321.22.
        const double height = c.card_width * 353 / 616 + 92;
        EXPECT_EQ(find(w->contentItem(), QStringLiteral("releasesHeading"))->property("text").toString(),
                  "LANÇAMENTOS");
        const QRectF origin = window_rect(find(w->contentItem(), QStringLiteral("releaseCard0")));
        for (int i = 0; i < 7; ++i) {
            QQuickItem* card = find(w->contentItem(), QStringLiteral("releaseCard%1").arg(i));
            ASSERT_NE(card, nullptr) << c.window << " " << i;
            EXPECT_NEAR(card->width(), c.card_width, 1e-9) << c.window;
            EXPECT_NEAR(card->height(), height, 1e-9) << c.window;
            // The remainder gives the column and the quotient the row. Card 6 has 6 % 3 = 0 and 6
            // / 3 = 2, so it stands alone at the start of the third row.
            EXPECT_NEAR(window_rect(card).x() - origin.x(), (i % 3) * (c.card_width + 16), 1e-6) << i;
            EXPECT_NEAR(window_rect(card).y() - origin.y(), (i / 3) * (height + 16), 1e-6) << i;
        }
        // Seven cards make three rows. The gap after the last row is taken off again: 3 * 337.22 -
        // 16 = 995.66 for the wide window.
        EXPECT_NEAR(find(w->contentItem(), QStringLiteral("releasesCards"))->height(), 3 * (height + 16) - 16, 1e-6);
        if (c.window == 1280) {
            EXPECT_NEAR(height, 321.22, 0.005);
        }
    }
}

// Every picture stays inside its card's rounded corners: the pixel just inside each corner never shows
// the picture, while the picture shows a little further in.
TEST_F(StoreShelves, PicturesKeepTheirCardsRoundedCorners) {
    const QColor colour(Qt::darkCyan);
    StoreGameItem pictured = game(QStringLiteral("p0"));
    pictured.featured = true;
    pictured.banner_image = picture(QStringLiteral("round/banner"), 640, 360);
    pictured.card_image = picture(QStringLiteral("round/card"), 616, 353);
    pictured.cover_image = picture(QStringLiteral("round/cover"), 300, 450);
    // A copy with the same pictures that differs in id and coming_soon, so both shelves get a card
    // while only one game is featured.
    StoreGameItem soon = pictured;
    soon.id = QStringLiteral("p1");
    soon.coming_soon = true;
    // The pixels are read from a grab of the window, which holds only what lies inside it, so the
    // window is tall enough for the shelves below the carousel.
    open({1280, 1400});
    catalogue({pictured, soon});
    // This fixture's catalogue() sets neither the featured game nor its count, and the game page
    // takes its pictures from the detail, so all three are filled by hand.
    state.store().set_featured_count(1);
    state.store().set_featured_game(pictured);
    state.store().set_store_game_detail(pictured);
    harness.settle();
    const struct {
        int view;
        const char* card;
        double radius;
    } cases[] = {{0, "storeFeaturedCard", 10},
                 {0, "comingSoonCover", 8},
                 {0, "releaseCard0", 8},
                 {1, "storeGameViewer", 8},
                 {1, "storeGameCapsule", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        state.store().set_store_view(c.view);
        harness.settle();
        QQuickItem* card = item(c.card);
        ASSERT_NE(card, nullptr);
        // Pages fade in when they are made: the pixels are read once the card is fully shown.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // An item is drawn with its own opacity multiplied by that of every parent, so the
            // whole chain has to reach 1. A grab taken earlier would mix the picture with the
            // background and fail the colour comparison.
            for (const QQuickItem* at = card; at != nullptr; at = at->parentItem())
                if (at->opacity() < 1.0) return false;
            return true;
        }));
        const QRect r = window_rect(card).toRect();
        // Item positions are used directly as pixel positions in the grab, which holds at a device
        // pixel ratio of 1.
        const QImage frame = window->grabWindow();
        // The picture's colour, give or take what smoothing and the shades over it add.
        const auto picture_at = [&](QPoint at) {
            const QColor seen(frame.pixel(at));
            // The differences of the three channels are added up and must stay below 24 together,
            // so a slight shade passes while the dark background around a corner does not.
            return std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                       std::abs(seen.blue() - colour.blue()) <
                   24;
        };
        // Twice the radius in from the corner is well past the curve: 16 pixels for a radius of 8
        // and 20 for a radius of 10.
        EXPECT_TRUE(picture_at(r.topLeft() + QPoint(2 * int(c.radius), 2 * int(c.radius)))) << "the picture itself";
        // One pixel in from both edges is still outside the curve: for a radius of 8 the point
        // lies 7 by 7 from the arc's centre, about 9.9 away. QRect's right and bottom name the
        // last pixel inside the rectangle, so a step of -1 lands as far in as +1 does on the other
        // sides.
        for (const QPoint corner : {r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1),
                                    r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1)})
            EXPECT_FALSE(picture_at(corner)) << corner.x() << "," << corner.y();
    }
}

TEST_F(StoreShelves, ReleaseCardOpensTheGameFromAnywhere) {
    open();
    catalogue({game("r0")});
    raised.clear();
    // The price is clicked because it lies in the text part, away from the picture. On a
    // coming-soon card a click on the text does nothing; here it must open the game.
    harness.click_item(find(item("releaseCard0"), QStringLiteral("releaseCardPrice")));
    EXPECT_EQ(raised, QStringList{QStringLiteral("open r0")});
}

TEST_F(StoreShelves, CatalogueRowCellsTextsAndClicks) {
    open();
    catalogue({game("soon", true), game("dated", true, "1 de abril"), game("out")});
    search("jogo");
    QQuickItem* row = item("storeCatalogRow0");
    ASSERT_NE(row, nullptr);
    EXPECT_DOUBLE_EQ(row->width(), 1232);
    EXPECT_DOUBLE_EQ(row->height(), 86);
    const double left = window_rect(row).x();
    // The cells fill the 1232 exactly: 10 on each side, four gaps of 14, fixed widths of 116, 170,
    // 120 and 30, and the middle takes the remaining 720. For instance 10 + 116 + 14 = 140 is
    // where the middle starts, and 1192 + 30 + 10 = 1232 is the right edge.
    const struct {
        const char* name;
        double x, width;
    } cells[] = {{"catalogRowCover", 10, 116},
                 {"catalogRowMiddle", 140, 720},
                 {"catalogRowRelease", 874, 170},
                 {"catalogRowPriceBox", 1058, 120},
                 {"catalogRowStarBox", 1192, 30}};
    for (const auto& cell : cells) {
        const QRectF at = window_rect(find(row, QString::fromLatin1(cell.name)));
        EXPECT_DOUBLE_EQ(at.x() - left, cell.x) << cell.name;
        EXPECT_DOUBLE_EQ(at.width(), cell.width) << cell.name;
        EXPECT_DOUBLE_EQ(at.y() - window_rect(row).y(), 10) << cell.name;
    }
    const auto release = [&](int i) {
        return find(item(QStringLiteral("storeCatalogRow%1").arg(i)), QStringLiteral("catalogRowRelease"))
            ->property("text")
            .toString();
    };
    // An unreleased game without a date shows "Em breve", one with a date shows the date, and a
    // released game leaves the cell empty.
    EXPECT_EQ(release(0), "Em breve");
    EXPECT_EQ(release(1), "1 de abril");
    EXPECT_EQ(release(2), "");

    // The star toggles only; the rest of the row opens the game.
    raised.clear();
    // The star sits inside the clickable row, so the unchanged view shows that its click does not
    // reach the row as well. The handler only records, so the flag stays false: the page itself
    // does not change the wishlist.
    harness.click_item(find(row, QStringLiteral("catalogRowStar")));
    EXPECT_EQ(raised, QStringList{QStringLiteral("toggle soon")});
    EXPECT_EQ(state.store().store_view(), 0);
    EXPECT_FALSE(state.store().store_browse_games().row(0).wishlisted) << "the row waits for the handler";
    raised.clear();
    harness.click_item(find(row, QStringLiteral("catalogRowRelease")));
    EXPECT_EQ(raised, QStringList{QStringLiteral("open soon")});
    EXPECT_EQ(state.store().store_view(), 1);
}

TEST_F(StoreShelves, StarColoursFollowTheFlagAndThePointer) {
    open();
    StoreGameItem listed = game("listed");
    listed.wishlisted = true;
    catalogue({game("plain"), listed});
    search("jogo");
    QQuickItem* plain_star = find(item("storeCatalogRow0"), QStringLiteral("catalogRowStar"));
    QQuickItem* listed_star = find(item("storeCatalogRow1"), QStringLiteral("catalogRowStar"));
    EXPECT_EQ(colour_of(plain_star), QColor("#6f6f6f"));
    EXPECT_EQ(colour_of(listed_star), QColor("#f87171"));
    harness.hover(centre_of(plain_star));
    EXPECT_EQ(colour_of(plain_star), QColor("#d9d9d9"));
    // Moving to the other star also takes the pointer off the first one, so the two checks below
    // cover a listed star that ignores the pointer and a plain one that returns to grey.
    harness.hover(centre_of(listed_star));
    EXPECT_EQ(colour_of(listed_star), QColor("#f87171"));
    EXPECT_EQ(colour_of(plain_star), QColor("#6f6f6f"));

    // The handler's answer arrives as a changed row: the same row, now red.
    StoreGameItem changed = state.store().store_games().row(0);
    changed.wishlisted = true;
    // Only the catalogue row is written, with no refilter, so the change has to reach the browse
    // list by itself. The pointer comparison below shows that the row was updated and not made
    // anew, and since the pointer rests on the other star, the red comes from the flag alone.
    state.store().store_games().set_row(0, changed);
    harness.settle();
    EXPECT_EQ(find(item("storeCatalogRow0"), QStringLiteral("catalogRowStar")), plain_star);
    EXPECT_EQ(colour_of(plain_star), QColor("#f87171"));
}

TEST_F(StoreShelves, ThreeHundredRowsMakeA25800PixelPanel) {
    open();
    QList<StoreGameItem> rows;
    for (int i = 0; i < 300; ++i) rows << game(QStringLiteral("g%1").arg(i));
    catalogue(rows);
    // 300 rows of 86 with no gap between them. The last row exists although it is far below the
    // window, so rows are made for the whole list and not only for the part in view.
    EXPECT_DOUBLE_EQ(item("storeCatalogPanel")->height(), 25800);
    EXPECT_NE(item("storeCatalogRow299"), nullptr);
}

class WishlistPageView : public StoreShelves {
protected:
    // The count is passed separately from the rows and nothing ties the two together, which lets a
    // test give a count that disagrees with the flags. Everything is set before the view changes,
    // so the page is made with its data in place.
    void open_wishlist(QList<StoreGameItem> rows, int count) {
        open();
        state.store().store_games().set_rows(rows);
        state.store().set_wishlist_count(count);
        state.store().set_store_view(2);
        harness.settle();
    }
    // The number is the position in store_games, not among the rows that show: with only the
    // middle game of three listed, its row is 1.
    QQuickItem* row(int i) { return item(QStringLiteral("wishlistRow%1").arg(i)); }
    // Rows are handed out and stored as values, so the changed copy has to be set back. The
    // wishlist count is left alone.
    void mark(int i, bool wishlisted) {
        StoreGameItem changed = state.store().store_games().row(i);
        changed.wishlisted = wishlisted;
        state.store().store_games().set_row(i, changed);
        harness.settle();
    }
};

StoreGameItem listed(const QString& id, bool coming_soon = false, const char* date = "") {
    StoreGameItem row = game(id, coming_soon, date);
    row.wishlisted = true;
    return row;
}

TEST_F(WishlistPageView, EmptyStateFollowsTheCountAndHiddenRowsTakeNoRoom) {
    // All three rows exist, but only the listed one is visible and takes space. Hiding by the flag
    // is what lets mark() show or remove a row without making the others again.
    open_wishlist({game("a"), listed("b"), game("c")}, 1);
    EXPECT_EQ(text_of("wishlistTitle"), "Sua lista de desejos");
    EXPECT_EQ(item("wishlistEmptyState"), nullptr);
    const double below_subtitle = window_rect(item("wishlistSubtitle")).bottom() + 12;
    EXPECT_FALSE(row(0)->isVisible());
    EXPECT_TRUE(row(1)->isVisible());
    EXPECT_FALSE(row(2)->isVisible());
    EXPECT_DOUBLE_EQ(window_rect(row(1)).y(), below_subtitle) << "the hidden first row takes no room";
    EXPECT_DOUBLE_EQ(row(1)->height(), 104);
    EXPECT_DOUBLE_EQ(window_rect(row(1)).x(), 24);
    EXPECT_DOUBLE_EQ(row(1)->width(), 1232);

    // A toggle elsewhere shows or hides a row in place.
    QQuickItem* second = row(1);
    mark(2, true);
    EXPECT_TRUE(row(2)->isVisible());
    // Rows are 104 high and 12 apart, so the second visible row starts 116 below the first. Once
    // row 1 is hidden, row 2 moves up to the first place.
    EXPECT_DOUBLE_EQ(window_rect(row(2)).y(), below_subtitle + 104 + 12);
    mark(1, false);
    EXPECT_EQ(row(1), second) << "the same row, hidden";
    EXPECT_FALSE(second->isVisible());
    EXPECT_DOUBLE_EQ(window_rect(row(2)).y(), below_subtitle);

    // The card follows the count alone.
    state.store().set_wishlist_count(0);
    harness.settle();
    ASSERT_NE(item("wishlistEmptyState"), nullptr);
    EXPECT_DOUBLE_EQ(item("wishlistEmptyState")->height(), 140);
    EXPECT_DOUBLE_EQ(window_rect(item("wishlistEmptyState")).y(), below_subtitle);
    EXPECT_DOUBLE_EQ(window_rect(row(2)).y(), below_subtitle + 140 + 12);
}

TEST_F(WishlistPageView, EmptyStateTexts) {
    open_wishlist({}, 0);
    EXPECT_EQ(text_of("wishlistEmptyTitle"), "Sua lista de desejos está vazia");
    const QString hint = text_of("wishlistEmptyHint");
    EXPECT_EQ(hint, QString::fromUtf8("Na página de um jogo, use \x22\u2661 Lista de desejos\x22 para acompanhar "
                                      "lançamentos e promoções."));
    EXPECT_EQ(hint.size(), 87);
    // Six bytes more than characters: á, õ and the two ç take one extra byte each, and the heart
    // takes two.
    EXPECT_EQ(hint.toUtf8().size(), 93);
    EXPECT_EQ(colour_of(item("wishlistEmptyState"), "border.color"), QColor("#262626"));
}

TEST_F(WishlistPageView, RowStatusLineAndClicks) {
    StoreGameItem out = listed("out");
    out.review_summary = QStringLiteral("Positivas (80% de 5 avaliações)");
    // The three rows cover the status line's cases: unreleased without a date, unreleased with
    // one, and released, where the review summary takes its place.
    open_wishlist({listed("soon", true), listed("dated", true, "5 de maio"), out}, 3);
    const auto status = [&](int i) {
        return find(row(i), QStringLiteral("wishlistRowStatus"))->property("text").toString();
    };
    EXPECT_EQ(status(0), "Lançamento: em breve");
    EXPECT_EQ(status(1), "Lançamento: 5 de maio");
    EXPECT_EQ(status(2), "Positivas (80% de 5 avaliações)");

    QQuickItem* remove = find(row(2), QStringLiteral("wishlistRowRemove"));
    QQuickItem* label = find(row(2), QStringLiteral("wishlistRowRemoveLabel"));
    EXPECT_EQ(label->property("text").toString(), "Remover da lista");
    EXPECT_EQ(colour_of(label), QColor("#a3a3a3"));
    harness.hover(centre_of(remove));
    EXPECT_EQ(colour_of(remove), QColor("#7f1d1d"));
    EXPECT_EQ(colour_of(label), QColor("#ffffff"));
    raised.clear();
    // The handler only records, so the row stays listed after the click and its title can still be
    // clicked below. The list is not cleared in between, which is why the last comparison has both
    // entries in order.
    harness.click_item(remove);
    EXPECT_EQ(raised, QStringList{QStringLiteral("toggle out")});
    EXPECT_EQ(state.store().store_view(), 2) << "removing never opens the game";
    harness.click_item(find(row(2), QStringLiteral("wishlistRowTitle")));
    EXPECT_EQ(raised, (QStringList{QStringLiteral("toggle out"), QStringLiteral("open out")}));
    EXPECT_EQ(state.store().store_view(), 1);
}

}  // namespace
