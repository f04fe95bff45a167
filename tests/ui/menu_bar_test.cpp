// The menu bar's five drop-downs in the main window: what each entry raises and writes, how the
// presence entries and the update entry follow the window's state, and where everything lies.

#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/library_state.hpp"
#include "social/friends_state.hpp"

#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Label colours of an ordinary entry: kText at rest and kWhite while hovered. Entries with a
// colour of their own are listed in the tests.
const QColor kText("#d9d9d9");
const QColor kWhite("#ffffff");

// Handlers for the entries' callbacks write to one shared log, raised. Tests compare the whole
// list, so a missing call, a second call and a call to the wrong handler all fail the same check.
class MenuBarView : public ::testing::Test {
protected:
    // The handlers and the signed-in flag are in place before the window loads, so the QML starts
    // in its signed-in form and anything raised while loading would be logged too.
    void SetUp() override {
        // Each callback notes whether the menu had already closed when it ran.
        auto note = [this](QString what) {
            // The suffix turns a wrong order into a failed comparison: an entry that calls back
            // before closing logs "sign_out (menu still open)", which does not equal "sign_out".
            raised << (state.open_menu() == 0 ? what : what + QStringLiteral(" (menu still open)"));
        };
        // Generic, so that callback slots of different types can be passed. The handler copies
        // note and the name because it outlives the locals of SetUp.
        auto on = [note](auto& slot, const char* name) {
            slot.set_handler([note, name = QString::fromLatin1(name)] { note(name); });
        };
        on(state.account().on_switch_account(), "switch_account");
        on(state.account().on_sign_out(), "sign_out");
        on(state.account().on_sign_out_everywhere(), "sign_out_everywhere");
        // Reads the chosen key at the moment of the call, so the log also proves that the entry
        // wrote the choice before raising the callback. Choosing away must give
        // "set_presence_status away, chosen away".
        state.account().on_set_presence_status().set_handler([this, note](const QString& key) {
            note(
                QStringLiteral("set_presence_status %1, chosen %2").arg(key, state.account().chosen_presence_status()));
        });
        on(state.top_bar().on_start_launcher_update(), "start_launcher_update");
        on(state.on_open_settings(), "open_settings");
        on(state.on_quit_launcher(), "quit_launcher");
        state.on_refresh_all().set_handler([note](int page) { note(QStringLiteral("refresh_all %1").arg(page)); });
        on(state.friends().on_open_friends_window(), "open_friends_window");
        // Opening the friends panel is a property change and not a callback, so it is logged from
        // the change signal. Closing it, as the tests do between rows, logs nothing.
        QObject::connect(&state.friends(), &halvenport::social::FriendsState::friends_panel_open_changed, &state,
                         [this, note] {
                             if (state.friends().friends_panel_open())
                                 note(QStringLiteral("friends panel on its list"));
                         });
        on(state.on_open_recent_players(), "open_recent_players");
        on(state.on_open_server_browser(), "open_server_browser");
        on(state.library().on_check_game_files(), "check_game_files");
        on(state.library().on_open_game_folder(), "open_game_folder");
        on(state.on_open_support(), "open_support");
        on(state.on_open_privacy_policy(), "open_privacy_policy");
        on(state.on_open_legal_info(), "open_legal_info");
        on(state.on_open_subscriber_agreement(), "open_subscriber_agreement");
        on(state.on_open_system_report(), "open_system_report");
        on(state.on_open_system_info(), "open_system_info");
        on(state.on_open_about_window(), "open_about_window");
        state.account().set_signed_in(true);
        // The size matters to the tests: the rectangles in the geometry table and the point used
        // by unhover must lie within 1040 by 640.
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1040, 640});
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    QQuickItem* item(const QString& name) { return find(root, name); }
    // Searches below a given parent. Names such as label, separator1 and libraryEntry occur in
    // more than one menu, so a search from the root could return an item of another one.
    QQuickItem* item_in(QQuickItem* parent, const QString& name) { return find(parent, name); }
    // Opens a menu by writing the state, without going through its title button. Returns null if
    // the drop-down was not created, so callers check it before use.
    QQuickItem* open(int menu) {
        state.set_open_menu(menu);
        harness.settle();
        return item(menu_name(menu));
    }
    // The number indexes the table directly and must lie between 0 and 5; 0, no menu, gives an
    // empty name.
    static QString menu_name(int menu) {
        static const char* names[] = {"", "launcherMenu", "viewMenu", "friendsMenu", "gamesMenu", "helpMenu"};
        return QString::fromLatin1(names[menu]);
    }
    // Waits for the entry's background animation to end.
    QColor settled_background(QQuickItem* entry, const QColor& expected) {
        (void)QTest::qWaitFor([&] { return colour_of(entry) == expected; }, 3000);
        // Returns the colour actually reached, even after a timeout, so that the caller's
        // comparison can print it beside the expected one.
        return colour_of(entry);
    }
    // Somewhere on the page, away from every drop-down.
    void unhover() { harness.hover({1000, 600}); }

    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

TEST_F(MenuBarView, EveryEntryClosesItsMenuThenRaisesItsCallbackOnce) {
    // label is the visible text and raised the single log entry expected. The friend list row
    // reads "0 amigos" because no friends were set in this fixture.
    const struct {
        int menu;
        const char* entry;
        const char* label;
        const char* raised;
    } cases[] = {
        {1, "switchAccountEntry", "Trocar Conta", "switch_account"},
        {1, "signOutEntry", "Finalizar Sessão", "sign_out"},
        {1, "signOutEverywhereEntry", "Sair de todos os dispositivos", "sign_out_everywhere"},
        {1, "presenceEntry", "Ficar Offline", "set_presence_status offline, chosen offline"},
        {1, "updateEntry", "Verificar se há atualizações...", "start_launcher_update"},
        {1, "settingsEntry", "Configurações", "open_settings"},
        {1, "quitEntry", "Sair do Halvenport", "quit_launcher"},
        {2, "libraryEntry", "Biblioteca", "refresh_all 1"},
        {2, "downloadsEntry", "Downloads", "refresh_all 4"},
        {2, "friendsEntry", "Amigos e Conversas", "friends panel on its list"},
        {2, "playersEntry", "Jogadores", "open_recent_players"},
        {2, "serversEntry", "Servidores", "open_server_browser"},
        {2, "inventoryEntry", "Inventário", "refresh_all 3"},
        {2, "newsEntry", "Novidades", "refresh_all 2"},
        {3, "friendListEntry", "Ver Lista de Amigos (0 amigos)", "friends panel on its list"},
        {3, "friendRequestEntry", "Enviar Pedido de Amizade", "open_friends_window"},
        {3, "editProfileEntry", "Editar Nome / Avatar", "refresh_all 3"},
        {3, "presenceRow_online", "Disponível", "set_presence_status online, chosen online"},
        {3, "presenceRow_away", "Ausente", "set_presence_status away, chosen away"},
        {3, "presenceRow_invisible", "Invisível", "set_presence_status invisible, chosen invisible"},
        {3, "presenceRow_offline", "Offline", "set_presence_status offline, chosen offline"},
        {4, "libraryEntry", "Ver Biblioteca de Jogos", "refresh_all 1"},
        {4, "storeEntry", "Explorar Loja de Jogos", "refresh_all 0"},
        {4, "checkFilesEntry", "Verificar Integridade dos Arquivos", "check_game_files"},
        {4, "openFolderEntry", "Abrir Pasta de Instalação", "open_game_folder"},
        {5, "supportEntry", "Suporte", "open_support"},
        {5, "privacyPolicyEntry", "Política de Privacidade", "open_privacy_policy"},
        {5, "legalInfoEntry", "Informações Legais", "open_legal_info"},
        {5, "subscriberAgreementEntry", "Acordo de Assinatura", "open_subscriber_agreement"},
        {5, "systemReportEntry", "Relatório do Sistema", "open_system_report"},
        {5, "systemInfoEntry", "Informações do Sistema", "open_system_info"},
        {5, "aboutEntry", "Sobre o Halvenport", "open_about_window"},
    };
    for (const auto& c : cases) {
        // Earlier rows change the choice, and the presence entry in menu 1 depends on it: with
        // offline left over from a previous row it would read "Ficar Online" and raise online.
        state.account().set_chosen_presence_status(QStringLiteral("online"));
        // The panel has to be closed beforehand, since the log notes it on a change to open. Left
        // open by one friends row, it would give the next one nothing to log. The log is cleared
        // after these resets.
        state.friends().set_friends_panel_open(false);
        raised.clear();
        auto* menu = open(c.menu);
        ASSERT_NE(menu, nullptr) << c.menu;
        // The lookup starts from the menu because libraryEntry exists in both menu 2 and menu 4,
        // with different labels.
        auto* entry = item_in(menu, QString::fromLatin1(c.entry));
        ASSERT_NE(entry, nullptr) << c.entry;
        EXPECT_EQ(item_in(entry, QStringLiteral("label"))->property("text").toString(), QString::fromUtf8(c.label));
        harness.click_item(entry);
        EXPECT_EQ(state.open_menu(), 0) << c.entry;
        EXPECT_EQ(item(QStringLiteral("menuLayer")), nullptr) << c.entry;
        // The exact one-element list checks three things together: the right callback, a single
        // call, and a menu that was already closed when it ran.
        EXPECT_EQ(raised, QStringList{QString::fromUtf8(c.raised)}) << c.menu << " " << c.entry;
    }
}

// The chosen key is what the user picked; the effective key is what is currently in force, such as
// in_game. The mark in the friends menu and the wording of the product entry must depend on the
// first alone.
TEST_F(MenuBarView, PresenceEntriesFollowTheChosenKeyNotTheEffectiveOne) {
    struct Row {
        const char* key;
        QColor accent;
    };
    // The accent colours both the label and the tick of the chosen row. It is separate from the
    // dot: online has the accent #60a5fa here but the dot #3b82f6 in the next test.
    const Row rows[] = {{"online", QColor("#60a5fa")},
                        {"away", QColor("#f59e0b")},
                        {"invisible", QColor("#a3a3a3")},
                        {"offline", QColor("#6f6f6f")}};
    // The product columns describe the presence entry of menu 1, which acts as a toggle. With
    // offline chosen it offers online; with any other key in the table, including the unknown
    // "busy" and the empty one, it offers offline.
    const struct {
        const char* chosen;
        const char* product_label;
        const char* product_sets;
    } cases[] = {
        {"online", "Ficar Offline", "offline"}, {"offline", "Ficar Online", "online"},
        {"away", "Ficar Offline", "offline"},   {"invisible", "Ficar Offline", "offline"},
        {"busy", "Ficar Offline", "offline"},   {"", "Ficar Offline", "offline"},
    };
    for (const auto& c : cases) {
        // Runs each choice twice, once with the effective key equal to it and once with in_game.
        // The expectations do not change between the runs, which is what shows that the effective
        // key is ignored.
        for (const char* effective : {c.chosen, "in_game"}) {
            const QString trace = QStringLiteral("%1 / %2").arg(c.chosen, effective);
            state.account().write_presence_status(QString::fromLatin1(effective));
            state.account().set_chosen_presence_status(QString::fromLatin1(c.chosen));

            auto* friends = open(3);
            ASSERT_NE(friends, nullptr);
            // A pointer left over a row would turn its label white and break the comparison with
            // kText.
            unhover();
            for (const auto& row : rows) {
                auto* entry = item_in(friends, QStringLiteral("presenceRow_%1").arg(row.key));
                ASSERT_NE(entry, nullptr) << row.key;
                // "busy" and the empty key match no row, so in those cases all four rows must be
                // unmarked.
                const bool current = qstrcmp(row.key, c.chosen) == 0;
                auto* label = item_in(entry, QStringLiteral("label"));
                auto* check = item_in(entry, QStringLiteral("checkMark"));
                // The tick is expected to exist just in the current row; a hidden tick in another
                // row would fail too.
                EXPECT_EQ(check != nullptr, current) << trace.toStdString() << " " << row.key;
                EXPECT_EQ(colour_of(label), current ? row.accent : kText) << trace.toStdString() << " " << row.key;
                EXPECT_EQ(label->property("font").value<QFont>().weight(), current ? 700 : 600) << row.key;
                if (check) {
                    EXPECT_EQ(colour_of(check), row.accent) << row.key;
                    EXPECT_EQ(check->property("text").toString(), QStringLiteral("✓"));
                    // The tick starts 8 pixels after the right edge of the label, so it moves with
                    // the length of the text.
                    EXPECT_EQ(window_rect(check).x(), window_rect(label).x() + label->width() + 8) << row.key;
                }
            }

            auto* product = open(1);
            ASSERT_NE(product, nullptr);
            auto* entry = item_in(product, QStringLiteral("presenceEntry"));
            EXPECT_EQ(item_in(entry, QStringLiteral("label"))->property("text").toString(),
                      QString::fromLatin1(c.product_label))
                << trace.toStdString();
            raised.clear();
            harness.click_item(entry);
            // arg() replaces both places marked %1. For "away" the expected entry is
            // "set_presence_status offline, chosen offline".
            EXPECT_EQ(raised, QStringList{QStringLiteral("set_presence_status %1, chosen %1").arg(c.product_sets)})
                << trace.toStdString();
            // The entry writes the choice and leaves the effective key to whoever handles the
            // callback. The handler here only logs, so the key must still be the one written
            // above.
            EXPECT_EQ(state.account().presence_status(), QString::fromLatin1(effective))
                << "the effective key is the handler's";
        }
    }
}

TEST_F(MenuBarView, HoveringTheChosenRowLightsItsBackgroundButKeepsItsColour) {
    state.account().set_chosen_presence_status(QStringLiteral("away"));
    auto* friends = open(3);
    for (const char* key : {"away", "online"}) {
        auto* entry = item_in(friends, QStringLiteral("presenceRow_%1").arg(key));
        harness.hover(centre_of(entry));
        // The background is animated, so it is waited for. The label colour is read straight after
        // it, and the chosen row must keep its accent where the other turns white.
        EXPECT_EQ(settled_background(entry, QColor("#222222")), QColor("#222222")) << key;
        EXPECT_EQ(colour_of(item_in(entry, QStringLiteral("label"))),
                  qstrcmp(key, "away") == 0 ? QColor("#f59e0b") : kWhite)
            << key;
    }
    // Another choice made elsewhere while the menu is open moves the mark at once.
    state.account().set_chosen_presence_status(QStringLiteral("invisible"));
    harness.settle();
    // friends is the pointer from before the change, so this checks the drop-down that is still
    // open and not a reopened one.
    EXPECT_EQ(item_in(item_in(friends, QStringLiteral("presenceRow_away")), QStringLiteral("checkMark")), nullptr);
    EXPECT_NE(item_in(item_in(friends, QStringLiteral("presenceRow_invisible")), QStringLiteral("checkMark")), nullptr);
    // Dot colours belong to the row and not to the choice: they are checked while invisible is
    // chosen, and the other three rows still show their own.
    const struct {
        const char* key;
        QColor dot;
    } dots[] = {{"online", QColor("#3b82f6")},
                {"away", QColor("#f59e0b")},
                {"invisible", QColor("#a3a3a3")},
                {"offline", QColor("#383838")}};
    for (const auto& d : dots) {
        auto* entry = item_in(friends, QStringLiteral("presenceRow_%1").arg(d.key));
        auto* dot = item_in(entry, QStringLiteral("dot"));
        ASSERT_NE(dot, nullptr) << d.key;
        EXPECT_EQ(colour_of(dot), d.dot) << d.key;
        // Subtracting the corner of the entry gives the position within the row. The dot covers x
        // 8 to 16, leaving 8 pixels before the label at 24, and 10 + 8 + 10 makes up the 28 pixel
        // row, so it is centred vertically.
        const QRectF at = window_rect(dot).translated(-window_rect(entry).topLeft());
        EXPECT_EQ(at, QRectF(8, 10, 8, 8)) << d.key;
        EXPECT_EQ(window_rect(item_in(entry, QStringLiteral("label"))).x() - window_rect(entry).x(), 24) << d.key;
    }
}

TEST_F(MenuBarView, TheFriendListLabelCountsFriendsAndFollowsWhileOpen) {
    auto* friends = open(3);
    // Fetched once and read after each change, so the text has to update on the same item while
    // the menu stays open.
    auto* label = item_in(item_in(friends, QStringLiteral("friendListEntry")), QStringLiteral("label"));
    // A negative count is shown as 0, just 1 takes the singular, and 1000 is written without a
    // digit separator.
    const struct {
        int count;
        const char* text;
    } cases[] = {
        {-1, "Ver Lista de Amigos (0 amigos)"},      {0, "Ver Lista de Amigos (0 amigos)"},
        {1, "Ver Lista de Amigos (1 amigo)"},        {2, "Ver Lista de Amigos (2 amigos)"},
        {1000, "Ver Lista de Amigos (1000 amigos)"},
    };
    for (const auto& c : cases) {
        state.friends().set_friends_count(c.count);
        harness.settle();
        EXPECT_EQ(label->property("text").toString(), QString::fromLatin1(c.text)) << c.count;
    }
}

TEST_F(MenuBarView, TheUpdateEntryFollowsTheAvailableUpdateWhileOpenAndQuitIsRed) {
    auto* menu = open(1);
    // Takes the pointer off the menu first, because the first checks of each row are for the
    // colours at rest.
    unhover();
    auto* update = item_in(menu, QStringLiteral("updateEntry"));
    auto* label = item_in(update, QStringLiteral("label"));
    // With an update available the entry is green, bold and has a background even at rest, and
    // hovering changes that background but not the green. Without one it looks like an ordinary
    // entry. Going from true to false also checks that the highlight is taken back.
    const struct {
        bool available;
        const char* text;
        QColor colour;
        int weight;
        QColor background;
        QColor hovered_background;
        QColor hovered_colour;
    } cases[] = {
        {true, "Atualizar o Halvenport agora", QColor("#22c55e"), 700, QColor("#1b1b1b"), QColor("#2b2b2b"),
         QColor("#22c55e")},
        {false, "Verificar se há atualizações...", kText, 600, QColor(0, 0, 0, 0), QColor("#222222"), kWhite},
    };
    for (const auto& c : cases) {
        state.top_bar().set_launcher_update_available(c.available);
        harness.settle();
        EXPECT_EQ(label->property("text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(colour_of(label), c.colour) << c.available;
        EXPECT_EQ(label->property("font").value<QFont>().weight(), c.weight) << c.available;
        EXPECT_EQ(settled_background(update, c.background), c.background) << c.available;
        harness.hover(centre_of(update));
        EXPECT_EQ(settled_background(update, c.hovered_background), c.hovered_background) << c.available;
        EXPECT_EQ(colour_of(label), c.hovered_colour) << c.available;
        // The next row begins with the resting colours, so the hover must not carry over.
        unhover();
    }

    auto* quit = item_in(menu, QStringLiteral("quitEntry"));
    auto* quit_label = item_in(quit, QStringLiteral("label"));
    EXPECT_EQ(colour_of(quit_label), QColor("#ef4444"));
    // Only the alpha is compared, since the other channels do not show in a fully transparent
    // colour.
    EXPECT_EQ(colour_of(quit).alpha(), 0);
    harness.hover(centre_of(quit));
    EXPECT_EQ(settled_background(quit, QColor("#7f1d1d")), QColor("#7f1d1d"));
    EXPECT_EQ(colour_of(quit_label), kWhite);
    // Hovering, and the changes to the update entry, must not have closed the menu.
    EXPECT_EQ(state.open_menu(), 1);
}

TEST_F(MenuBarView, DropDownsLieWhereTheTableSaysAndOpenFromTheirTitles) {
    // y is measured from the top of the drop-down. x and width are not listed because they follow
    // from the menu: 6 pixels of padding on both sides, so an entry in the 210 wide menu is 198
    // wide.
    struct Cell {
        const char* name;
        int y;
        int height;
    };
    // Cells follow one another with a gap of 2: an entry of 28 moves the next cell down by 30, a
    // separator of 1 by 3, as in 96, 126, 129. Menus 1 and 4 end 6 pixels below their last entry
    // (192 + 28 + 6 = 226, 99 + 28 + 6 = 133). Menus 2, 3 and 5 are 236 high and have unused space
    // at the bottom.
    const struct {
        const char* title;
        int menu;
        QRectF rect;
        std::vector<Cell> cells;
    } cases[] = {
        {"brandMenuButton",
         1,
         {8, 32, 210, 226},
         {{"switchAccountEntry", 6, 28},
          {"signOutEntry", 36, 28},
          {"signOutEverywhereEntry", 66, 28},
          {"presenceEntry", 96, 28},
          {"separator1", 126, 1},
          {"updateEntry", 129, 28},
          {"settingsEntry", 159, 28},
          {"separator2", 189, 1},
          {"quitEntry", 192, 28}}},
        {"menuButtonView",
         2,
         {136, 32, 200, 236},
         {{"libraryEntry", 6, 28},
          {"downloadsEntry", 36, 28},
          {"friendsEntry", 66, 28},
          {"separator1", 96, 1},
          {"playersEntry", 99, 28},
          {"serversEntry", 129, 28},
          {"separator2", 159, 1},
          {"inventoryEntry", 162, 28},
          {"newsEntry", 192, 28}}},
        {"menuButtonFriends",
         3,
         {184, 32, 240, 236},
         {{"friendListEntry", 6, 28},
          {"friendRequestEntry", 36, 28},
          {"editProfileEntry", 66, 28},
          {"separator1", 96, 1},
          {"presenceRow_online", 99, 28},
          {"presenceRow_away", 129, 28},
          {"presenceRow_invisible", 159, 28},
          {"presenceRow_offline", 189, 28}}},
        {"menuButtonGames",
         4,
         {242, 32, 240, 133},
         {{"libraryEntry", 6, 28},
          {"storeEntry", 36, 28},
          {"separator1", 66, 1},
          {"checkFilesEntry", 69, 28},
          {"openFolderEntry", 99, 28}}},
        {"menuButtonHelp",
         5,
         {298, 32, 220, 236},
         {{"supportEntry", 6, 28},
          {"privacyPolicyEntry", 36, 28},
          {"legalInfoEntry", 66, 28},
          {"subscriberAgreementEntry", 96, 28},
          {"separator1", 126, 1},
          {"systemReportEntry", 129, 28},
          {"systemInfoEntry", 159, 28},
          {"separator2", 189, 1},
          {"aboutEntry", 192, 28}}},
    };
    for (const auto& c : cases) {
        // Opens through the real title button, so the link between title and menu number is
        // checked along with the geometry. The previous row closed its menu, so the click reaches
        // the title.
        harness.click_item(item(QString::fromLatin1(c.title)));
        ASSERT_EQ(state.open_menu(), c.menu) << c.title;
        // A QPointer turns null if the item is destroyed, which lets the comparison after the
        // clicks detect a drop-down that was dropped and rebuilt.
        QPointer<QQuickItem> menu = item(menu_name(c.menu));
        ASSERT_TRUE(menu) << c.title;
        EXPECT_EQ(window_rect(menu), c.rect) << c.menu;
        EXPECT_EQ(window_rect(item_in(menu, QStringLiteral("panel"))), c.rect) << c.menu;
        for (const auto& cell : c.cells) {
            auto* found = item_in(menu, QString::fromLatin1(cell.name));
            ASSERT_NE(found, nullptr) << cell.name;
            EXPECT_EQ(window_rect(found).translated(-c.rect.topLeft()),
                      QRectF(6, cell.y, c.rect.width() - 12, cell.height))
                << c.menu << " " << cell.name;
        }
        // Presses on the padding, a gap between entries, a separator or the unused bottom keep it open.
        const auto at = [&](double x, double y) { return (c.rect.topLeft() + QPointF(x, y)).toPoint(); };
        // A height of 1 identifies a separator. A menu added to the table needs at least one,
        // because the result is dereferenced without a check.
        const auto separator = std::ranges::find_if(c.cells, [](const Cell& cell) { return cell.height == 1; });
        // Traced for menu 1, 210 by 226: (3, 3) is in the padding, (207, 20) lies right of the
        // entries, which end at 204, (20, 35) falls between the entries at 6 to 34 and 36 to 64,
        // (20, 126) is on the separator, and (20, 223) is below the last entry, which ends at 220.
        const QPoint misses[] = {at(3, 3), at(c.rect.width() - 3, 20), at(20, 35), at(20, separator->y),
                                 at(20, c.rect.height() - 3)};
        raised.clear();
        for (const QPoint p : misses) {
            harness.click(p);
            EXPECT_EQ(state.open_menu(), c.menu) << c.menu << " at " << p.x() << "," << p.y();
        }
        EXPECT_TRUE(raised.isEmpty()) << c.menu;
        EXPECT_EQ(item(menu_name(c.menu)), menu.data()) << "still the same drop-down";
        // A press on the title again lands on the layer's backdrop and closes the menu.
        harness.click_item(item(QString::fromLatin1(c.title)));
        EXPECT_EQ(state.open_menu(), 0) << c.menu;
    }
}

TEST_F(MenuBarView, EachOpeningCreatesTheDropDownAnewAndFadesItIn) {
    for (int m = 1; m <= 5; ++m) {
        // The previous round left this very menu open, since it ended by switching to the next
        // number. Without closing it first, the write below would change nothing and the drop-down
        // would already be past its fade.
        state.set_open_menu(0);
        harness.settle();
        state.set_open_menu(m);
        // Looked at before any event runs: a loaded machine can finish the 110 ms fade within one settle.
        QPointer<QQuickItem> menu = item(menu_name(m));
        ASSERT_TRUE(menu) << m;
        EXPECT_LT(menu->opacity(), 1.0) << m;
        // The pointer is tested before the opacity because the wait runs the event loop, during
        // which the drop-down could be destroyed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu && menu->opacity() == 1.0; }, 3000)) << m;
        // Switches straight to another menu without passing through 0: 1 goes to 2, and 5 wraps
        // round to 1.
        state.set_open_menu(m % 5 + 1);
        harness.settle();
        // A null QPointer means that the old drop-down was destroyed, not just hidden.
        EXPECT_TRUE(menu.isNull()) << m << ": another value drops it";
    }
    EXPECT_TRUE(raised.isEmpty()) << "opening a drop-down raises nothing";
}

}  // namespace
