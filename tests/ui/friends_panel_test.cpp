// The main window's friends panel: its frame and page switch, the friend list page (header,
// own code, add-friend row, status line, offline notice, rows with their strips, blocked users) and
// the conversation page. The panel is loaded over a 1280 x 800 content area with a real panel state;
// the callbacks record what reaches the state, the signals what reaches the window.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "launcher/frame/main_window_state.hpp"
#include "social/blocked_users.hpp"
#include "social/friends_state.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/friend_item.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace halvenport::ui;
using halvenport::social::BlockedUserItem;
using halvenport::social::ChatMessageItem;
using halvenport::social::FriendItem;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Builds a row whose ids can be told apart in the recorded calls: for id "a" the user id is "a",
// the friendship id "f-a" and the display name "A". An answer to a request is therefore expected
// as "f-a", the other row callbacks as "a". Fields not set here keep the defaults of FriendItem,
// and a test that needs a code, an unread count or a game sets them itself.
FriendItem panel_friend_row(const QString& id, const QString& relation,
                            const QString& status = QStringLiteral("online")) {
    FriendItem row;
    row.user_id = id;
    row.friendship_id = QStringLiteral("f-") + id;
    row.friendship_status = relation;
    row.status = status;
    row.username = id;
    row.display_name = id.toUpper();
    row.avatar_letter = id.left(1).toUpper();
    return row;
}

// Walks the item tree depth first and appends the root itself before its descendants when the name
// matches. The order of the result is that of childItems(), which need not be the order on screen,
// so a test that depends on position should compare coordinates.
void collect(QQuickItem* root, const QString& name, std::vector<QQuickItem*>& out) {
    if (root == nullptr) return;
    if (root->objectName() == name) out.push_back(root);
    for (QQuickItem* child : root->childItems()) collect(child, name, out);
}

std::vector<QQuickItem*> find_all(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> out;
    collect(root, name, out);
    return out;
}

QString text_of(const QQuickItem* item) {
    return item == nullptr ? QStringLiteral("<none>") : item->property("text").toString();
}

QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* node = item == nullptr ? nullptr : QAccessible::queryAccessibleInterface(item);
    return node == nullptr ? QStringLiteral("<none>") : node->text(QAccessible::Name);
}

// How many shown texts below `root` hold the "⛔" glyph, which needs a font many systems lack.
int no_entry_glyphs_shown(QQuickItem* root) {
    // isVisible() is the effective visibility, so an item below a hidden parent counts as hidden
    // too. The walk can thus descend into hidden branches without counting anything there.
    int found = root->isVisible() && root->property("text").toString().contains(QChar(0x26D4)) ? 1 : 0;
    for (QQuickItem* child : root->childItems()) found += no_entry_glyphs_shown(child);
    return found;
}

// Calls that go through the state's callbacks land in one log, `calls`, in the order they happen,
// so a test can check both what was raised and that nothing else was. Requests the panel makes as
// QML signals are kept apart in the two spies. The handlers only record: the model does not change
// after a click unless the test changes it.
class FriendsPanelView : public ::testing::Test {
protected:
    // The handlers are installed before the panel is loaded. They capture the fixture and read
    // `panel` when they run, so it does not matter that the pointer is still null at this moment.
    void SetUp() override {
        halvenport::social::FriendsState& f = state.friends();
        f.set_friends_panel_open(true);
        f.on_close_friends_panel().set_handler([this] { calls.push_back("close"); });
        f.on_show_friend_list().set_handler([this] { calls.push_back("list"); });
        f.on_send_friend_request().set_handler([this](const QString& t) { calls.push_back("request:" + t); });
        f.on_copy_friend_code().set_handler([this] { calls.push_back("copy"); });
        f.on_answer_friend_request().set_handler(
            [this](const QString& id, const QString& a) { calls.push_back("answer:" + id + "," + a); });
        // Adds the panel's armed user id as it stands during the call. This lets a test see that
        // the panel disarms before it calls out: the expected entry is "block:a,armed=", with
        // nothing after the equals sign.
        f.on_block_user().set_handler([this](const QString& id) {
            calls.push_back("block:" + id + ",armed=" + panel->property("block_confirm_user_id").toString());
        });
        f.on_unblock_user().set_handler([this](const QString& id) { calls.push_back("unblock:" + id); });
        f.on_open_chat().set_handler([this](const QString& id) { calls.push_back("chat:" + id); });
        f.on_remove_friend().set_handler([this](const QString& id) { calls.push_back("remove:" + id); });
        f.on_invite_friend().set_handler(
            [this](const QString& id, const QString& n) { calls.push_back("invite:" + id + "," + n); });
        f.on_join_friend().set_handler(
            [this](const QString& id, const QString& g) { calls.push_back("join:" + id + "," + g); });
        f.on_send_chat_message().set_handler(
            [this](const QString& id, const QString& t) { calls.push_back("send:" + id + "," + t); });
        f.on_resend_chat_message().set_handler(
            [this](const QString& id, const QString& local) { calls.push_back("resend:" + id + "," + local); });
        // The state object is handed over as a plain QObject pointer and stays a member of the
        // fixture. The size is the whole content area, including the 38 px above the backdrop that
        // the geometry tests count in.
        panel =
            harness.load(QStringLiteral("import Halvenport.Social\nFriendsChatPanel"),
                         {{QStringLiteral("friends"), QVariant::fromValue<QObject*>(&state.friends())}}, {1280, 800});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `panel` without checking it again.
        ASSERT_NE(panel, nullptr);
        // The string form of SIGNAL is needed because these signals are reached through a
        // QQuickItem pointer, which has no C++ member for them. The signature must match the
        // panel's declaration, or the spy is invalid and records nothing.
        presence_requests = std::make_unique<QSignalSpy>(panel, SIGNAL(set_presence_status(QString)));
        profile_requests = std::make_unique<QSignalSpy>(panel, SIGNAL(open_profile_from_row(QString)));
    }

    // Searches from the panel's root, while in() searches below one given item. Use in() whenever
    // a name occurs once per row or bubble, since a search from the root cannot say which of them
    // it should return.
    QQuickItem* item(const char* name) { return find(panel, QString::fromLatin1(name)); }
    static QQuickItem* in(QQuickItem* parent, const char* name) { return find(parent, QString::fromLatin1(name)); }
    // Searches anew on each call. A change of the model may replace the row items, so call this
    // again after set_rows() rather than keeping the old pointers.
    std::vector<QQuickItem*> rows() { return find_all(panel, QStringLiteral("panelFriendRow")); }
    // Settling after the change lets the view build and lay out its rows before a test looks them
    // up or measures them.
    void set_rows(QList<FriendItem> list) {
        state.friends().friend_rows().set_rows(std::move(list));
        harness.settle();
    }
    // The assertion leaves only this helper when the target is missing: the test is marked as
    // failed, but its following lines still run.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        harness.click_item(target);
    }

    // Declared before the harness, and so destroyed after it. The loaded panel holds a pointer to
    // state.friends(), which has to outlive the harness that loaded the panel.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickItem* panel = nullptr;
    std::vector<QString> calls;
    // What the panel asks of the window.
    std::unique_ptr<QSignalSpy> presence_requests;
    std::unique_ptr<QSignalSpy> profile_requests;
};

TEST_F(FriendsPanelView, TheCardIsCentredOverTheBackdropWhoseClickClosesWhileTheCardsDoesNot) {
    // The backdrop begins 38 px down, which leaves 800 - 38 = 762 px. A 620 px card centred in it
    // sits at (1280 - 620) / 2 = 330 across and (762 - 620) / 2 = 71 down, or 109 px from the top
    // of the window.
    EXPECT_EQ(window_rect(item("friendsPanelBackdrop")), QRectF(0, 38, 1280, 762));
    EXPECT_DOUBLE_EQ(panel->property("card_top").toDouble(), 71);
    EXPECT_EQ(window_rect(item("friendsPanelCard")), QRectF(330, 38 + 71, 620, 620));
    EXPECT_EQ(colour_of(item("friendsPanelBackdrop")), QColor::fromRgba(0xe60e0e0e));

    // This point is (630, 199), well inside the card, where a click must not fall through to the
    // backdrop. The next one, (100, 400), lies left of the card's edge at 330.
    harness.click(window_rect(item("friendsPanelCard")).topLeft().toPoint() + QPoint(300, 90));
    EXPECT_TRUE(calls.empty());
    harness.click({100, 400});
    EXPECT_EQ(calls, std::vector<QString>{"close"});

    // Too low and too narrow: the card keeps its width from 24 px off the backdrop's left, and is as
    // high as the backdrop less 24 px above and below; the page inside fills it.
    panel->setSize({600, 600});
    harness.settle();
    // Centring a 620 px card in 600 px would put its left edge at -10, so the 24 px margin wins
    // and the card runs past the right edge, to 644. Its height is 600 - 38 - 48 = 514.
    EXPECT_EQ(window_rect(item("friendsPanelCard")), QRectF(24, 38 + 24, 620, 600 - 38 - 48));
    EXPECT_EQ(window_rect(item("friendsListView")), window_rect(item("friendsPanelCard")));
}

// Views 0 and 1 are the two pages, and 2 stands for any unknown number. The unknown value must not
// fall back to the page shown before it, which is why it is set after a switch to the
// conversation.
TEST_F(FriendsPanelView, TheViewPicksThePageAndAnyOtherValueLeavesTheCardEmpty) {
    EXPECT_NE(item("friendsListView"), nullptr);
    EXPECT_EQ(item("chatView"), nullptr);
    state.friends().set_friends_panel_view(1);
    harness.settle();
    EXPECT_EQ(item("friendsListView"), nullptr);
    EXPECT_NE(item("chatView"), nullptr);
    state.friends().set_friends_panel_view(2);
    harness.settle();
    EXPECT_EQ(item("friendsListView"), nullptr);
    EXPECT_EQ(item("chatView"), nullptr);
}

TEST_F(FriendsPanelView, TheListAreaTakesWhatIsLeftAndShrinksByEachOptionalRow) {
    // Set explicitly because "offline" would add the notice and take its height from the list area
    // before the base height of 410 is measured.
    panel->setProperty("presence_status", QStringLiteral("online"));
    harness.settle();
    EXPECT_EQ(window_rect(item("friendsListHeader")).height(), 28);
    EXPECT_EQ(item("friendListArea")->height(), 410);
    EXPECT_EQ(item("friendRequestStatusText"), nullptr);
    EXPECT_EQ(item("panelOfflineNotice"), nullptr);

    state.friends().set_friend_request_status(QStringLiteral("Enviando pedido de amizade..."));
    harness.settle();
    QQuickItem* status = item("friendRequestStatusText");
    ASSERT_NE(status, nullptr);
    // The height of the status line depends on the font, so it is measured and used in the sums
    // below instead of a fixed number.
    const double line = status->height();
    EXPECT_GT(line, 0);
    EXPECT_EQ(status->width(), 580);
    // An optional row costs the list its own height plus a 14 px gap. The status line takes `line`
    // + 14 here, and the 52 px notice later takes another 52 + 14 = 66.
    EXPECT_EQ(item("friendListArea")->height(), 410 - line - 14);

    panel->setProperty("presence_status", QStringLiteral("offline"));
    harness.settle();
    QQuickItem* notice = item("panelOfflineNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_LT(window_rect(status).y(), window_rect(notice).y());
    EXPECT_EQ(notice->height(), 52);
    EXPECT_EQ(item("friendListArea")->height(), 410 - line - 14 - 66);
}

// One number drives both badges, so each case covers the two texts at once. The expected texts fix
// three things: 1 keeps the plural form, 1000 has no thousands separator, and -1 hides the badge
// just as 0 does.
TEST_F(FriendsPanelView, CountersShowTheirDigitsWithoutSingularAndHideAtZeroOrBelow) {
    struct Case {
        int count;
        const char* friends_text;
        const char* pending_text;
    };
    for (const Case& c : {Case{0, nullptr, nullptr}, Case{1, "1 amigos", "1 pendente(s)"},
                          Case{1000, "1000 amigos", "1000 pendente(s)"}, Case{-1, nullptr, nullptr}}) {
        state.friends().set_friends_count(c.count);
        state.friends().set_incoming_request_count(c.count);
        harness.settle();
        QQuickItem* friends = item("friendsCountBadge");
        QQuickItem* pending = item("pendingRequestsBadge");
        if (c.friends_text == nullptr) {
            EXPECT_EQ(friends, nullptr) << c.count;
            EXPECT_EQ(pending, nullptr) << c.count;
            // A hidden badge has no label to look into, so the text and geometry checks must be
            // skipped for this case.
            continue;
        }
        ASSERT_NE(friends, nullptr);
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(text_of(in(friends, "label")), c.friends_text);
        EXPECT_EQ(text_of(in(pending, "label")), c.pending_text);
        // The pill is sized by its label plus 16 px, so the check holds whatever the width of the
        // font's digits.
        EXPECT_EQ(friends->width(), in(friends, "label")->width() + 16);
        EXPECT_EQ(friends->height(), 20);
        // 10 px after the title, the amber pill 10 px after the blue one.
        const QRectF title = window_rect(item("headerTitle"));
        EXPECT_EQ(window_rect(friends).x(), title.right() + 10);
        EXPECT_EQ(window_rect(pending).x(), window_rect(friends).right() + 10);
        EXPECT_EQ(colour_of(pending, "border.color"), QColor::fromRgba(0x66f59e0b));
    }
}

TEST_F(FriendsPanelView, TheOwnCodeLineAndTheCopyButtonFollowTheCode) {
    panel->setProperty("user_name", QStringLiteral("demo"));
    panel->setProperty("friend_code", 10002);
    harness.settle();
    EXPECT_EQ(text_of(item("ownFriendCodeText")), "#10002");
    EXPECT_EQ(text_of(item("ownUserNameText")), "(demo)");
    QQuickItem* copy = item("copyFriendCodeButton");
    ASSERT_NE(copy, nullptr);
    const QRectF box = window_rect(item("friendCodeBox"));
    // The button's right edge is 14 px inside the box and its top 12 px below the box's top. With
    // a width of 110 its left edge is therefore at box.right() - 124.
    EXPECT_EQ(window_rect(copy), QRectF(box.right() - 14 - 110, box.y() + 12, 110, 32));
    click(copy);
    // The second click must raise a second call: the button neither disables itself nor swallows a
    // repeat after the first copy.
    click(copy);
    EXPECT_EQ(calls, (std::vector<QString>{"copy", "copy"}));

    // A code of zero or below counts as no code: the placeholder takes its place and the copy
    // button goes. The brackets around the user name stay even when there is no name to put in
    // them.
    for (int code : {0, -5}) {
        panel->setProperty("friend_code", code);
        panel->setProperty("user_name", QString());
        harness.settle();
        EXPECT_EQ(text_of(item("ownFriendCodeText")), "Disponível ao logar");
        EXPECT_EQ(text_of(item("ownUserNameText")), "()");
        EXPECT_EQ(item("copyFriendCodeButton"), nullptr);
    }
}

TEST_F(FriendsPanelView, TheAddFriendRowSendsTheTextAsTypedAndEmptiesItsField) {
    QQuickItem* field = item("addFriendField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->width(), 426);
    EXPECT_EQ(window_rect(item("addFriendButton")).x() - window_rect(item("addFriendRow")).x(), 444);

    // With nothing typed, neither the button nor the Return key may send. The empty log is checked
    // before any text is typed, so a stray request cannot be mistaken for a later one.
    click(item("addFriendButton"));
    QTest::keyClick(harness.window(), Qt::Key_Return);
    EXPECT_TRUE(calls.empty());

    // Three spaces are sent exactly as typed. The panel holds back an empty field but does not
    // trim, so a check of the content belongs to whoever handles the request.
    harness.type(field, QStringLiteral("   "));
    click(item("addFriendButton"));
    harness.type(field, QStringLiteral("#10002"));
    QTest::keyClick(harness.window(), Qt::Key_Return);
    // The second Return finds the field already emptied by the first and sends nothing. Without
    // that, "#10002" would appear twice in the log.
    QTest::keyClick(harness.window(), Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(calls, (std::vector<QString>{"request:   ", "request:#10002"}));
    EXPECT_EQ(field->property("text").toString(), "");
}

TEST_F(FriendsPanelView, TheOfflineNoticeShowsOnlyForOfflineAndFicarOnlineRaisesOnceAndGoes) {
    // The notice depends on an exact match with "offline". "Offline" with a capital letter, as
    // well as the other states, leaves it hidden.
    for (const char* key : {"online", "in_game", "", "Offline"}) {
        panel->setProperty("presence_status", QString::fromUtf8(key));
        harness.settle();
        EXPECT_EQ(item("panelOfflineNotice"), nullptr) << key;
    }
    panel->setProperty("presence_status", QStringLiteral("offline"));
    harness.settle();
    QQuickItem* button = item("goOnlineButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(window_rect(button).size(), QSizeF(96, 30));
    EXPECT_EQ(window_rect(button).right(), window_rect(item("panelOfflineNotice")).right() - 14);
    click(button);
    // Going online is asked of the window through the signal, not through a callback of the
    // friends state. The panel also sets its own presence_status to "online", which removes the
    // notice without waiting for an answer.
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(presence_requests->count(), 1);
    EXPECT_EQ(presence_requests->at(0).at(0).toString(), "online");
    EXPECT_EQ(item("panelOfflineNotice"), nullptr);
    EXPECT_EQ(panel->property("presence_status").toString(), "online");
}

// A list that was never loaded (no server, or its request failed) is not called empty; while it loads
// nothing is said.
TEST_F(FriendsPanelView, AListNeverLoadedIsNotCalledEmpty) {
    halvenport::social::FriendsState& f = state.friends();
    const struct {
        bool known;
        bool loading;
        const char* title;  // nullptr: nothing in place of the rows
    } cases[] = {
        {false, false, "Não foi possível carregar a lista de amigos."},
        {false, true, nullptr},
        {true, true, "Nenhum amigo adicionado ainda."},
        {true, false, "Nenhum amigo adicionado ainda."},
    };
    // The friend rows stay empty throughout, so the text depends on the two flags alone. Once the
    // list is known, a reload does not take the "no friends" text away. When it is not known,
    // `loading` decides between silence and the failure text.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.known ? "known" : "never loaded") + (c.loading ? ", loading" : ""));
        f.set_friends_list_known(c.known);
        f.set_friends_loading(c.loading);
        harness.settle();
        if (c.title == nullptr) {
            EXPECT_EQ(item("panelEmptyFriendList"), nullptr);
        } else {
            EXPECT_EQ(text_of(item("emptyTitle")), c.title);
        }
    }
}

TEST_F(FriendsPanelView, AnEmptyListSaysSoAndTheBlockedHeaderStillFollows) {
    state.friends().set_friends_list_known(true);
    harness.settle();
    EXPECT_NE(item("panelEmptyFriendList"), nullptr);
    EXPECT_EQ(item("blockedUsersHeader"), nullptr);
    BlockedUserItem troll;
    troll.label = QStringLiteral("@troll");
    troll.user_id = QStringLiteral("u-troll");
    state.friends().blocked_user_rows().set_rows({troll});
    harness.settle();
    QQuickItem* empty = item("panelEmptyFriendList");
    QQuickItem* header = item("blockedUsersHeader");
    ASSERT_NE(header, nullptr);
    // The header follows the empty text with a gap of 6 px, the same as between two friend rows.
    EXPECT_EQ(window_rect(header).y(), window_rect(empty).bottom() + 6);
    // An outgoing request is enough to replace the empty text, even though there is no accepted
    // friend in the list.
    set_rows({panel_friend_row(QStringLiteral("a"), QStringLiteral("pending_outgoing"))});
    EXPECT_EQ(item("panelEmptyFriendList"), nullptr);
}

TEST_F(FriendsPanelView, RowsTellTheRelationOrThePresenceInItsColour) {
    struct Case {
        const char* relation;
        const char* status;
        const char* rich;
        const char* game;
        const char* text;
        QRgb colour;
        QRgb ring;
    };
    // A pending relation decides the text and ignores rich presence. For an accepted friend the
    // rich presence comes first, then the status. The avatar's ring follows the status whatever
    // the relation, so an incoming request from someone online has an amber text in a blue ring.
    // "busy" and "invisible" are shown exactly like "offline".
    const Case cases[] = {
        {"pending_incoming", "online", "Explorando", "", "Pedido de amizade recebido", 0xfff59e0b, 0xff3b82f6},
        {"pending_outgoing", "in_game", "", "", "Pedido enviado • Aguardando resposta", 0xff22c55e, 0xff22c55e},
        {"accepted", "online", "Explorando", "", "Explorando", 0xff60a5fa, 0xff3b82f6},
        {"accepted", "in_game", "", "emberfold", "Jogando emberfold", 0xff22c55e, 0xff22c55e},
        {"accepted", "in_game", "", "", "Jogando ", 0xff22c55e, 0xff22c55e},
        {"accepted", "online", "", "", "Online", 0xff60a5fa, 0xff3b82f6},
        {"accepted", "away", "", "", "Ausente", 0xfff59e0b, 0xfff59e0b},
        {"accepted", "busy", "", "", "Offline", 0xff6f6f6f, 0xff383838},
        {"accepted", "invisible", "", "", "Offline", 0xff6f6f6f, 0xff383838},
        {"accepted", "offline", "", "", "Offline", 0xff6f6f6f, 0xff383838},
    };
    for (const Case& c : cases) {
        FriendItem row =
            panel_friend_row(QStringLiteral("a"), QString::fromUtf8(c.relation), QString::fromUtf8(c.status));
        row.rich_presence = QString::fromUtf8(c.rich);
        row.current_game_id = QString::fromUtf8(c.game);
        // The game as the rows' builder names it; no catalogue here, so by its id.
        row.current_game_name = row.current_game_id;
        set_rows({row});
        // The row is looked up again in each round because set_rows() may have replaced the item
        // of the round before. The size check also keeps rows()[0] below from indexing an empty
        // vector.
        ASSERT_EQ(rows().size(), 1u);
        QQuickItem* status = in(rows()[0], "statusText");
        EXPECT_EQ(text_of(status), QString::fromUtf8(c.text)) << c.relation << " " << c.status;
        EXPECT_EQ(colour_of(status), QColor::fromRgba(c.colour)) << c.relation << " " << c.status;
        EXPECT_EQ(colour_of(in(rows()[0], "avatar"), "border.color"), QColor::fromRgba(c.ring)) << c.status;
    }
}

TEST_F(FriendsPanelView, RowHeightsAvatarsPiecesAndFramesFollowTheRelation) {
    FriendItem incoming = panel_friend_row(QStringLiteral("a"), QStringLiteral("pending_incoming"));
    incoming.account_id = 7;
    FriendItem accepted = panel_friend_row(QStringLiteral("b"), QStringLiteral("accepted"));
    // The badge must show the exact count, not a capped form such as "99+". The account id in the
    // next line is the largest 32-bit signed value and must appear with all its digits, without
    // separators.
    accepted.unread_count = 120;
    accepted.account_id = 2147483647;
    FriendItem outgoing = panel_friend_row(QStringLiteral("c"), QStringLiteral("pending_outgoing"));
    set_rows({incoming, accepted, outgoing});
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]->height(), 64);
    EXPECT_EQ(r[1]->height(), 52);
    EXPECT_EQ(window_rect(r[1]).y(), window_rect(r[0]).bottom() + 6);
    // The offsets of 14 px in a 64 px row and 8 px in a 52 px row both fit a 36 px avatar centred
    // in its row: 14 + 36 + 14 = 64 and 8 + 36 + 8 = 52.
    EXPECT_EQ(window_rect(in(r[0], "avatar")).y() - window_rect(r[0]).y(), 14);
    EXPECT_EQ(window_rect(in(r[1], "avatar")).y() - window_rect(r[1]).y(), 8);
    EXPECT_EQ(colour_of(in(r[0], "rowFrame"), "border.color"), QColor::fromRgba(0x45f59e0b));

    EXPECT_NE(in(r[0], "friendRequestActions"), nullptr);
    EXPECT_EQ(in(r[0], "friendRowActions"), nullptr);
    EXPECT_NE(in(r[1], "friendRowActions"), nullptr);
    EXPECT_EQ(in(r[2], "friendRequestActions"), nullptr);
    EXPECT_EQ(in(r[2], "friendRowActions"), nullptr);

    EXPECT_EQ(text_of(in(r[0], "friendCodeTag")), "#7");
    EXPECT_EQ(in(r[0], "unreadMessagesBadge"), nullptr);
    EXPECT_EQ(text_of(in(r[1], "friendCodeTag")), "#2147483647");
    QQuickItem* badge = in(r[1], "unreadMessagesBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(text_of(in(badge, "label")), "120 nova(s)");
    EXPECT_EQ(badge->height(), 18);
    EXPECT_EQ(window_rect(badge).x(), window_rect(in(r[1], "friendCodeTag")).right() + 6);
    // This row never had its account id set, and without a code there is no tag.
    EXPECT_EQ(in(r[2], "friendCodeTag"), nullptr);

    // Strips sit at the row's top and end 12 px before its right edge.
    const QRectF strip = window_rect(in(r[1], "friendRowActions"));
    EXPECT_EQ(strip.y(), window_rect(r[1]).y());
    EXPECT_EQ(strip.right(), window_rect(r[1]).right() - 12);

    // Clicks: only an accepted row opens the conversation.
    harness.click(window_rect(in(r[2], "avatar")).center().toPoint());
    harness.click(window_rect(in(r[0], "avatar")).center().toPoint());
    EXPECT_TRUE(calls.empty());
    harness.click(window_rect(in(r[1], "avatar")).center().toPoint());
    EXPECT_EQ(calls, std::vector<QString>{"chat:b"});
}

// `is_hosting` belongs to the friend and `hosting_game` to the user. Joining needs a friend who is
// "in_game" and hosting. Inviting needs the user to host and a friend in any status of the table
// but "offline". The strip starts at 212 px and grows by 78 for each of the two buttons: 290 with
// one, 368 with both.
TEST_F(FriendsPanelView, JoinAndInviteFollowTheirConditionsAndWidenTheStrip) {
    struct Case {
        const char* status;
        bool is_hosting;
        bool hosting_game;
        bool join;
        bool invite;
        double width;
    };
    const Case cases[] = {
        {"online", false, false, false, false, 212},  {"in_game", true, false, true, false, 290},
        {"in_game", false, false, false, false, 212}, {"online", true, false, false, false, 212},
        {"invisible", false, true, false, true, 290}, {"busy", false, true, false, true, 290},
        {"", false, true, false, true, 290},          {"offline", true, true, false, false, 212},
        {"in_game", true, true, true, true, 368},
    };
    for (const Case& c : cases) {
        FriendItem row = panel_friend_row(QStringLiteral("a"), QStringLiteral("accepted"), QString::fromUtf8(c.status));
        row.is_hosting = c.is_hosting;
        row.current_game_id = QStringLiteral("emberfold");
        set_rows({row});
        panel->setProperty("hosting_game", c.hosting_game);
        harness.settle();
        QQuickItem* strip = in(rows()[0], "friendRowActions");
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(in(strip, "friendRowJoinButton") != nullptr, c.join) << c.status;
        EXPECT_EQ(in(strip, "friendRowInviteButton") != nullptr, c.invite) << c.status;
        EXPECT_EQ(strip->width(), c.width) << c.status;
    }
    // Both present: "Entrar" first; an empty game id goes out as it is.
    FriendItem row = state.friends().friend_rows().rows()[0];
    row.current_game_id.clear();
    state.friends().friend_rows().set_row(0, row);
    harness.settle();
    QQuickItem* join = item("friendRowJoinButton");
    QQuickItem* invite = item("friendRowInviteButton");
    EXPECT_LT(window_rect(join).x(), window_rect(invite).x());
    click(join);
    click(invite);
    // The second value of the invitation is "a" and not "A", so it is not the row's display name.
    EXPECT_EQ(calls, (std::vector<QString>{"join:a,", "invite:a,a"}));

    // The user's hosting ends while "Convidar" is hovered: it goes at once.
    harness.hover(centre_of(item("friendRowInviteButton")));
    EXPECT_EQ(colour_of(item("friendRowInviteButton"), "fill"), QColor(0x60, 0xa5, 0xfa));
    panel->setProperty("hosting_game", false);
    harness.settle();
    EXPECT_EQ(item("friendRowInviteButton"), nullptr);
    // The width falls from 368 to 290, since the join button does not depend on the user's own
    // hosting and stays.
    EXPECT_EQ(item("friendRowActions")->width(), 290);
}

TEST_F(FriendsPanelView, ProfileChatAndRemoveRaiseTheirCallbacksInOrder) {
    set_rows({panel_friend_row(QStringLiteral("a"), QStringLiteral("accepted"))});
    // Each button must raise its own callback alone. A click that also reached the row beneath
    // would add a second "chat:a" to the log.
    click(item("removeButton"));
    click(item("chatButton"));
    EXPECT_EQ(calls, (std::vector<QString>{"remove:a", "chat:a"}));
    calls.clear();
    // The window closes the panel, then shows the profile (FriendsPanelInWindow).
    click(item("profileButton"));
    // The profile request leaves by the panel's signal, so the log of state callbacks stays empty
    // and the spy holds the user id.
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(profile_requests->count(), 1);
    EXPECT_EQ(profile_requests->at(0).at(0).toString(), "a");
}

// A row's button scrolled to the list's bottom edge takes its click on its lowest drawn pixel rows
// too: nothing of the list lies over the bottom of the rows it shows.
TEST_F(FriendsPanelView, AButtonAtTheListsBottomEdgeTakesItsClickDownToItsLowestDrawnRow) {
    QList<FriendItem> list;
    for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        list.push_back(panel_friend_row(QString::fromLatin1(id), QStringLiteral("accepted")));
    set_rows(std::move(list));
    QQuickItem* area = item("friendListArea");
    // The content item of a Qt Quick ScrollView is its Flickable, which owns the scroll position.
    // The area itself has no contentY to set.
    auto* flickable = area->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    // Rows are 52 px high with gaps of 6, so the eighth one, "h", begins 7 x 58 = 406 px below the
    // first. That makes it the row that crosses the bottom of the visible area, which the
    // assertion below confirms before the test relies on it.
    QQuickItem* chat = in(rows()[7], "chatButton");
    const QRectF visible = window_rect(area);
    ASSERT_GT(window_rect(chat).bottom(), visible.bottom());
    // Scrolls by exactly the part of the button that hangs below the area, so that both bottom
    // edges meet. This works as an absolute position because the list has not been scrolled yet.
    flickable->setProperty("contentY", window_rect(chat).bottom() - visible.bottom());
    harness.settle();
    const QRectF button = window_rect(chat);
    ASSERT_EQ(button.bottom(), visible.bottom());

    for (const int above : {1, 2, 4, 6, 8, 10, 12, 16}) {
        calls.clear();
        // The bottom of a QRectF is the first coordinate outside it, so 1 px above it is the
        // lowest row of pixels that belongs to the button.
        harness.click(QPoint(static_cast<int>(button.center().x()), static_cast<int>(button.bottom()) - above));
        EXPECT_EQ(calls, std::vector<QString>{"chat:h"}) << above << " px above the list's bottom edge";
    }
}

// With nothing to scroll, nothing lies over the right edge of the rows either: a friend's row opens the
// conversation from its last pixel columns.
TEST_F(FriendsPanelView, ARowOfAListWithNothingToScrollTakesItsClickOnItsRightEdge) {
    set_rows({panel_friend_row(QStringLiteral("a"), QStringLiteral("accepted"))});
    const QRectF row = window_rect(rows()[0]);
    ASSERT_EQ(row.right(), window_rect(item("friendListArea")).right());
    // The strip of buttons ends 12 px before the row's right edge, so these distances of 1, 4 and
    // 8 px hit the bare row and not a button.
    for (const int inside : {1, 4, 8}) {
        calls.clear();
        harness.click(QPoint(static_cast<int>(row.right()) - inside, static_cast<int>(row.center().y())));
        EXPECT_EQ(calls, std::vector<QString>{"chat:a"}) << inside << " px inside the list's right edge";
    }
}

// A quick second click on "Aceitar" is the second half of a double-click: once the answer has re-laid out the
// list, it lands on whatever row and button moved under the pointer, and does nothing there.
TEST_F(FriendsPanelView, TheSecondClickOfADoubleClickOnAnAnswerActsOnNothingThatMovedUnderIt) {
    const QList<FriendItem> before{panel_friend_row(QStringLiteral("a"), QStringLiteral("pending_incoming")),
                                   panel_friend_row(QStringLiteral("b"), QStringLiteral("accepted"))};
    const QList<FriendItem> after{panel_friend_row(QStringLiteral("a"), QStringLiteral("accepted")),
                                  panel_friend_row(QStringLiteral("b"), QStringLiteral("accepted"))};
    set_rows(before);
    // The first click lands on the answer; the reply re-lays the list out before the second press.
    const QPoint at = centre_of(in(rows()[0], "acceptButton"));
    harness.click(at);
    ASSERT_EQ(calls, std::vector<QString>{"answer:f-a,accept"});
    set_rows(after);
    QQuickWindow* window = panel->window();
    const QPointF point(at);
    const QPointF global = window->mapToGlobal(point);
    // This is the sequence Qt delivers for the second half of a double-click: a press, the
    // double-click event, then the release. It is sent by hand because a click through the harness
    // acts as a separate single click, as the end of this test shows.
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The sixth argument is the set of buttons held after the event, so it is empty for the
        // release and the left button for the other two.
        QMouseEvent event(type, point, point, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    harness.settle();
    EXPECT_EQ(calls, std::vector<QString>{"answer:f-a,accept"});
    // A single click there afterwards acts as ever.
    harness.click(at);
    // Only the number of calls is checked, as the control that now lies under the point depends on
    // the new layout.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(FriendsPanelView, OneBlockIsArmedPanelWideAndTheSecondClickBlocksOnce) {
    set_rows({panel_friend_row(QStringLiteral("a"), QStringLiteral("pending_incoming")),
              panel_friend_row(QStringLiteral("b"), QStringLiteral("accepted"))});
    // Both helpers look the button up each time they are used, because the rows change and may be
    // rebuilt during the test. Whether a button is armed is read from its label, which is what the
    // user sees.
    const auto block_of = [&](std::size_t index) { return in(rows()[index], "blockButton"); };
    const auto armed = [&](std::size_t index) { return text_of(in(block_of(index), "label")) == "Confirmar bloqueio"; };
    EXPECT_EQ(in(rows()[0], "friendRequestActions")->width(), 182);
    EXPECT_EQ(in(rows()[1], "friendRowActions")->width(), 212);

    // An idle block button's hover wash is #ef444433.
    harness.hover(centre_of(block_of(1)));
    // QColor::fromRgba() takes the alpha byte first, so the 33 that ends the QML notation stands
    // at the front here.
    EXPECT_EQ(colour_of(block_of(1), "fill"), QColor::fromRgba(0x33ef4444));
    EXPECT_EQ(colour_of(in(block_of(1), "label")), QColor(0xef, 0x44, 0x44));
    // The idle sign is an icon in the label's colours, still named "⛔"; no text shows the glyph.
    QQuickItem* sign = in(block_of(1), "icon");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(colour_of(sign), QColor(0xef, 0x44, 0x44));
    EXPECT_EQ(accessible_name(sign), "⛔");
    EXPECT_EQ(no_entry_glyphs_shown(panel), 0);

    click(block_of(0));
    EXPECT_TRUE(armed(0));
    // Arming widens the button to 118 px, which is 92 more than when idle, and the strip grows by
    // the same amount: 182 + 92 = 274 here and 212 + 92 = 304 in the accepted row.
    EXPECT_EQ(block_of(0)->width(), 118);
    EXPECT_EQ(in(rows()[0], "friendRequestActions")->width(), 274);
    EXPECT_EQ(colour_of(block_of(0), "fill"), QColor(0x7f, 0x1d, 0x1d));
    // Arming the second row disarms the first, because the panel holds a single armed user id. The
    // first click on either button must not block anyone, so the log is still empty afterwards.
    click(block_of(1));
    EXPECT_FALSE(armed(0));
    EXPECT_TRUE(armed(1));
    EXPECT_EQ(in(rows()[1], "friendRowActions")->width(), 212 + 92);
    EXPECT_TRUE(calls.empty());

    // Arming survives a new model, a page switch and an answer to the armed request.
    click(block_of(0));
    // Hands the same rows over again as a new model. The armed state survives since it is kept by
    // user id in the panel, not in the row's item. The page switch below checks the same thing by
    // going to the conversation and back.
    set_rows(state.friends().friend_rows().rows());
    EXPECT_TRUE(armed(0));
    state.friends().set_friends_panel_view(1);
    harness.settle();
    state.friends().set_friends_panel_view(0);
    harness.settle();
    EXPECT_TRUE(armed(0));
    // The handlers record without changing the model, so the row is still a pending request after
    // the accept and can take the decline as well.
    click(in(rows()[0], "acceptButton"));
    click(in(rows()[0], "declineButton"));
    EXPECT_TRUE(armed(0));
    EXPECT_EQ(calls, (std::vector<QString>{"answer:f-a,accept", "answer:f-a,decline"}));
    calls.clear();

    // Blocks once and disarms. The row is still in the list, as the handler does not remove it, so
    // both labels can be checked for having returned to idle.
    click(block_of(0));
    EXPECT_EQ(calls, std::vector<QString>{"block:a,armed="});
    EXPECT_FALSE(armed(0));
    EXPECT_FALSE(armed(1));
}

TEST_F(FriendsPanelView, TheBlockedListFoldsAndUnblocksWithoutConfirmation) {
    QList<BlockedUserItem> blocked;
    for (const char* name : {"troll", "spam", "bot"}) {
        BlockedUserItem row;
        row.label = QStringLiteral("@") + QString::fromUtf8(name);
        row.user_id = QStringLiteral("u-") + QString::fromUtf8(name);
        blocked.push_back(row);
    }
    state.friends().blocked_user_rows().set_rows(blocked);
    harness.settle();
    EXPECT_EQ(text_of(item("blockedHeaderText")), "▸ Usuários bloqueados (3)");
    EXPECT_EQ(item("blockedUsersList"), nullptr);
    click(item("blockedUsersHeader"));
    EXPECT_EQ(text_of(item("blockedHeaderText")), "▾ Usuários bloqueados (3)");
    QQuickItem* list = item("blockedUsersList");
    ASSERT_NE(list, nullptr);
    // Three rows of 38 px with two gaps of 4 px between them make 122 px.
    EXPECT_EQ(list->height(), 3 * 38 + 2 * 4);
    EXPECT_EQ(text_of(item("blockedUserName")), "@troll");
    // The drawn text leaves the sign out and an icon stands in for it, while the accessible name
    // still carries it. A screen reader therefore hears what the icon shows.
    EXPECT_EQ(accessible_name(item("blockedUserName")), "⛔ @troll");
    EXPECT_NE(item("blockedUserIcon"), nullptr);
    EXPECT_EQ(no_entry_glyphs_shown(panel), 0);
    // Index 1 is "spam", so the expected "u-spam" shows that each button carries the id of its own
    // row. One click is enough, unlike for blocking.
    click(find_all(panel, QStringLiteral("unblockButton"))[1]);
    EXPECT_EQ(calls, std::vector<QString>{"unblock:u-spam"});

    // The last one gone: the header goes, the unfolded (empty) list stays.
    state.friends().blocked_user_rows().clear();
    harness.settle();
    EXPECT_EQ(item("blockedUsersHeader"), nullptr);
    ASSERT_NE(item("blockedUsersList"), nullptr);
    // Whether the list is unfolded does not depend on the header being there, so the list remains
    // with no rows and no height.
    EXPECT_EQ(item("blockedUsersList")->height(), 0);
}

TEST_F(FriendsPanelView, OutsideTextsShowLiterally) {
    FriendItem row = panel_friend_row(QStringLiteral("a"), QStringLiteral("accepted"));
    row.display_name = QStringLiteral("<b>x</b>");
    set_rows({row});
    QQuickItem* name = item("nameText");
    EXPECT_EQ(text_of(name), "<b>x</b>");
    // The text property returns the source string even when the markup is being rendered, so
    // comparing it is not enough. Qt's Text guesses the format by default and would show <b> as
    // bold; the plain format is what makes it appear as written.
    EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);

    ChatMessageItem message;
    message.content = QStringLiteral("<b>x</b>");
    state.friends().chat_messages().set_rows({message});
    state.friends().set_chat_peer_name(QStringLiteral("<i>y</i>"));
    state.friends().set_friends_panel_view(1);
    harness.settle();
    EXPECT_EQ(item("messageText")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(item("chatPeerName")->property("textFormat").toInt(), Qt::PlainText);
}

class ChatPanelView : public FriendsPanelView {
protected:
    // The peer is filled in before the view switches to 1, so the conversation page is created
    // with its data in place. If the base SetUp fails, only that function returns. The lines here
    // still run, which is harmless as they use the state and the harness and not `panel`.
    void SetUp() override {
        FriendsPanelView::SetUp();
        halvenport::social::FriendsState& f = state.friends();
        f.set_chat_peer_id(QStringLiteral("u-2"));
        f.set_chat_peer_name(QStringLiteral("Amiga"));
        f.set_chat_peer_avatar_letter(QStringLiteral("A"));
        f.set_chat_peer_presence(QStringLiteral("online"));
        f.set_friends_panel_view(1);
        harness.settle();
    }
};

// The ring and the text line map the same presence differently. "online" is a blue ring with a
// green line, "in_game" the reverse, and "away" has an amber ring over a grey "Offline". The keys
// are matched exactly, so "Online" with a capital falls to the default of both.
TEST_F(ChatPanelView, TheHeaderRingAndPresenceLineUseTheirOwnTables) {
    struct Case {
        const char* presence;
        QRgb ring;
        const char* line;
        QRgb line_colour;
    };
    for (const Case& c :
         {Case{"online", 0xff3b82f6, "Online", 0xff22c55e}, Case{"in_game", 0xff22c55e, "Em Jogo", 0xff60a5fa},
          Case{"away", 0xfff59e0b, "Offline", 0xff6f6f6f}, Case{"busy", 0xff383838, "Offline", 0xff6f6f6f},
          Case{"Online", 0xff383838, "Offline", 0xff6f6f6f}}) {
        state.friends().set_chat_peer_presence(QString::fromUtf8(c.presence));
        harness.settle();
        EXPECT_EQ(colour_of(item("chatAvatar"), "border.color"), QColor::fromRgba(c.ring)) << c.presence;
        EXPECT_EQ(text_of(item("chatPresenceLine")), c.line) << c.presence;
        EXPECT_EQ(colour_of(item("chatPresenceLine")), QColor::fromRgba(c.line_colour)) << c.presence;
    }
    EXPECT_EQ(item("chatViewFriendCode"), nullptr);
    state.friends().set_chat_peer_code(7);
    harness.settle();
    EXPECT_EQ(text_of(item("chatViewFriendCode")), "#7");
    EXPECT_EQ(window_rect(item("chatViewFriendCode")).x(), window_rect(item("chatPeerName")).right() + 6);
}

TEST_F(ChatPanelView, TheFrameGivesTheBodyWhatTheHeaderAndComposerLeave) {
    const QRectF card = window_rect(item("friendsPanelCard"));
    EXPECT_EQ(item("chatHeader")->height(), 34);
    EXPECT_EQ(window_rect(item("chatSeparator")).y() - card.y(), 62);
    // The width is the card's 620 less 16 px on each side. Downwards, the area ends at 75 + 465 =
    // 540 and the composer begins 12 px later at 552, so a change in the height of the header or
    // the composer moves these numbers together.
    EXPECT_EQ(window_rect(item("chatViewMessageArea")), QRectF(card.x() + 16, card.y() + 75, 588, 465));
    EXPECT_EQ(window_rect(item("chatViewComposer")).y() - card.y(), 552);
    EXPECT_EQ(item("chatComposerField")->width(), 476);
    EXPECT_EQ(window_rect(item("chatSendButton")).x() - card.x() - 16, 496);
    EXPECT_EQ(window_rect(item("chatCloseButton")).right(), card.x() + 16 + 588);

    // Going back and closing are separate callbacks: the first asks for the friend list, the
    // second for the whole panel to close.
    click(item("backButton"));
    click(item("chatCloseButton"));
    EXPECT_EQ(calls, (std::vector<QString>{"list", "close"}));
}

TEST_F(ChatPanelView, TheBodyShowsLoadingThenEmptyThenTheBubbles) {
    state.friends().set_chat_loading(true);
    harness.settle();
    EXPECT_NE(item("chatViewLoadingState"), nullptr);
    EXPECT_EQ(item("chatViewEmptyState"), nullptr);
    // Alone, the state fills the area less the 8 px paddings, its text in the middle.
    EXPECT_EQ(item("chatViewLoadingState")->height(), 465 - 16);

    state.friends().set_chat_loading(false);
    harness.settle();
    EXPECT_EQ(item("chatViewLoadingState"), nullptr);
    EXPECT_EQ(text_of(item("emptyTitle")), "Início da conversa com Amiga");

    ChatMessageItem mine;
    mine.content = QStringLiteral("oi");
    mine.time = QStringLiteral("14:05");
    mine.is_me = true;
    ChatMessageItem theirs = mine;
    theirs.is_me = false;
    // A run of 200 letters without a space cannot break between words, so it must wrap inside the
    // bubble. It pushes the bubble to its widest, 440 px, and makes its text taller than the short
    // one, both of which are checked below.
    theirs.content = QString(200, QLatin1Char('w')) + QStringLiteral(" fim");
    state.friends().chat_messages().set_rows({mine, theirs});
    harness.settle();
    EXPECT_EQ(item("chatViewEmptyState"), nullptr);
    const QRectF area = window_rect(item("chatViewMessageArea"));
    QQuickItem* own = item("chatViewOwnBubble");
    QQuickItem* friend_bubble = item("chatViewFriendBubble");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(friend_bubble, nullptr);
    EXPECT_EQ(window_rect(own).right(), area.right() - 8);
    EXPECT_EQ(window_rect(own).y(), area.y() + 8);
    // A short bubble is as wide as the wider of its two texts plus 24 px. For "oi" that may well
    // be the time rather than the message, hence the maximum.
    EXPECT_DOUBLE_EQ(own->width(),
                     std::max(in(own, "messageText")->implicitWidth(), in(own, "timeText")->implicitWidth()) + 24);
    EXPECT_EQ(window_rect(friend_bubble).x(), area.x() + 8);
    EXPECT_EQ(friend_bubble->width(), 440);
    // Each bubble is as high as its texts and the next follows 8 px below; the spare height stays below.
    for (QQuickItem* bubble : {own, friend_bubble})
        EXPECT_EQ(bubble->height(), in(bubble, "messageText")->height() + in(bubble, "timeText")->height() + 20);
    EXPECT_EQ(window_rect(friend_bubble).y(), window_rect(own).bottom() + 8);
    EXPECT_LT(window_rect(friend_bubble).bottom(), area.bottom() - 8);
    EXPECT_GT(in(friend_bubble, "messageText")->height(), in(own, "messageText")->height());
    EXPECT_EQ(colour_of(own), QColor(0x3b, 0x82, 0xf6));
    EXPECT_EQ(colour_of(friend_bubble, "border.color"), QColor(0x38, 0x38, 0x38));
    EXPECT_EQ(colour_of(in(own, "timeText")), QColor(0xd9, 0xd9, 0xd9));
}

TEST_F(ChatPanelView, AConversationOpensAtItsEndAndFollowsNewMessagesOnlyFromThere) {
    QList<ChatMessageItem> rows;
    // The size is read before the row is added, so ids and texts count from 0 and every third
    // message, from the first on, is the user's own.
    const auto add = [&rows] {
        ChatMessageItem row;
        row.id = QStringLiteral("m-%1").arg(rows.size());
        row.content = QStringLiteral("mensagem %1").arg(rows.size());
        row.time = QStringLiteral("14:05");
        row.is_me = rows.size() % 3 == 0;
        rows.push_back(row);
    };
    for (int i = 0; i < 40; ++i) add();
    // As the controller opens a conversation: loading, then the whole history at once.
    state.friends().set_chat_loading(true);
    // Settling here makes the page really pass through its loading state. Otherwise the rows and
    // the end of loading could arrive as a single change, and the opening from loading to history
    // would go untested.
    harness.settle();
    state.friends().chat_messages().set_rows(rows);
    state.friends().set_chat_loading(false);
    harness.settle();

    auto* flick = item("chatViewMessageArea")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    const auto content_y = [flick] { return flick->property("contentY").toReal(); };
    // The largest scroll position is the height of the content less that of the view. At that
    // value the last message touches the bottom.
    const auto end_y = [flick] { return flick->property("contentHeight").toReal() - flick->height(); };
    // Requires an item for each message, then picks the lowest by its position because the order
    // of child items need not be the order on screen. Half a pixel is allowed for rounding in the
    // layout.
    const auto last_row_shown = [&] {
        const auto shown = find_all(panel, QStringLiteral("chatViewMessageRow"));
        if (shown.size() != static_cast<std::size_t>(rows.size())) return false;
        const auto last = std::ranges::max(shown, {}, [](QQuickItem* row) { return window_rect(row).y(); });
        return window_rect(last).bottom() <= window_rect(item("chatViewMessageArea")).bottom() + 0.5;
    };
    // The layout may need several rounds of events, so the test polls for up to ten seconds. The
    // bound of 1000 matters: before the rows are laid out the end and the position could agree
    // near zero, and the wait would be over too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return end_y() > 1000 && content_y() == end_y(); }, 10000))
        << content_y() << " of " << end_y();
    EXPECT_TRUE(last_row_shown());

    // At the end, a new message keeps the end in view.
    const qreal before = end_y();
    add();
    state.friends().chat_messages().set_rows(rows);
    harness.settle();
    // Waits for the end to move past its former value first. Without that, the old position still
    // equals the old end and the check would pass before the new message is laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return end_y() > before && content_y() == end_y(); }, 10000))
        << content_y() << " of " << end_y();
    EXPECT_TRUE(last_row_shown());

    // Scrolled up to older messages, the next one leaves the view where the user put it.
    flick->setProperty("contentY", 100.0);
    harness.settle();
    const qreal grown = end_y();
    add();
    state.friends().chat_messages().set_rows(rows);
    // The new row must really have made the content longer before the position is judged; an
    // unchanged position says nothing while the layout is still pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return end_y() > grown; }, 10000));
    harness.settle();
    EXPECT_EQ(content_y(), 100.0);
}

TEST_F(ChatPanelView, TheComposerSendsToThePeerOfTheMomentAndEmptiesItsField) {
    QQuickItem* field = item("chatComposerField");
    click(item("chatSendButton"));
    QTest::keyClick(harness.window(), Qt::Key_Return);
    EXPECT_TRUE(calls.empty());

    harness.type(field, QStringLiteral("  "));
    click(item("chatSendButton"));
    harness.type(field, QStringLiteral("oi"));
    // The peer changes after the text is typed but before it is sent. The message goes to "u-3",
    // so the recipient is read at the moment of sending and not when typing began.
    state.friends().set_chat_peer_id(QStringLiteral("u-3"));
    QTest::keyClick(harness.window(), Qt::Key_Return);
    harness.settle();
    // Two spaces are sent untrimmed, while the earlier attempts with an empty field left no entry.
    EXPECT_EQ(calls, (std::vector<QString>{"send:u-2,  ", "send:u-3,oi"}));
    EXPECT_EQ(field->property("text").toString(), "");
}

// An own message that did not go out says so in its bubble, which grows to hold the line, and its link
// sends it again; a text over the message limit stays in the composer, which says why it does not go.
TEST_F(ChatPanelView, AMessageThatDidNotGoOutIsMarkedAndALongTextStaysInTheComposer) {
    ChatMessageItem failed;
    failed.content = QStringLiteral("oi");
    failed.time = QStringLiteral("14:05");
    failed.is_me = true;
    failed.local_id = QStringLiteral("local-1");
    failed.send_state = QStringLiteral("failed");
    state.friends().chat_messages().set_rows({failed});
    harness.settle();
    QQuickItem* own = item("chatViewOwnBubble");
    ASSERT_NE(own, nullptr);
    QQuickItem* said = in(own, "send_state_text");
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(text_of(said), "Não enviada");
    EXPECT_LE(window_rect(said).bottom(), window_rect(own).bottom());
    // A bubble without a send state is exactly 20 px higher than its two texts together, so being
    // higher than that proves the extra line has been given room of its own.
    EXPECT_GT(own->height(), in(own, "messageText")->height() + in(own, "timeText")->height() + 20);
    click(in(own, "resend_area"));
    // The resend names the conversation's peer and the message's local id, which is the only id
    // this message has been given.
    EXPECT_EQ(calls, (std::vector<QString>{"resend:u-2,local-1"}));

    // A paste over the limit stays whole: the field says so and sends nothing until it is cut down.
    QQuickItem* field = item("chatComposerField");
    EXPECT_EQ(item("chatComposerLimitNotice"), nullptr);
    // Sets the text in one step, 498 characters over the limit. The field has to keep the whole
    // text and count it, not cut it to 2000.
    field->setProperty("text", QString(2498, 'a'));
    harness.settle();
    EXPECT_EQ(field->property("text").toString().size(), 2498);
    ASSERT_NE(item("chatComposerCount"), nullptr);
    EXPECT_EQ(text_of(item("chatComposerCount")), "2498/2000");
    ASSERT_NE(item("chatComposerLimitNotice"), nullptr);
    EXPECT_EQ(text_of(item("chatComposerLimitNotice")), "A mensagem passa de 2000 caracteres: encurte-a para enviar.");
    EXPECT_LE(window_rect(item("chatComposerLimitNotice")).bottom(), window_rect(item("chatViewComposer")).top());
    calls.clear();
    click(item("chatSendButton"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(field->property("text").toString().size(), 2498);
    // Exactly 2000 characters are still allowed: the notice goes and the message is sent in full,
    // so the limit itself is inclusive.
    field->setProperty("text", QString(2000, 'a'));
    harness.settle();
    EXPECT_EQ(item("chatComposerLimitNotice"), nullptr);
    click(item("chatSendButton"));
    // Asserted rather than expected, because the next line reads the first entry and would index
    // an empty vector if nothing had been sent.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "send:u-2," + QString(2000, 'a'));
}

// Asked to (the chat toast's answer), the conversation puts the keyboard in its message field: what
// the user types goes there without a click first.
TEST_F(ChatPanelView, AFocusRequestPutsTheKeyboardInTheMessageField) {
    QQuickItem* field = item("chatComposerField");
    ASSERT_NE(field, nullptr);
    // Checked before the request, so that the focus seen afterwards can only come from it and not
    // from opening the page.
    EXPECT_FALSE(field->hasActiveFocus());
    state.friends().focus_chat_field();
    harness.settle();
    EXPECT_TRUE(field->hasActiveFocus());
    // The keys are sent without naming a field, so the text arriving there shows that the keyboard
    // focus works and is not just reported.
    harness.keys(QStringLiteral("oi"));
    EXPECT_EQ(field->property("text").toString(), "oi");
}

}  // namespace
