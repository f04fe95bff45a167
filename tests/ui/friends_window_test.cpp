/*
 * Drives the friends window's QML with a real FriendsWindowState and checks both directions: state
 * written in C++ has to show in named QML items, and clicks and keys have to come back as
 * callbacks. The fixture records the callbacks as lines of text in one list, so a test can compare
 * what was raised, and in which order, with a plain string list. Tests write state, let the
 * harness settle, then look items up by name, because a menu, banner or notice exists only while
 * its condition holds. The overlay test builds its own state and harness and reads a pixel of the
 * grabbed frame.
 */
#include "qml_harness.hpp"

#include "social/interface/friend_item.hpp"
#include "social/interface/friends_window_state.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using halvenport::social::FriendItem;
using namespace halvenport::ui::testing;

// The display name starts equal to the user name, and the avatar letter is the first character in
// upper case, so "bia" gives "B". Tests set further fields, such as hosting or the unread count,
// on the returned row.
FriendItem friend_row(const char* id, const char* name, const char* status) {
    FriendItem row;
    row.user_id = QString::fromUtf8(id);
    row.username = QString::fromUtf8(name);
    row.display_name = QString::fromUtf8(name);
    row.avatar_letter = row.username.left(1).toUpper();
    row.status = QString::fromUtf8(status);
    row.friendship_status = QStringLiteral("accepted");
    return row;
}

// GoogleTest builds a new fixture object for each test, so the state is at its defaults and the
// record of raised callbacks is empty when a test begins.
class FriendsWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        // The brackets make blanks visible in the record: two typed spaces become "send [  ]".
        state.on_send_friend_request().set_handler([this](const QString& t) { raised << "send [" + t + "]"; });
        // The menu is looked up at the moment the callback runs, so the recorded line also proves
        // an order: the menu has to be removed before the status is raised. The lookup starts at
        // root, which SetUp assigns last, so this counts on no status being raised while the
        // window loads.
        state.on_set_presence_status().set_handler([this](const QString& k) {
            // The element that raised it is already gone.
            raised << "status " + k + (item("status_menu") == nullptr ? " menu gone" : " menu still there");
        });
        state.on_friend_clicked().set_handler([this](const QString& id) { raised << "clicked " + id; });
        state.on_open_chat().set_handler([this](const QString& id) { raised << "chat " + id; });
        state.on_open_profile().set_handler([this](const QString& id) { raised << "profile " + id; });
        state.on_join_friend().set_handler(
            [this](const QString& id, const QString& game) { raised << "join " + id + " " + game; });
        state.on_invite_friend().set_handler(
            [this](const QString& id, const QString& name) { raised << "invite " + id + " " + name; });
        state.on_close_window().set_handler([this] { raised << "close"; });
        state.on_copy_friend_code().set_handler([this] { raised << "copy"; });
        window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/Social/qml/FriendsWindow.qml"), &state, {340, 600});
        // A fatal failure in SetUp keeps the test body from running, so the tests can use window
        // and root without checking them again.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Searched anew on each call, since a pointer kept over a state change may belong to an item
    // that is gone by then. A null result is how the tests assert that something is not shown.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    // The item has to exist, because the lookup result is used unchecked. Where the item is
    // conditional, assert its presence first.
    QString text_of(const char* name) { return item(name)->property("text").toString(); }
    // The assertion leaves only this helper, not the calling test, which goes on after the
    // failure. Settling afterwards lets the items that appear or vanish through the click catch up
    // before the next lookup.
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        harness.click_item(target);
        harness.settle();
    }

    // Declared before the harness and so destroyed after it: the harness was given a pointer to
    // this state.
    halvenport::social::FriendsWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

TEST_F(FriendsWindowView, OwnStatusTextAndColourFollowTheTwoKeys) {
    struct Case {
        const char* presence;
        const char* selected;
        const char* text;
        const char* colour;
        const char* border;
    };
    // The chosen key matters while in a game: "in_game" with "away" reads "Em jogo (Ausente)",
    // with "online" just "Em jogo". The last row shows that keys are compared with their case, as
    // "Online" falls through to the offline text and grey.
    const Case cases[] = {
        {"in_game", "away", "Em jogo (Ausente)", "#22c55e", "#22c55e"},
        {"in_game", "online", "Em jogo", "#22c55e", "#22c55e"},
        {"online", "online", "Disponível", "#60a5fa", "#3b82f6"},
        {"away", "away", "Ausente", "#f59e0b", "#f59e0b"},
        {"invisible", "invisible", "Invisível", "#6f6f6f", "#383838"},
        {"Online", "online", "Offline", "#6f6f6f", "#383838"},
    };
    // One window serves all rows, so each row also checks the change from the one before it.
    for (const auto& c : cases) {
        state.write_presence_status(c.presence);
        state.set_selected_status(c.selected);
        harness.settle();
        EXPECT_EQ(text_of("own_status_label"), c.text) << c.presence;
        EXPECT_EQ(colour_of(item("own_status_label")), QColor(c.colour)) << c.presence;
        EXPECT_EQ(colour_of(item("own_avatar"), "border.color"), QColor(c.border)) << c.presence;
    }
}

// The notice of an ended session is wider than the overlay's window: it wraps inside the window, and
// the strip grows to hold every line.
TEST_F(FriendsWindowView, ALongNoticeWrapsInsideTheWindow) {
    state.set_action_message(QStringLiteral("Sessão encerrada. Entre de novo no Halvenport para ver seus amigos."));
    // The window is already 340 px wide; going on to 300 checks that the text wraps again when the
    // space shrinks.
    for (const int width : {340, 300}) {
        SCOPED_TRACE(width);
        harness.window()->resize(width, 600);
        harness.settle();
        QQuickItem* text = item("message_text");
        ASSERT_NE(text, nullptr);
        EXPECT_GT(text->property("lineCount").toInt(), 1);
        const QRectF shown = window_rect(text);
        const qreal painted = text->property("paintedWidth").toReal();
        // The text item may be wider than the glyphs, which are taken as centred in it. An item at
        // 10 that is 320 wide with 300 painted gives painted edges at 20 and 320, and those have
        // to lie inside the window.
        EXPECT_GE(shown.left() + (shown.width() - painted) / 2, 0.0);
        EXPECT_LE(shown.left() + (shown.width() + painted) / 2, width);
        EXPECT_LE(text->property("paintedHeight").toReal(), window_rect(item("message_bar")).height());
        EXPECT_LE(window_rect(item("message_bar")).bottom(), window_rect(item("friend_list")).top());
    }
}

TEST_F(FriendsWindowView, NoticesAndBandsFollowTheirProperties) {
    // Right after construction: the empty state, nothing else.
    EXPECT_NE(item("empty_state_box"), nullptr);
    EXPECT_EQ(item("message_bar"), nullptr);
    EXPECT_EQ(item("banner_frame"), nullptr);
    EXPECT_EQ(item("friend_code_text"), nullptr);
    EXPECT_EQ(item("status_menu"), nullptr);

    // What the list leaves of the 600 px window, less 2. At 211 the list is 387 px high; with a
    // notice the value is 239, so the bar takes 28 px from the list and gives them back when it
    // goes.
    const auto bands = [&] { return 600 - 2 - window_rect(item("friend_list")).height(); };
    EXPECT_DOUBLE_EQ(bands(), 211.0);
    // A single blank already counts as a message and brings the bar; only the empty string below
    // takes it away.
    state.set_action_message(" ");
    harness.settle();
    ASSERT_NE(item("message_bar"), nullptr);
    EXPECT_DOUBLE_EQ(bands(), 239.0);
    state.set_action_message("");
    harness.settle();
    EXPECT_EQ(item("message_bar"), nullptr);
    EXPECT_DOUBLE_EQ(bands(), 211.0);

    // The friend count is still zero here, so it is the loading flag that keeps the empty state
    // away.
    state.set_friends_loading(true);
    harness.settle();
    EXPECT_EQ(item("empty_state_box"), nullptr);
    state.set_friends_loading(false);
    // A list that could not be loaded says why, not that it is empty.
    state.set_friends_error(QStringLiteral("Não foi possível conectar ao servidor de amigos"));
    harness.settle();
    // An error replaces both lines of the empty state: a fixed title, and the error text itself as
    // the hint.
    EXPECT_EQ(item("empty_state_title")->property("text").toString(), "Não foi possível carregar a lista de amigos");
    EXPECT_EQ(item("empty_state_hint")->property("text").toString(), "Não foi possível conectar ao servidor de amigos");
    state.set_friends_error(QString());
    harness.settle();
    EXPECT_EQ(item("empty_state_title")->property("text").toString(), "Nenhum amigo encontrado");
    state.set_friend_count(2);
    harness.settle();
    EXPECT_EQ(item("empty_state_box"), nullptr) << "the count alone decides";

    // The largest 32-bit signed integer, to show that the code is printed in full and without
    // digit grouping.
    state.set_own_friend_code(2147483647);
    // With its trailing blank this is not the key "offline", and no banner may come of it.
    state.write_presence_status("offline ");
    harness.settle();
    EXPECT_EQ(text_of("friend_code_text"), "#2147483647");
    EXPECT_EQ(item("banner_frame"), nullptr);
    // The offline mode as the user chose it, and so shown.
    state.set_selected_status("offline");
    state.write_presence_status("offline");
    harness.settle();
    ASSERT_NE(item("banner_frame"), nullptr);
    EXPECT_LT(window_rect(item("banner_frame")).top(), window_rect(item("list_header")).top());
    EXPECT_EQ(text_of("list_header_label"), "TODOS OS AMIGOS (2)");

    // "Ficar Online" puts the presence back first and raises once; the banner is gone.
    click("go_online_touch_area");
    // A single entry means a single raise. The menu was not open in this test, so the handler
    // reports it as gone.
    EXPECT_EQ(raised, QStringList{"status online menu gone"});
    // The recording handler does not write the state, so the new presence comes from the click
    // itself.
    EXPECT_EQ(state.presence_status(), "online");
    EXPECT_EQ(item("banner_frame"), nullptr);
}

// The banner tells the offline mode the user chose apart from a server that cannot be reached, in the
// friends panel's words; while the connection is still being tried it says neither.
TEST_F(FriendsWindowView, TheBannerSaysWhetherOfflineWasChosenOrTheServerCannotBeReached) {
    // The banner needs "offline" as the shown status. If "offline" was also chosen, the offline
    // mode wins whether or not the server answers; with another choice the flag decides between
    // the connection banner and none.
    const struct {
        const char* scene;
        const char* shown;
        const char* chosen;
        bool unreachable;
        const char* title;  // nullptr: no banner
        const char* detail;
        bool go_online;
    } cases[] = {
        {"offline mode chosen", "offline", "offline", false, "Você está no Modo Offline",
         "Presença e chat social desconectados", true},
        {"offline mode chosen, no server either", "offline", "offline", true, "Você está no Modo Offline",
         "Presença e chat social desconectados", true},
        {"the server cannot be reached", "offline", "online", true, "Sem conexão com o servidor",
         "Não é possível acessar a lista de amigos agora. O Halvenport reconecta sozinho.", false},
        {"away, the server cannot be reached", "offline", "away", true, "Sem conexão com o servidor",
         "Não é possível acessar a lista de amigos agora. O Halvenport reconecta sozinho.", false},
        {"still connecting", "offline", "online", false, nullptr, nullptr, false},
        {"online", "online", "online", false, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        state.write_presence_status(QString::fromLatin1(c.shown));
        state.set_selected_status(QString::fromLatin1(c.chosen));
        state.set_server_unreachable(c.unreachable);
        harness.settle();
        // Without a banner there is nothing to measure, so the detail and button columns of such a
        // row are not read.
        if (c.title == nullptr) {
            EXPECT_EQ(item("banner_frame"), nullptr);
            continue;
        }
        ASSERT_NE(item("banner_frame"), nullptr);
        EXPECT_EQ(text_of("banner_title").toStdString(), c.title);
        EXPECT_EQ(text_of("banner_detail").toStdString(), c.detail);
        // The button item is looked up under both banners; only its visibility differs.
        EXPECT_EQ(item("go_online_button")->isVisible(), c.go_online);
        // The words stay inside the banner, above the list.
        EXPECT_LE(window_rect(item("banner_detail")).bottom(), window_rect(item("banner_frame")).bottom());
        EXPECT_LE(window_rect(item("banner_detail")).right(), window_rect(item("banner_frame")).right());
        EXPECT_LT(window_rect(item("banner_frame")).bottom(), window_rect(item("list_header")).top());
    }
}

TEST_F(FriendsWindowView, RowButtonsFollowTheFriendAndTheOwnHosting) {
    // Being in a game is not enough for a join button: this friend also hosts and has a game id,
    // while the next one is in a game without hosting.
    FriendItem host = friend_row("u1", "bia", "in_game");
    host.is_hosting = true;
    host.current_game_id = "emberfold";
    FriendItem playing = friend_row("u2", "rafa", "in_game");
    FriendItem offline = friend_row("u3", "nico", "offline");
    offline.unread_count = 2;
    FriendItem sneaky = friend_row("u4", "<b>x</b>", "invisible");
    state.friends().set_rows({host, playing, offline, sneaky});
    state.set_friend_count(4);
    harness.settle();
    const auto rows = item("friend_rows");
    ASSERT_NE(rows, nullptr);
    // Rows are picked out of the column's children by having both properties, which leaves out any
    // other child. The list is gathered anew on each call, so rows rebuilt after a change are
    // found again.
    const auto row_items = [&] {
        QList<QQuickItem*> out;
        for (QQuickItem* child : item("list_column")->childItems())
            if (child->property("friend").isValid() && child->property("hosting_game").isValid()) out << child;
        return out;
    };
    ASSERT_EQ(row_items().size(), 4);
    // The search stays inside one row, because the same item names repeat in the other rows.
    const auto has = [&](int row, const char* name) { return find(row_items()[row], name) != nullptr; };
    EXPECT_TRUE(has(0, "join_button"));
    EXPECT_FALSE(has(1, "join_button"));
    for (int row = 0; row < 4; ++row) EXPECT_FALSE(has(row, "invite_button")) << row;
    EXPECT_TRUE(has(2, "unread_badge"));
    EXPECT_EQ(find(row_items()[2], "unread_count_label")->property("text").toString(), "2");
    // Markup in a name has to appear letter by letter, so both the text and the plain-text format
    // are checked.
    EXPECT_EQ(find(row_items()[3], "name_label")->property("text").toString(), "<b>x</b>");
    EXPECT_EQ(find(row_items()[3], "name_label")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(find(row_items()[3], "presence_label")->property("text").toString(), "Offline");
    EXPECT_EQ(find(row_items()[1], "presence_label")->property("text").toString(), "Em jogo");

    state.set_hosting_game(true);
    harness.settle();
    // Once the user hosts, the offline friend alone gets no invite button. The invisible friend
    // gets one although the label reads "Offline", so the choice follows the status key and not
    // the shown text.
    EXPECT_TRUE(has(0, "invite_button"));
    EXPECT_TRUE(has(1, "invite_button"));
    EXPECT_FALSE(has(2, "invite_button"));
    EXPECT_TRUE(has(3, "invite_button"));
    EXPECT_NEAR(window_rect(find(row_items()[0], "invite_button")).left() -
                    window_rect(find(row_items()[0], "join_button")).right(),
                8.0, 1.0);

    harness.click_item(find(row_items()[0], "join_button"));
    harness.click_item(find(row_items()[0], "invite_button"));
    harness.click_item(find(row_items()[2], "chat_button"));
    harness.click_item(find(row_items()[2], "profile_button"));
    // A click on the name raises two callbacks, the friend click and then the chat, which is why
    // five clicks give six entries.
    harness.click_item(find(row_items()[2], "name_label"));
    harness.settle();
    EXPECT_EQ(raised,
              (QStringList{"join u1 emberfold", "invite u1 bia", "chat u3", "profile u3", "clicked u3", "chat u3"}));
}

TEST_F(FriendsWindowView, TheStatusMenuRaisesOnceAndItsLayerSwallowsAClick) {
    state.friends().set_rows({friend_row("u1", "bia", "online")});
    state.set_friend_count(1);
    harness.settle();
    click("status_button_area");
    ASSERT_NE(item("status_menu"), nullptr);
    EXPECT_EQ(window_rect(item("status_menu")).topLeft(), QPointF(68, 62));
    EXPECT_NE(item("check_mark"), nullptr);

    // A click on a row's chat button only closes the menu.
    click("chat_button");
    EXPECT_EQ(item("status_menu"), nullptr);
    EXPECT_EQ(item("status_menu_dismiss_layer"), nullptr);
    EXPECT_TRUE(raised.isEmpty());

    click("status_button_area");
    click("status_entry_invisible");
    EXPECT_EQ(raised, QStringList{"status invisible menu gone"});
    EXPECT_EQ(state.selected_status(), "invisible");
    EXPECT_FALSE(state.status_menu_open());
}

TEST_F(FriendsWindowView, TheAddFriendBarRaisesWhatWasTypedAndEmptiesTheField) {
    QQuickItem* field = item("add_friend_field");
    ASSERT_NE(field, nullptr);
    click("add_friend_area");
    EXPECT_TRUE(raised.isEmpty()) << "an empty field raises nothing";
    // Blanks are not trimmed by the window: two spaces count as typed text and reach the callback
    // as they are.
    harness.type(field, "  ");
    click("add_friend_area");
    // This also shows that the first send emptied the field, since leftover blanks would stand
    // before "#1002" in the second entry.
    harness.type(field, "#1002");
    QTest::keyClick(window, Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(raised, (QStringList{"send [  ]", "send [#1002]"}));
    EXPECT_EQ(field->property("text").toString(), "");
    click("copy_code_area");
    click("close_button");
    EXPECT_EQ(raised.mid(2), (QStringList{"copy", "close"}));
}

// "Buscar amigos..." narrows the list to the friends whose display or user name holds what is typed, in
// any case; the header still counts them all, and an emptied field shows every friend again.
TEST_F(FriendsWindowView, TheSearchFieldFiltersTheListByWhatIsTyped) {
    FriendItem nico = friend_row("u-3", "nico", "online");
    nico.display_name = QStringLiteral("Nicolau Ramos");
    state.friends().set_rows({friend_row("u-2", "amiga", "online"), nico, friend_row("u-4", "marina", "away")});
    state.set_friend_count(3);
    harness.settle();
    const auto rows = [&] { return item("friend_rows")->property("count").toInt(); };
    struct Case {
        const char* typed;
        int rows;
    };
    // "ami" is found in "amiga" only, "RAMOS" in a display name despite its case, and "a" in all
    // three because "Nicolau Ramos" holds it though "nico" does not. "  mar " finds "marina", so
    // outer blanks are ignored.
    const Case cases[] = {{"ami", 1}, {"RAMOS", 1}, {"a", 3}, {"  mar ", 1}, {"zz", 0}, {"", 3}};
    QQuickItem* search = item("search_field");
    ASSERT_NE(search, nullptr);
    for (const Case& c : cases) {
        // What was typed before goes as a user removes it.
        harness.type(search, QString());
        // Key events go to the window, which passes them to the focused item, so the search field
        // has to hold the focus by now.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        harness.type(search, QString::fromUtf8(c.typed));
        harness.settle();
        EXPECT_EQ(rows(), c.rows) << c.typed;
        EXPECT_EQ(text_of("list_header_label"), "TODOS OS AMIGOS (3)") << c.typed;
    }
}

// Asked to, the keyboard goes to the add-friend field, for a name typed at once.
TEST_F(FriendsWindowView, TheAddFriendFieldTakesTheKeyboardWhenAsked) {
    window->requestActivate();
    state.focus_add_friend_field();
    harness.settle();
    EXPECT_EQ(window->activeFocusItem(), item("add_friend_field"));
    // No item is named here, so the letters land wherever the focus is; the sent text proves it
    // was the right field.
    harness.keys(QStringLiteral("nico"));
    QTest::keyClick(window, Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(raised, QStringList{"send [nico]"});
}

TEST_F(FriendsWindowView, TheRootRendersOffScreenInOverlayMode) {
    halvenport::social::FriendsWindowState hosted;
    QmlHarness overlay;
    // Set before loading, so the root is built in overlay mode from the start.
    hosted.set_overlay_mode(true);
    hosted.friends().set_rows({friend_row("u1", "bia", "online")});
    hosted.set_friend_count(1);
    QQuickItem* content = overlay.load(QStringLiteral("import Halvenport.Social\nFriendsWindowRoot"),
                                       {{"win", QVariant::fromValue(&hosted)}}, {340, 600});
    ASSERT_NE(content, nullptr);
    overlay.settle();
    const QImage frame = overlay.window()->grabWindow();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(QColor(frame.pixel(250, 100)), QColor("#1b1b1b")) << "the own header";
    EXPECT_NE(find(content, "friend_rows"), nullptr);
}

}  // namespace
