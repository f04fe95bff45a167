/*
 * Loads the main window over a MainWindowState and checks its library page: layout, colours, row
 * art, the options menu, hover and the binding to the state. The tests set rows or flags on the
 * state, or send mouse input, and read the outcome from items found by object name. What the page
 * asks for comes back through two state handlers that append to lists in the fixture. Rows,
 * notices and the detail page come and go with the state, so a test settles the harness after a
 * change and then looks items up afresh.
 */
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "launcher/frame/main_window_state.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "ui/image_cache.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::library;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Derives both flags from the exact status text. "Instalado" and "Jogo em execução" count as
// installed, and everything but "Indisponível no OS" as available, so "Não instalado" gives an
// available game that is not installed. A misspelt status would end up the same way.
LibraryGameItem game(const QString& id, const QString& status, bool selected = false) {
    LibraryGameItem row;
    row.id = id;
    row.title = QStringLiteral("Jogo ") + id;
    row.status = status;
    row.available = status != QStringLiteral("Indisponível no OS");
    row.installed = status == QStringLiteral("Instalado") || status == QStringLiteral("Jogo em execução");
    row.selected = selected;
    return row;
}

class LibraryPageView : public ::testing::Test {
protected:
    void SetUp() override {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1040, 640});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // window without a check of their own.
        ASSERT_NE(window, nullptr);
        state.library().on_select_game().set_handler([this](QString id) { selected << id; });
        state.on_refresh_all().set_handler([this](int page) { navigated << page; });
    }

    void fill(QList<LibraryGameItem> rows) {
        // The flag has to be taken before the rows are moved away in the next statement. It
        // switches the page between its empty look and the list with the detail page.
        state.library().set_library_has_games(!rows.isEmpty());
        state.library().library_games().set_rows(std::move(rows));
        harness.settle();
    }

    // Searches the window on each call instead of keeping a pointer, and so do the helpers below,
    // because a state change can replace the items.
    QQuickItem* page() { return find(window->contentItem(), QStringLiteral("libraryPage")); }
    QQuickItem* in_page(const char* name) { return find(page(), QString::fromLatin1(name)); }
    QList<QQuickItem*> rows() {
        QList<QQuickItem*> out;
        // The list holds other children beside the rows, so they are picked by object name. The
        // result keeps the order of the child items, which the tests use as the order of the
        // games.
        for (QQuickItem* child : in_page("list")->childItems())
            if (child->objectName() == QStringLiteral("libraryGameRow")) out << child;
        return out;
    }

    // The colour a row's fade runs to, which its Behavior sets as soon as the binding changes.
    static QColor fade_target(QQuickItem* row) {
        // The Behavior is looked up by class name and its target read as a property, so no private
        // Qt header is needed. The target is known at once, while the row's own colour still lags
        // behind during the fade.
        for (QObject* child : row->children())
            if (child->inherits("QQuickBehavior")) return child->property("targetValue").value<QColor>();
        ADD_FAILURE() << "the row has no colour fade";
        return {};
    }

    // Declared before the harness, so it is destroyed after it: the QML that binds to this state
    // must be gone first.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList selected;
    // Page numbers passed to the refresh handler, one entry for each call.
    QList<int> navigated;
};

TEST_F(LibraryPageView, WithoutGamesShowsTheNoticeAndTheEmptyStateWhoseButtonsLeadToTheStore) {
    ASSERT_NE(page(), nullptr);
    EXPECT_NE(in_page("libraryNoGamesNotice"), nullptr);
    EXPECT_NE(in_page("libraryEmptyState"), nullptr);
    EXPECT_EQ(in_page("gameDetailPage"), nullptr);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(in_page("header")->property("text").toString(), "SUA BIBLIOTECA");
    EXPECT_EQ(find(in_page("libraryNoGamesNotice"), "text")->property("text").toString(), "Nenhum jogo na conta");
    EXPECT_EQ(find(in_page("libraryEmptyState"), "title")->property("text").toString(), "SUA BIBLIOTECA ESTÁ VAZIA");

    harness.click_item(find(in_page("libraryNoGamesNotice"), "storeButton"));
    harness.click_item(find(in_page("libraryEmptyState"), "storeButton"));
    // One entry for each of the two buttons: both ask for page 0.
    EXPECT_EQ(navigated, (QList<int>{0, 0}));
}

TEST_F(LibraryPageView, EmptyStateSitsRightOfTheListColumnWithTheIconAtItsLeftEdge) {
    const auto state_rect = window_rect(in_page("libraryEmptyState"));
    EXPECT_DOUBLE_EQ(state_rect.x(), 240);
    EXPECT_DOUBLE_EQ(state_rect.width(), 1040 - 240);
    // The empty state starts at 240 and keeps 40 free on its left, hence 280.
    EXPECT_DOUBLE_EQ(window_rect(find(in_page("libraryEmptyState"), "gamepadIcon")).x(), 280);
    const auto button = window_rect(find(in_page("libraryEmptyState"), "storeButton"));
    EXPECT_DOUBLE_EQ(button.width(), 200);
    // Of the 800 wide area 40 are kept free on each side, which leaves 720. A button of 200
    // centred in that starts 260 in, at 540.
    EXPECT_DOUBLE_EQ(button.x(), 240 + 40 + (800 - 80 - 200) / 2.0);
    const auto notice_button = window_rect(find(in_page("libraryNoGamesNotice"), "storeButton"));
    // The list column is 240 wide with 16 free on each side: 240 - 32 = 208. The rows have the
    // same width.
    EXPECT_EQ(notice_button.size(), QSizeF(208, 32));
    EXPECT_DOUBLE_EQ(notice_button.x(), 16);
}

TEST_F(LibraryPageView, RowsStack60PxApartUnderTheHeaderAndShowSelection) {
    fill({game("a", "Instalado", true), game("b", "Não instalado"), game("c", "Indisponível no OS")});
    EXPECT_EQ(in_page("libraryNoGamesNotice"), nullptr);
    EXPECT_EQ(in_page("libraryEmptyState"), nullptr);
    EXPECT_NE(in_page("gameDetailPage"), nullptr);
    const auto all = rows();
    // Fatal, because the checks below index the list.
    ASSERT_EQ(all.size(), 3);
    const double header_bottom = window_rect(in_page("header")).bottom();
    const double page_top = window_rect(page()).top();
    EXPECT_DOUBLE_EQ(window_rect(all[0]).top(), header_bottom + 12);
    EXPECT_DOUBLE_EQ(window_rect(all[0]).top() - page_top, 16 + in_page("header")->height() + 12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window_rect(all[i]).size(), QSizeF(208, 48));
        EXPECT_DOUBLE_EQ(window_rect(all[i]).x(), 16);
        // A height of 48 and a gap of 12 make the step of 60, so the rows start at 0, 60 and 120
        // below the first.
        EXPECT_DOUBLE_EQ(window_rect(all[i]).top(), window_rect(all[0]).top() + 60 * i);
    }
    EXPECT_EQ(all[0]->property("color").value<QColor>(), QColor("#222222"));
    // The border is a grouped property, so it is read as an object first and its width from that.
    EXPECT_EQ(all[0]->property("border").value<QObject*>()->property("width").toDouble(), 1);
    EXPECT_EQ(find(all[0], "title")->property("color").value<QColor>(), QColor("#ffffff"));
    EXPECT_EQ(find(all[1], "title")->property("color").value<QColor>(), QColor("#d9d9d9"));
    EXPECT_EQ(find(all[1], "status")->property("color").value<QColor>(), QColor("#6f6f6f"));
    EXPECT_EQ(find(all[2], "status")->property("color").value<QColor>(), QColor("#f87171"));
    EXPECT_EQ(find(all[2], "status")->property("text").toString(), "Indisponível no OS");
    const auto texts = window_rect(find(all[0], "texts"));
    EXPECT_DOUBLE_EQ(texts.x() - window_rect(all[0]).x(), 50);
    // The texts start 50 in and take 146, which leaves 12 of the row's 208 on the right.
    EXPECT_DOUBLE_EQ(texts.width(), 146);
}

TEST_F(LibraryPageView, ArtReplacesTheNamePlaceholderOnlyWithANonZeroWidth) {
    auto row = game("a", "Instalado");
    fill({row});
    // value(0) gives null for an empty list, where indexing would be invalid, so a missing
    // placeholder fails this check and does not crash the test.
    EXPECT_NE(find(rows()[0], "namePlaceholder")->childItems().value(0), nullptr);
    EXPECT_TRUE(find(rows()[0], "icon")->childItems().isEmpty());

    // Only the width is zero, while the url and the height are set, so this shows that the width
    // alone decides.
    row.icon = ImageRef{QStringLiteral("image://hp/zero"), 0, 40};
    state.library().library_games().set_row(0, row);
    harness.settle();
    EXPECT_TRUE(find(rows()[0], "icon")->childItems().isEmpty()) << "zero width counts as no icon";

    QImage art(16, 16, QImage::Format_ARGB32);
    art.fill(Qt::red);
    // The art goes into the shared cache, and the reference returned carries the real width of 16
    // that switches the row from the placeholder to the picture.
    row.icon = ImageCache::shared()->insert(QStringLiteral("test/library/a"), art);
    state.library().library_games().set_row(0, row);
    harness.settle();
    // Checks both sides of the switch, since a row that showed the art on top of the name would
    // pass either check alone.
    EXPECT_FALSE(find(rows()[0], "icon")->childItems().isEmpty());
    EXPECT_TRUE(find(rows()[0], "namePlaceholder")->childItems().isEmpty());
}

TEST_F(LibraryPageView, NamePlaceholderBreaksTheTitleBetweenWordsOnly) {
    auto row = game("a", "Não instalado");
    row.title = QStringLiteral("Extraordinariamente Longo");
    fill({row});
    auto* label = find(rows()[0], "namePlaceholder")->childItems().value(0);
    ASSERT_NE(label, nullptr);
    // The title has two words, so a third line would mean that the first had been broken inside.
    EXPECT_EQ(label->property("lineCount").toInt(), 2) << "one line per word, the long word kept whole";
}

TEST_F(LibraryPageView, LeftClickClosesTheMenuAndSelectsRightClickOpensTheMenuForThatRow) {
    fill({game("a", "Instalado", true), game("b", "Não instalado"), game("c", "Indisponível no OS")});
    auto* library = page();
    library->setProperty("options_menu_open", true);
    // The open menu's overlay takes the press: it only closes the menu.
    harness.click_item(rows()[1]);
    // The press was over a row, but the overlay lies above it, so nothing is selected. The same
    // click is repeated below to show that it selects once the menu is gone.
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_FALSE(library->property("options_menu_open").toBool());
    EXPECT_EQ(find(library, "gameOptionsMenu"), nullptr);
    harness.click_item(rows()[1]);
    EXPECT_EQ(selected, QStringList{"b"});

    harness.click_item(rows()[0], Qt::RightButton);
    // A right click selects the row as well as opening the menu, so the menu and the selection
    // speak of the same game.
    EXPECT_EQ(selected, (QStringList{"b", "a"}));
    EXPECT_TRUE(library->property("options_menu_open").toBool());
    EXPECT_EQ(library->property("options_menu_game_id").toString(), "a");
    EXPECT_EQ(library->property("options_menu_game_name").toString(), "Jogo a");
    EXPECT_TRUE(library->property("options_menu_game_installed").toBool());
    EXPECT_TRUE(library->property("options_menu_game_available").toBool());
    EXPECT_DOUBLE_EQ(library->property("options_menu_x").toDouble(), 210);
    // The menu's height on the page comes from the row's index, not from the pointer: 48 for the
    // first row and 56 more for each further one.
    EXPECT_DOUBLE_EQ(library->property("options_menu_y").toDouble(), 48);
    EXPECT_NE(find(library, "gameOptionsMenu"), nullptr);

    harness.click_item(rows()[2], Qt::RightButton);  // closes the open menu
    EXPECT_FALSE(library->property("options_menu_open").toBool());
    harness.click_item(rows()[2], Qt::RightButton);
    // Row 2 gives 48 + 112 = 160. The step is 56 although the rows themselves lie 60 apart, so the
    // two numbers must not be taken for one.
    EXPECT_DOUBLE_EQ(library->property("options_menu_y").toDouble(), 48 + 2 * 56);
    EXPECT_FALSE(library->property("options_menu_game_installed").toBool());
    EXPECT_FALSE(library->property("options_menu_game_available").toBool());
}

// The game that runs says so in its row and in its menu, which does not offer to start it again; the
// menu of another installed game still offers "Jogar Agora".
TEST_F(LibraryPageView, TheRunningGameSaysSoInItsRowAndItsMenu) {
    fill({game("a", "Jogo em execução", true), game("b", "Instalado")});
    EXPECT_EQ(find(rows()[0], "status")->property("text").toString(), "Jogo em execução");
    struct Case {
        int row;
        bool running;
        const char* label;
        bool enabled;
    };
    // The running game comes first, so the second case also shows that the menu's entry returns to
    // its normal label and becomes enabled again.
    for (const Case& c : {Case{0, true, "Jogo em execução", false}, Case{1, false, "Jogar Agora", true}}) {
        SCOPED_TRACE(c.label);
        // As the controller says on the selection the right click makes.
        state.library().set_selected_game_running(c.running);
        harness.click_item(rows()[c.row], Qt::RightButton);
        // Holds for both rows, because a running game counts as installed.
        EXPECT_TRUE(page()->property("options_menu_game_installed").toBool());
        QQuickItem* entry = find(page(), "primaryEntry");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(find(entry, "label")->property("text").toString(), c.label);
        EXPECT_EQ(entry->isEnabled(), c.enabled);
        // Closed through the property, since with the menu still open the next right click would
        // only close it and never reach the row.
        page()->setProperty("options_menu_open", false);
        harness.settle();
    }
}

TEST_F(LibraryPageView, OptionsMenuIsHeldAbovePageBottomAndBelow16) {
    QList<LibraryGameItem> many;
    for (int i = 0; i < 12; ++i) many << game(QString::number(i), "Instalado");
    window->resize(1040, 580);  // page area 458: held at 458 - 280 = 178
    fill(many);
    auto* library = page();
    harness.click_item(rows()[2], Qt::RightButton);
    // Row 2 wants 48 + 2 * 56 = 160, which is below the limit of 178 and is kept.
    EXPECT_DOUBLE_EQ(library->property("options_menu_y").toDouble(), 160);
    harness.click_item(rows()[3], Qt::RightButton);  // closes the open menu
    harness.click_item(rows()[3], Qt::RightButton);
    // Row 3 wants 48 + 3 * 56 = 216, so the limit of 178 takes over.
    EXPECT_DOUBLE_EQ(library->property("options_menu_y").toDouble(), 178);
}

TEST_F(LibraryPageView, RowsOverflowThePageInsteadOfShrinking) {
    QList<LibraryGameItem> many;
    for (int i = 0; i < 12; ++i) many << game(QString::number(i), "Instalado");
    fill(many);
    const auto all = rows();
    ASSERT_EQ(all.size(), 12);
    EXPECT_DOUBLE_EQ(all[11]->height(), 48);
    // Twelve rows need 12 * 48 + 11 * 12 = 708, more than the whole window's 640. With their
    // height kept at 48, the last must end below the page.
    EXPECT_GT(window_rect(all[11]).bottom(), window_rect(page()).bottom());
}

TEST_F(LibraryPageView, HoverFadesTheRowBackground) {
    fill({game("a", "Instalado", true), game("b", "Não instalado")});
    auto* row = rows()[1];
    harness.hover(centre_of(row));
    // The colour fades in, so the test polls for the final value. The 2000 ms are an upper limit,
    // and the wait ends as soon as the colour is reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->property("color").value<QColor>() == QColor("#1b1b1b"); }, 2000));
    // This point lies right of the 240 wide list column, so the pointer leaves the row.
    harness.hover({600, 400});
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->property("color").value<QColor>().alpha() == 0; }, 2000));
    auto* selected_row = rows()[0];
    harness.hover(centre_of(selected_row));
    // Without this check the colour below could match simply because the hover had not arrived
    // yet.
    ASSERT_TRUE(find(selected_row, QStringLiteral("area"))->property("containsMouse").toBool());
    // The hover has been seen: a colour it brought would be where the row's fade is heading now.
    EXPECT_EQ(fade_target(selected_row), QColor("#222222")) << "selection wins over hover";
    EXPECT_EQ(selected_row->property("color").value<QColor>(), QColor("#222222"));
}

TEST_F(LibraryPageView, PageAndDetailReadTheLibraryStateOfTheWindow) {
    fill({game("a", "Instalado", true)});
    state.library().set_status_text(QStringLiteral("Download pausado"));
    state.library().set_selected_game_title(QStringLiteral("Nebula"));
    harness.settle();
    // Compares addresses: the page and the detail page must use the window's own library state, or
    // later changes to it would not show.
    EXPECT_EQ(page()->property("library").value<QObject*>(), &state.library());
    auto* detail = find(page(), QStringLiteral("gameDetailPage"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->property("library").value<QObject*>(), &state.library());
    EXPECT_EQ(find(detail, QStringLiteral("statusTitle"))->property("text").toString(), "Download pausado");
    EXPECT_EQ(find(detail, QStringLiteral("headerTitle"))->property("text").toString(), "Nebula");
}

}  // namespace
