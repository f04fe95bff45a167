// The library page's game detail view, manage bar, options menu and achievements: what they show for
// the window's state and which callbacks their clicks raise.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "launcher/frame/main_window_state.hpp"
#include "library/downloads_state.hpp"
#include "library/interface/library_folder_item.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "ui/image_cache.hpp"

#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::library;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Only an unlocked achievement carries a date; a locked one has an empty text, and the view has to
// supply its own word for it.
AchievementItem achievement(int i, bool unlocked) {
    AchievementItem item;
    item.display_name = QStringLiteral("Conquista %1").arg(i);
    item.description = QStringLiteral("Descrição %1").arg(i);
    item.unlocked = unlocked;
    item.unlocked_at_text = unlocked ? QStringLiteral("05/03/2024") : QString();
    item.global_percent_text = QStringLiteral("12% dos jogadores");
    return item;
}

// Loads the whole main window with one game that is selected but not installed, and records the
// callbacks as text in calls. Tests start from that state and change just the properties they are
// about.
class GameDetailView : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is loaded before the state is filled, so what the tests see has to come from
        // bindings that follow later changes.
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 900});
        ASSERT_NE(window, nullptr);
        LibraryGameItem row;
        row.id = QStringLiteral("emberfold");
        row.title = QStringLiteral("Emberfold");
        row.status = QStringLiteral("Não instalado");
        row.available = true;
        row.selected = true;
        // The list row and the selected game's properties are separate parts of the state. Nothing
        // here copies one to the other, so both are filled by hand and have to name the same game.
        state.library().library_games().set_rows({row});
        state.library().set_library_has_games(true);
        state.library().set_selected_game_id(QStringLiteral("emberfold"));
        state.library().set_selected_game_title(QStringLiteral("Emberfold"));
        state.library().set_selected_game_version(QStringLiteral("1.0.0"));
        state.library().on_run_game_action().set_handler([this] { calls << "run_game_action"; });
        state.downloads().on_cancel_download().set_handler([this] { calls << "cancel_download"; });
        // Cancelling by game id is recorded under another name than the plain cancel above, so a
        // test can tell which of the two a button raised.
        state.downloads().on_cancel_game_download().set_handler(
            [this](QString id) { calls << "cancel_game_download " + id; });
        state.library().on_open_game_folder().set_handler([this] { calls << "open_game_folder"; });
        state.library().on_check_game_files().set_handler([this] { calls << "check_game_files"; });
        state.library().on_uninstall_game().set_handler([this] { calls << "uninstall_game"; });
        state.top_bar().on_start_launcher_update().set_handler([this] { calls << "start_launcher_update"; });
        // The page number goes into the record, because several links raise this callback and
        // differ only in that number.
        state.on_refresh_all().set_handler([this](int page) { calls << QStringLiteral("refresh_all %1").arg(page); });
        state.library().on_open_game_properties().set_handler(
            [this](QString id) { calls << "open_game_properties " + id; });
        // Takes selections without recording them, so calls holds only the actions the tests
        // compare.
        state.library().on_select_game().set_handler([](QString) {});
        harness.settle();
    }

    QQuickItem* page() { return find(window->contentItem(), QStringLiteral("libraryPage")); }
    QQuickItem* detail() { return find(window->contentItem(), QStringLiteral("gameDetailPage")); }
    // Searching below the detail page keeps items of the same name elsewhere in the window out of
    // the result.
    QQuickItem* in_detail(const char* name) { return find(detail(), QString::fromLatin1(name)); }
    // Gives what a QML Loader currently holds. The result is null both when the loader is not
    // found and when it has nothing loaded, so a slot's name has to match the QML exactly for an
    // absence check to mean anything.
    QQuickItem* loaded(const char* loader) {
        auto* item = in_detail(loader);
        return item ? item->property("item").value<QQuickItem*>() : nullptr;
    }
    // Takes an item instead of a name, so the result of a nested search can be passed straight in;
    // a search that found nothing fails here before the harness gets the pointer.
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        harness.click_item(item);
        harness.settle();
    }
    // Opens the menu by writing the page's properties instead of clicking a list row. The game's
    // id, name and install flag are written before the open flag, so the menu appears with its
    // data in place. The installed argument is the menu's own and does not touch the selected
    // game's state.
    void open_options_menu(bool installed) {
        page()->setProperty("options_menu_game_id", "emberfold");
        page()->setProperty("options_menu_game_name", "Emberfold");
        page()->setProperty("options_menu_game_installed", installed);
        page()->setProperty("options_menu_open", true);
        harness.settle();
    }
    // The menu is searched from the page, not from the detail view, and is null while it does not
    // exist.
    QQuickItem* menu() { return find(page(), QStringLiteral("gameOptionsMenu")); }

    // Declared before the harness, so the state outlives the harness that was handed a pointer to
    // it.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList calls;
};

TEST_F(GameDetailView, StatusPillSituationAndStudioLineFollowTheInstallState) {
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(in_detail("pillText")->property("text").toString(), "PRONTO PARA INSTALAR");
    EXPECT_EQ(colour_of(in_detail("pillText")), QColor("#60a5fa"));
    // Eight digits mean alpha first in Qt: 26 hex is 38 of 255, so the pill is the blue #3b82f6 at
    // about 15 % opacity.
    EXPECT_EQ(colour_of(in_detail("statusPill")), QColor("#263b82f6"));
    EXPECT_EQ(find(in_detail("situationRow"), "value")->property("text").toString(), "Não instalado");
    EXPECT_EQ(colour_of(find(in_detail("situationRow"), "value")), QColor("#f87171"));
    EXPECT_EQ(find(in_detail("folderRow"), "value")->property("text").toString(), "—");
    // Without a developer the line begins at the version, with no empty studio part and no
    // separator.
    EXPECT_EQ(in_detail("studioLine")->property("text").toString(), "Versão: 1.0.0");

    state.library().set_selected_game_installed(true);
    state.library().set_selected_game_developer(QStringLiteral("Orvek Studios"));
    state.library().set_library_folder_label(QStringLiteral("Principal"));
    harness.settle();
    EXPECT_EQ(in_detail("pillText")->property("text").toString(), "INSTALADO & PRONTO");
    // The border is an object of its own, so its colour takes two steps: first the border object,
    // then that object's colour property.
    EXPECT_EQ(in_detail("statusPill")->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor("#22c55e"));
    EXPECT_EQ(colour_of(in_detail("statusPill")), QColor("#2622c55e"));
    EXPECT_EQ(find(in_detail("situationRow"), "value")->property("text").toString(), "Instalado");
    EXPECT_EQ(find(in_detail("folderRow"), "value")->property("text").toString(), "Principal");
    EXPECT_EQ(in_detail("studioLine")->property("text").toString(), "Estúdio: Orvek Studios • Versão: 1.0.0");

    // Files a check found damaged: the art says the game needs a repair, in amber.
    state.library().set_selected_game_needs_repair(true);
    // Installed and in need of repair are both true now. The repair wins in the pill, while the
    // situation row goes on saying that the game is installed.
    harness.settle();
    EXPECT_EQ(in_detail("pillText")->property("text").toString(), "PRECISA DE REPARO");
    EXPECT_EQ(colour_of(in_detail("pillText")), QColor("#f59e0b"));
    EXPECT_EQ(find(in_detail("situationRow"), "value")->property("text").toString(), "Instalado");
}

TEST_F(GameDetailView, PrimaryButtonColourAndLabelFollowTheAction) {
    struct Case {
        const char* action;
        bool enabled;
        const char* colour;
        const char* label_colour;
    };
    // The enabled flag comes before the action: "play" is green while enabled and has the same
    // grey as the disabled "secondary" once it is not.
    const Case cases[] = {
        {"play", true, "#22c55e", "#ffffff"},       {"download", true, "#2563eb", "#ffffff"},
        {"cancel", true, "#ef4444", "#ffffff"},     {"primary", true, "#2b2b2b", "#ffffff"},
        {"secondary", false, "#222222", "#6f6f6f"}, {"play", false, "#222222", "#6f6f6f"},
    };
    for (const Case& c : cases) {
        state.library().set_selected_game_action(QString::fromLatin1(c.action));
        // The label stays the same in all cases, which shows that the text comes from the state
        // and is not derived from the action key.
        state.library().set_selected_game_action_label(QStringLiteral("RÓTULO"));
        state.library().set_selected_game_action_enabled(c.enabled);
        harness.settle();
        // The colour fades into the new one.
        (void)QTest::qWaitFor([&] { return colour_of(in_detail("primaryButton")) == QColor(c.colour); }, 2000);
        EXPECT_EQ(colour_of(in_detail("primaryButton")), QColor(c.colour)) << c.action << c.enabled;
        EXPECT_EQ(colour_of(in_detail("primaryLabel")), QColor(c.label_colour)) << c.action;
        EXPECT_EQ(in_detail("primaryLabel")->property("text").toString(), "RÓTULO");
    }
    // A disabled button reports no click.
    click(in_detail("primaryButton"));
    EXPECT_TRUE(calls.isEmpty());
    state.library().set_selected_game_action_enabled(true);
    harness.settle();
    click(in_detail("primaryButton"));
    EXPECT_EQ(calls, QStringList{"run_game_action"});
}

TEST_F(GameDetailView, ConditionalSlotsExistExactlyWhileTheirConditionHolds) {
    // The slots are loaders, so a slot counts as present only while it holds an item. Slots 0 and
    // 1, 2 and 3, and 4 and 5 swap with each other in this test; slots 6, 7, 8 and 10 simply
    // appear.
    auto exists = [&](const char* loader) { return loaded(loader) != nullptr; };
    EXPECT_TRUE(exists("slot1PartB"));
    EXPECT_FALSE(exists("slot0PartA"));
    EXPECT_TRUE(exists("slot5IconButton"));
    EXPECT_FALSE(exists("slot4PartC"));
    EXPECT_TRUE(exists("slot3ManageMenu"));
    EXPECT_FALSE(exists("slot2NotReleasedNotice"));
    EXPECT_FALSE(exists("slot6Achievements"));
    EXPECT_FALSE(exists("slot7About"));
    EXPECT_FALSE(exists("slot8PartD"));
    EXPECT_FALSE(exists("slot10CancelButton"));

    QImage art(32, 32, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::red);
    // The picture is made in memory and put into the image cache under a test key, so no file or
    // download is needed for the art slots to fill.
    state.library().set_selected_game_hero(ImageCache::shared()->insert(QStringLiteral("test/hero"), art));
    state.library().set_selected_game_cover(ImageCache::shared()->insert(QStringLiteral("test/cover"), art));
    state.library().set_selected_game_version_available(false);
    state.library().set_achievements_total(3);
    state.library().set_selected_game_description(QStringLiteral("Um mundo."));
    state.downloads().set_show_download_progress(true);
    state.library().set_status_detail_text(QStringLiteral("Preparando arquivos no staging..."));
    state.downloads().set_download_paused(true);
    state.library().set_selected_game_has_download(true);
    harness.settle();
    EXPECT_TRUE(exists("slot0PartA"));
    EXPECT_FALSE(exists("slot1PartB"));
    EXPECT_TRUE(exists("slot4PartC"));
    EXPECT_FALSE(exists("slot5IconButton"));
    EXPECT_TRUE(exists("slot2NotReleasedNotice"));
    EXPECT_FALSE(exists("slot3ManageMenu"));
    EXPECT_EQ(find(loaded("slot2NotReleasedNotice"), "message")->property("text").toString(),
              "A versão deste jogo para o seu sistema (LINUX) ainda não foi lançada.");
    EXPECT_TRUE(exists("slot6Achievements"));
    EXPECT_TRUE(exists("slot7About"));
    EXPECT_TRUE(exists("slot8PartD"));
    EXPECT_EQ(in_detail("statusDetail")->property("text").toString(), "Preparando arquivos no staging...");
    EXPECT_TRUE(exists("slot10CancelButton"));

    // The card's cancel names its game, which may be waiting in the queue rather than downloading.
    click(in_detail("gameDownloadCancelButton"));
    // The record has to show the cancel by id; the plain cancel would appear as "cancel_download"
    // and fail the comparison.
    EXPECT_EQ(calls, QStringList{"cancel_game_download emberfold"});
}

// While the banner shows, the big title's slot takes no room: the description opens the column.
TEST_F(GameDetailView, TheDescriptionOpensTheInformationColumnWhileTheBannerShows) {
    state.library().set_selected_game_description(QStringLiteral("Um mundo."));
    harness.settle();
    // Distance from the top of the information column to the description, both in window
    // coordinates, so scrolling does not change it.
    const auto gap_above = [&] {
        return window_rect(in_detail("description")).y() - window_rect(in_detail("infoColumn")).y();
    };
    ASSERT_NE(loaded("slot1PartB"), nullptr);
    // With the title slot in place, the description starts after the slot's height and 14 px of
    // spacing.
    EXPECT_DOUBLE_EQ(gap_above(), loaded("slot1PartB")->height() + 14);

    QImage art(32, 32, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::red);
    state.library().set_selected_game_hero(ImageCache::shared()->insert(QStringLiteral("test/banner"), art));
    harness.settle();
    // Exactly zero also rules out the spacing: a slot that only shrank to no height but kept its
    // place in the column would still push the description down by 14 px.
    EXPECT_DOUBLE_EQ(gap_above(), 0);
}

TEST_F(GameDetailView, ProgressBarFillFollowsTheDownloadFraction) {
    state.downloads().set_show_download_progress(true);
    state.downloads().set_download_progress(0.5);
    harness.settle();
    auto* bar = loaded("slot8PartD");
    ASSERT_NE(bar, nullptr);
    // The detail page is what the 240 px list column leaves of the window.
    EXPECT_DOUBLE_EQ(detail()->width(), 1280 - 240);
    // Worked through: the page is 1040 px wide, the bar 1040 - 48 = 992, and at a fraction of 0.5
    // the fill is 496.
    EXPECT_DOUBLE_EQ(bar->width(), detail()->width() - 48);
    EXPECT_DOUBLE_EQ(find(bar, "fill")->width(), (detail()->width() - 48) * 0.5);
}

TEST_F(GameDetailView, ManageBarOffersTheInstalledGamesEntriesAndRaisesTheirCallbacks) {
    // The bar stays loaded when the game becomes installed, so this pointer serves the whole test
    // while the entries inside the bar come and go.
    auto* bar = loaded("slot3ManageMenu");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(find(bar, "gameManageVerifyItem"), nullptr);
    EXPECT_EQ(find(bar, "gameManageUninstallItem"), nullptr);
    // Clicked before the game is installed, as the folder button is offered in both states; its
    // entry therefore comes first in the recorded calls.
    click(find(bar, "openFolderButton"));

    state.library().set_selected_game_installed(true);
    state.library().set_library_folder_label(QStringLiteral("Jogos"));
    harness.settle();
    EXPECT_NE(find(bar, "gameManageIconItem"), nullptr);
    // Searched in two steps, because "label" is a name that other entries use as well.
    EXPECT_EQ(find(find(bar, "gameManageIconItem"), "label")->property("text").toString(), "Jogos");
    // The move entry needs two library folders.
    EXPECT_EQ(find(bar, "gameManageMoveItem"), nullptr);
    click(find(bar, "gameManageVerifyItem"));
    click(find(bar, "gameManageUninstallItem"));
    EXPECT_EQ(calls, (QStringList{"open_game_folder", "check_game_files", "uninstall_game"}));
}

// While the selected game launches or runs, "Desinstalar Jogo" and the move entries stay in place but
// take no clicks, in the manage bar and in the options menu alike.
TEST_F(GameDetailView, UninstallAndMoveAreDisabledWhileTheSelectedGameLaunchesOrRuns) {
    // The fixture does not listen for this callback, so the test adds its own recorder.
    state.library().on_open_move_install().set_handler([this](QString id) { calls << "open_move_install " + id; });
    LibraryFolderItem first;
    first.path = QStringLiteral("/games");
    LibraryFolderItem second;
    second.path = QStringLiteral("/fast");
    // Two folders are needed for the move entries to exist at all; without them the checks for
    // disabled entries would have nothing to look at.
    state.library().library_folder_rows().set_rows({first, second});
    state.library().set_selected_game_installed(true);
    state.library().set_selected_game_running(true);
    harness.settle();
    auto* bar = loaded("slot3ManageMenu");
    ASSERT_NE(bar, nullptr);
    for (const char* name : {"gameManageMoveItem", "gameManageUninstallItem"}) {
        ASSERT_NE(find(bar, name), nullptr) << name;
        EXPECT_FALSE(find(bar, name)->isEnabled()) << name;
        // Clicked although disabled: besides the flag, the test wants proof that nothing is
        // raised.
        click(find(bar, name));
    }
    open_options_menu(true);
    for (const char* name : {"gameOptionsMoveItem", "gameOptionsUninstallItem"}) {
        ASSERT_NE(find(menu(), name), nullptr) << name;
        EXPECT_FALSE(find(menu(), name)->isEnabled()) << name;
        click(find(menu(), name));
    }
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();

    // Once the session has ended they work again.
    page()->setProperty("options_menu_open", false);
    state.library().set_selected_game_running(false);
    harness.settle();
    click(find(bar, "gameManageMoveItem"));
    click(find(bar, "gameManageUninstallItem"));
    // Moving names the game it is for, while uninstalling carries no id and acts on the selected
    // game.
    EXPECT_EQ(calls, (QStringList{"open_move_install emberfold", "uninstall_game"}));
}

TEST_F(GameDetailView, HeaderAndHubButtonsRaiseTheirCallbacks) {
    click(find(in_detail("checkUpdatesButton"), "area"));
    // The store and community links share one callback and are told apart by the page number, 0
    // and 2.
    click(find(in_detail("storeLink"), "area"));
    click(find(in_detail("communityLink"), "area"));
    EXPECT_EQ(calls, (QStringList{"start_launcher_update", "refresh_all 0", "refresh_all 2"}));
}

TEST_F(GameDetailView, AchievementRowsHideFromTheSeventhUntilTheToggleExpandsThem) {
    window->resize(1280, 1800);  // the whole section in view, toggle included
    QList<AchievementItem> rows;
    // Rows 0 to 2 are unlocked and 3 to 6 locked, which gives the checks below one of each kind on
    // both sides of the boundary.
    for (int i = 0; i < 7; ++i) rows << achievement(i, i < 3);
    state.library().achievement_rows().set_rows(rows);
    // The total is set apart from the rows: the progress text uses 3 of 12, which is 25 %, while
    // the toggle counts the 7 rows there are.
    state.library().set_achievements_total(12);
    state.library().set_achievements_unlocked(3);
    harness.settle();
    auto* section = loaded("slot6Achievements");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(find(section, "progressText")->property("text").toString(), "3 de 12 (25%)");

    QList<QQuickItem*> items;
    // The row items are children of the parent of the item named "rows", so the search goes up one
    // level and then filters by object name.
    for (QQuickItem* child : find(section, "rows")->parentItem()->childItems())
        if (child->objectName() == QStringLiteral("gameAchievementRow")) items << child;
    ASSERT_EQ(items.size(), 7);
    EXPECT_DOUBLE_EQ(items[5]->height(), 52);
    // The seventh row is kept with a height of zero instead of being left out. That is why seven
    // items are found, and why the same pointer can be checked after expanding and collapsing.
    EXPECT_DOUBLE_EQ(items[6]->height(), 0);
    EXPECT_EQ(find(items[0], "status")->property("text").toString(), "05/03/2024");
    EXPECT_EQ(colour_of(find(items[0], "status")), QColor("#22c55e"));
    EXPECT_EQ(find(items[4], "status")->property("text").toString(), "Bloqueada");
    EXPECT_EQ(colour_of(find(items[4], "name")), QColor("#a3a3a3"));

    auto* toggle = find(section, "gameAchievementsToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(find(toggle, "label")->property("text").toString(), "Ver todas as 7 conquistas");
    click(toggle);
    // The expanded flag is a property of the page, not of the achievements section.
    EXPECT_TRUE(page()->property("achievements_expanded").toBool());
    EXPECT_EQ(find(toggle, "label")->property("text").toString(), "Mostrar menos");
    EXPECT_DOUBLE_EQ(items[6]->height(), 52);
    click(toggle);
    EXPECT_DOUBLE_EQ(items[6]->height(), 0);

    // Six rows: no toggle.
    rows.removeLast();
    // New rows may replace the row items, so the pointers collected above are not used from here
    // on.
    state.library().achievement_rows().set_rows(rows);
    harness.settle();
    // The toggle is absent and not merely hidden, because six rows fit without it.
    EXPECT_EQ(find(section, "gameAchievementsToggle"), nullptr);
}

TEST_F(GameDetailView, OptionsMenuEntriesFollowTheInstallStateAndCloseBeforeRaising) {
    open_options_menu(false);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(find(find(menu(), "primaryEntry"), "label")->property("text").toString(), "Instalar Jogo");
    EXPECT_EQ(find(menu(), "gameOptionsVerifyItem"), nullptr);
    EXPECT_EQ(find(menu(), "gameOptionsUninstallItem"), nullptr);
    // Without the verify and uninstall entries the frame is 163 px high; with them it is 230, so
    // the two add 67 px.
    EXPECT_DOUBLE_EQ(find(menu(), "frame")->height(), 163);
    EXPECT_DOUBLE_EQ(find(menu(), "frame")->x(), 210);
    click(find(menu(), "propertiesEntry"));
    EXPECT_FALSE(page()->property("options_menu_open").toBool());
    EXPECT_EQ(calls, QStringList{"open_game_properties emberfold"});

    // An installed game whose card repairs or updates it: the entry says what the card's button does.
    state.library().set_selected_game_action(QStringLiteral("download"));
    state.library().set_selected_game_action_label(QStringLiteral("INSTALAR"));
    open_options_menu(true);
    EXPECT_EQ(find(find(menu(), "primaryEntry"), "label")->property("text").toString(), "Instalar Jogo");
    click(find(menu(), "primaryEntry"));
    EXPECT_EQ(calls.last(), "run_game_action");
    // Takes this extra entry out again, so the full comparison further down lists only the other
    // clicks.
    calls.removeLast();
    state.library().set_selected_game_action(QStringLiteral("play"));
    state.library().set_selected_game_action_label(QStringLiteral("JOGAR"));

    open_options_menu(true);
    EXPECT_EQ(find(find(menu(), "primaryEntry"), "label")->property("text").toString(), "Jogar Agora");
    EXPECT_NE(find(menu(), "gameOptionsVerifyItem"), nullptr);
    // No library folders were set in this test, so an installed game still gets no move entry.
    EXPECT_EQ(find(menu(), "gameOptionsMoveItem"), nullptr);
    EXPECT_DOUBLE_EQ(find(menu(), "frame")->height(), 230);
    click(find(menu(), "gameOptionsUninstallItem"));
    EXPECT_FALSE(page()->property("options_menu_open").toBool());

    open_options_menu(true);
    // Each entry closes the menu, so it has to be opened again before the next one is clicked. The
    // store entry raises the same refresh of page 0 as the store link in the header.
    click(find(menu(), "storeEntry"));
    open_options_menu(true);
    click(find(menu(), "primaryEntry"));
    EXPECT_EQ(calls,
              (QStringList{"open_game_properties emberfold", "uninstall_game", "refresh_all 0", "run_game_action"}));

    // A press outside the frame closes the menu without raising anything.
    open_options_menu(true);
    // The point lies well outside the frame, and a right press is used, so closing does not depend
    // on the left button.
    harness.click({1000, 800}, Qt::RightButton);
    harness.settle();
    EXPECT_FALSE(page()->property("options_menu_open").toBool());
    // Still the four calls compared above, so the press that closed the menu raised nothing.
    EXPECT_EQ(calls.size(), 4);
}

// From the window's minimum size up, the page is as wide as the window and scrolls only down: every
// button and chip of the information column lies inside it, left of the whole action card, and the
// compatibility row and the manage bar keep one line while it holds them and wrap where it does not.
TEST(GameDetailFit, EveryButtonAndChipLiesInsideTheWindowAndNothingScrollsSideways) {
    // The three situations give the manage bar different contents: only the folder button, then
    // the installed game's entries, and with a second folder the move entry as well.
    enum class Install { kNone, kDefaultFolder, kSecondFolder };
    struct Case {
        QSize size;
        Install install;
    };
    // Three sizes times three install situations make nine cases, with the smallest window first.
    std::vector<Case> cases;
    for (const QSize size : {QSize{980, 580}, QSize{1040, 640}, QSize{1280, 800}})
        for (const Install install : {Install::kNone, Install::kDefaultFolder, Install::kSecondFolder})
            cases.push_back({size, install});
    for (const Case& c : cases) {
        const bool installed = c.install != Install::kNone;
        const QString label = QStringLiteral("%1 x %2, %3")
                                  .arg(c.size.width())
                                  .arg(c.size.height())
                                  .arg(c.install == Install::kNone            ? "not installed"
                                       : c.install == Install::kDefaultFolder ? "installed"
                                                                              : "in the second folder");
        SCOPED_TRACE(label.toStdString());
        // State, harness and window are new for each case, so no layout from an earlier size or
        // install state carries over.
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        QmlHarness harness;
        QQuickWindow* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, c.size);
        ASSERT_NE(window, nullptr);
        LibraryGameItem row;
        row.id = QStringLiteral("emberfold");
        row.title = QStringLiteral("Emberfold");
        row.status = installed ? QStringLiteral("Instalado") : QStringLiteral("Não instalado");
        row.available = true;
        row.selected = true;
        auto& library = state.library();
        library.library_games().set_rows({row});
        library.set_library_has_games(true);
        library.set_selected_game_title(row.title);
        library.set_selected_game_version(QStringLiteral("1.4.2"));
        library.set_selected_game_developer(QStringLiteral("Orvek Studios"));
        library.set_selected_game_description(QStringLiteral("Um mundo procedural de exploração e construção."));
        library.set_selected_game_installed(installed);
        // All three platforms and a play time are set, so the compatibility row has its five
        // pieces and is as full as this test can make it.
        library.set_selected_game_supports_windows(true);
        library.set_selected_game_supports_linux(true);
        library.set_selected_game_supports_macos(true);
        library.set_selected_game_last_played(QStringLiteral("12h 30m"));
        library.set_selected_game_action_label(installed ? QStringLiteral("JOGAR") : QStringLiteral("INSTALAR"));
        LibraryFolderItem first;
        first.label = QStringLiteral("Biblioteca Padrão");
        LibraryFolderItem second;
        second.label = QStringLiteral("SSD Externo");
        // The second folder is what brings the move entry; with one folder the bar does without
        // it.
        if (c.install == Install::kSecondFolder)
            library.library_folder_rows().set_rows({first, second});
        else
            library.library_folder_rows().set_rows({first});
        if (installed)
            library.set_library_folder_label(c.install == Install::kSecondFolder ? second.label : first.label);
        harness.settle();

        QQuickItem* detail = find(window->contentItem(), QStringLiteral("gameDetailPage"));
        ASSERT_NE(detail, nullptr);
        // An item that is not found gives an empty rectangle. The checks for a width above zero
        // therefore also prove that the item exists, and they come before the checks of its edges.
        const auto rect = [detail](const char* name) {
            QQuickItem* item = find(detail, QString::fromLatin1(name));
            return item == nullptr ? QRectF() : window_rect(item);
        };
        QQuickItem* scroll = find(detail, QStringLiteral("scroll"));
        // Content no wider than the scroll area leaves nothing to scroll sideways.
        EXPECT_LE(scroll->property("contentWidth").toReal(), scroll->width());
        EXPECT_LE(rect("content").right(), c.size.width());

        const QRectF column = rect("infoColumn");
        const QRectF card = rect("actionCard");
        EXPECT_GE(card.width(), 260);
        EXPECT_LE(column.right(), card.left());
        EXPECT_LE(card.right(), c.size.width());
        for (const char* name : {"pillText", "studioLine", "headerTitle", "checkUpdatesButton", "primaryButton"}) {
            EXPECT_GT(rect(name).width(), 0) << name;
            EXPECT_GE(rect(name).left(), 0) << name;
            EXPECT_LE(rect(name).right(), c.size.width()) << name;
        }
        EXPECT_LE(rect("pillText").right(), card.right()) << "the pill is whole";

        // Each row: its pieces inside the column, none over another; on one line exactly while the
        // column can widen to hold it beside the card at its minimum, wrapped otherwise.
        const double room = detail->width() - 64 - 24 - 260;
        const auto check_row = [&](const char* row_name, std::vector<const char*> names, double extra_gap) {
            // Starts with the gaps: 10 px between neighbours plus the extra gap, so the five
            // compatibility pieces with an extra 4 begin at 44. The loop then adds the width of
            // each piece.
            double one_line = extra_gap + 10.0 * (names.size() - 1);
            std::vector<QRectF> placed;
            for (const char* name : names) {
                const QRectF piece = rect(name);
                // The assertion returns from this lambda only; the remaining checks of the case
                // still run.
                ASSERT_GT(piece.width(), 0) << name;
                EXPECT_GE(piece.left(), column.left()) << name;
                EXPECT_LE(piece.right(), column.right()) << name;
                // Each piece is compared with those placed before it, which covers every pair
                // once. Rectangles that only share an edge do not count as intersecting.
                for (const QRectF& other : placed) EXPECT_FALSE(piece.intersects(other)) << name;
                placed.push_back(piece);
                one_line += piece.width();
            }
            // The piece whose bottom edge is furthest down. The list must not be empty here, as a
            // maximum of nothing is undefined.
            const auto lowest = std::ranges::max(placed, {}, [](const QRectF& r) { return r.bottom(); });
            if (one_line <= room) {
                for (const QRectF& piece : placed) EXPECT_EQ(piece.y(), placed.front().y()) << row_name;
            } else {
                EXPECT_GT(lowest.y(), placed.front().y()) << row_name << " wraps";
                // Wrapping is accepted only after the card has given up all the width it can; a
                // card still wider than 260 px means the column could have grown instead.
                EXPECT_EQ(card.width(), 260) << row_name << " wraps only beside the card at its minimum";
            }
            // The row has to end exactly where its lowest piece ends, so a second line neither
            // spills into what follows nor leaves a gap.
            EXPECT_EQ(rect(row_name).bottom(), lowest.bottom()) << row_name << " holds its lines";
        };
        // The play-time chip stands 14 px after the last badge.
        check_row("compatibilityRow",
                  {"compatibilityLabel", "badgeWindows", "badgeLinux", "badgeMacos", "playtimeChip"}, 4);
        // The list of names has to match the entries the install state offers, because a missing
        // piece has no width and fails the check.
        if (installed && c.install == Install::kSecondFolder)
            check_row("gameManageMenu",
                      {"openFolderButton", "gameManageVerifyItem", "gameManageMoveItem", "gameManageUninstallItem",
                       "gameManageIconItem"},
                      0);
        else if (installed)
            check_row("gameManageMenu",
                      {"openFolderButton", "gameManageVerifyItem", "gameManageUninstallItem", "gameManageIconItem"}, 0);
        else
            check_row("gameManageMenu", {"openFolderButton"}, 0);
        if (installed) {
            QQuickItem* chip = find(detail, QStringLiteral("gameManageIconItem"));
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(find(chip, QStringLiteral("label"))->property("text").toString(),
                      c.install == Install::kSecondFolder ? second.label : first.label);
            // These folder names are short enough to be shown whole: the bar wraps before the chip
            // starts cutting its label.
            EXPECT_FALSE(find(chip, QStringLiteral("label"))->property("truncated").toBool());
        }
    }
}

// The action card takes its 38 % share while the information column's rows fit beside it, and never
// less than 260 px: a folder name too long for the column is shortened inside the chip.
TEST(GameDetailFit, TheInformationColumnWidensForTheManageBarWhileTheCardKeepsItsMinimum) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 800});
    ASSERT_NE(window, nullptr);
    LibraryGameItem row;
    row.id = QStringLiteral("emberfold");
    row.title = QStringLiteral("Emberfold");
    row.available = true;
    state.library().library_games().set_rows({row});
    state.library().set_library_has_games(true);
    harness.settle();
    QQuickItem* detail = find(window->contentItem(), QStringLiteral("gameDetailPage"));
    ASSERT_NE(detail, nullptr);
    // Not installed, the row and the bar leave the card its 38 % of what the 32 px insets and the
    // 24 px gap leave of the 1040 px page, less the strip of the scroll bar beside the page's body.
    ASSERT_EQ(find(detail, QStringLiteral("scroll"))->property("availableWidth").toDouble(), 1040 - 10);
    // 1040 - 10 - 64 - 24 leaves 942 px, and 38 % of that is 357.96.
    const double share = (1040 - 10 - 64 - 24) * 38.0 / 100;
    EXPECT_DOUBLE_EQ(window_rect(find(detail, QStringLiteral("actionCard"))).width(), share);

    state.library().set_selected_game_installed(true);
    // One word of 120 letters offers no place to break a line, so neither wrapping nor a wider
    // column can make it fit.
    state.library().set_library_folder_label(QString(120, QLatin1Char('w')));
    harness.settle();
    // A folder name wider than the column: the card at its minimum, the chip shortened to the column.
    const QRectF column = window_rect(find(detail, QStringLiteral("infoColumn")));
    // The card has given up about 98 px, from 357.96 down to 260, and stops there whatever the
    // column still lacks.
    EXPECT_EQ(window_rect(find(detail, QStringLiteral("actionCard"))).width(), 260);
    QQuickItem* chip = find(detail, QStringLiteral("gameManageIconItem"));
    ASSERT_NE(chip, nullptr);
    EXPECT_LE(window_rect(chip).right(), column.right());
    // The chip keeps inside the column because its label is cut, so both are checked: the edge
    // above and the shortened text here.
    EXPECT_TRUE(find(chip, QStringLiteral("label"))->property("truncated").toBool());
}

}  // namespace
