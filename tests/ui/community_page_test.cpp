// The community page off-screen in the main window, and its friend and game rows alone: which blocks
// exist for whom, the player search, the friends card, the rows' presence and badges, and which window
// callbacks the clicks raise, in which order.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "social/interface/friend_item.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace halvenport::ui;
using halvenport::social::FriendItem;
using namespace halvenport::store;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// By default this builds an accepted friend without a rich presence, with username and display
// name alike and the first letter in upper case, so "bia" gets "B". Tests of the fallbacks clear
// single fields afterwards.
FriendItem community_friend_row(const QString& id, const QString& name, const QString& status,
                                const QString& presence = {}, const QString& friendship = QStringLiteral("accepted")) {
    FriendItem row;
    row.friendship_status = friendship;
    row.user_id = id;
    row.username = name;
    row.display_name = name;
    row.avatar_letter = name.left(1).toUpper();
    row.status = status;
    row.rich_presence = presence;
    return row;
}

// The price is a ready-made text and stands beside owned without any check between them, so a row
// can be both owned and priced, which the badge test uses.
StoreGameItem game_row(const QString& id, const QString& title, const QString& price, bool owned) {
    StoreGameItem row;
    row.id = id;
    row.title = title;
    row.tagline = QStringLiteral("Linha de ") + title;
    row.price_text = price;
    row.owned = owned;
    return row;
}

// Handlers record what the window raises, and two pieces of wiring also act on the state:
// refresh_all switches the page and reaching page 3 signs the user out. Clicks therefore really
// leave the community page, and a test that continues afterwards must return with back_to_page()
// and sign in again.
class CommunityPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The page that is current at the time of the call goes into the record, so "on page 3"
        // proves that the window had switched pages before raising the callback. The brackets keep
        // an id made of spaces readable.
        state.profile().on_open_profile().set_handler([this](const QString& id) {
            raised << "open_profile [" + id + "] on page " + QString::number(state.current_page());
        });
        state.account().on_open_account_dialog().set_handler(
            [this] { raised << QStringLiteral("open_account_dialog"); });
        state.friends().on_open_chat().set_handler([this](const QString& id) { raised << "open_chat " + id; });
        state.friends().on_open_friends_window().set_handler(
            [this] { raised << QStringLiteral("open_friends_window"); });
        state.on_refresh_all().set_handler([this](int page) {
            raised << "refresh_all " + QString::number(page);
            // The handler carries out the switch, so a callback raised after refresh_all already
            // finds the new page current.
            state.set_current_page(page);
        });
        state.store().on_open_store_details().set_handler(
            [this](const QString& id) { raised << "open_store_details " + id; });
        // The profile page the profile clicks lead to is not under test here: it comes up signed out
        // (connected before the window, so this runs before the page is made).
        QObject::connect(&state, &MainWindowState::current_page_changed, &state, [this] {
            // Every trip to page 3 therefore ends signed out, which is why the search test signs
            // in again after each return.
            if (state.current_page() == 3) state.account().set_signed_in(false);
        });
        // The page is chosen before the window is loaded, so the window comes up on the community
        // page directly.
        state.set_current_page(2);
    }

    // BlocksBySignInAndCatalogue computes block widths from the default width of 1000, so the two
    // must change together.
    void open(QSize size = {1000, 1200}) {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, size);
        ASSERT_NE(window, nullptr);
        harness.settle();
    }
    // This and the two row setters work on the state and the harness only, so tests may call them
    // before open() to have the window load with the data in place.
    void sign_in(bool in) {
        state.account().set_signed_in(in);
        harness.settle();
    }
    void set_games(QList<StoreGameItem> rows) {
        state.store().store_games().set_rows(std::move(rows));
        harness.settle();
    }
    void set_friends(QList<FriendItem> rows) {
        state.friends().friend_rows().set_rows(std::move(rows));
        harness.settle();
    }
    // Back on the community page after a click took the window elsewhere.
    void back_to_page() {
        // The page is made anew on return, so items found on the earlier one must be looked up
        // again. The sign-in state is left as it is.
        state.set_current_page(2);
        harness.settle();
    }

    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    QRectF rect(const char* name) { return window_rect(item(name)); }
    QString text_of(const char* name) {
        QQuickItem* target = item(name);
        // The marker keeps a missing item apart from an item whose text is empty, which a plain
        // empty string would not.
        return target != nullptr ? target->property("text").toString() : QStringLiteral("<none>");
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        harness.click_item(target);
        harness.settle();
    }
    void click(const char* name) { click(item(name)); }
    QStringList take_raised() { return std::exchange(raised, {}); }

    // The window goes before the state it shows.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList raised;
};

TEST_F(CommunityPage, BlocksBySignInAndCatalogue) {
    // The two flags act separately: signing in swaps the login prompt for the search and the
    // friends card, and the games list depends only on there being games.
    const struct {
        bool signed_in;
        bool games;
        QStringList blocks;
    } cases[] = {
        {false, false, {"communityLoginPrompt"}},
        {false, true, {"communityLoginPrompt", "communityGamesList"}},
        {true, false, {"communityFindPlayers", "communityFriendsPanel"}},
        {true, true, {"communityFindPlayers", "communityFriendsPanel", "communityGamesList"}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("signed in %1, games %2").arg(c.signed_in).arg(c.games).toStdString());
        sign_in(c.signed_in);
        set_games(c.games ? QList<StoreGameItem>{game_row("a", "A", "GRÁTIS", false)} : QList<StoreGameItem>{});
        QStringList present;
        // This holds the lower edge of the last block found, starting with the header. Each
        // present block must begin 16 below it, so with signed out and games the list follows the
        // login prompt directly, and missing blocks leave no gap. The names are listed from top to
        // bottom, so the order is checked as well.
        double bottom = rect("communityHeader").bottom();
        for (const char* block :
             {"communityLoginPrompt", "communityFindPlayers", "communityFriendsPanel", "communityGamesList"}) {
            QQuickItem* found = item(block);
            if (found == nullptr) continue;
            present << block;
            EXPECT_EQ(window_rect(found).y() - bottom, 16) << block;
            EXPECT_EQ(window_rect(found).x(), 24) << block;
            EXPECT_EQ(window_rect(found).width(), 1000 - 48) << block;
            bottom = window_rect(found).bottom();
        }
        EXPECT_EQ(present, c.blocks);
        EXPECT_EQ(rect("communityHeader").y() - rect("communityPage").y(), 24);
    }
    EXPECT_EQ(text_of("communityTitle"), "COMUNIDADE");
}

TEST_F(CommunityPage, ProfileGameAndSignInClicksRaiseTheWindowsCallbacksInOrder) {
    sign_in(true);
    set_friends({community_friend_row("u-bia", "bia", "online")});
    set_games({game_row("emberfold", "Emberfold", "R$ 49,90", false)});
    open();
    // The message button lies inside a row that is clickable too. A click that also reached the
    // row would add an open_profile entry and break the exact list.
    click("communityMessageArea");
    EXPECT_EQ(take_raised(), QStringList{"open_chat u-bia"}) << "the button raises only the conversation";
    // The test's handler only records the id, so it is not what opens the panel.
    EXPECT_TRUE(state.friends().friends_panel_open()) << "the conversation opens in the friends panel";
    // The panel is closed again so that the click on the row meets the page as it was before the
    // conversation.
    state.friends().set_friends_panel_open(false);
    harness.settle();
    click("communityFriendRowArea");
    EXPECT_EQ(take_raised(), QStringList{"open_profile [u-bia] on page 3"});
}

TEST_F(CommunityPage, TheSignInPromptOpensTheAccountDialog) {
    // No sign-in has been set, and the prompt is the block shown to a signed-out user.
    open();
    click("communityLoginArea");
    EXPECT_EQ(take_raised(), QStringList{"open_account_dialog"});
}

TEST_F(CommunityPage, AGameClickShowsTheStoreThenTheGame) {
    set_games({game_row("emberfold", "Emberfold", "R$ 49,90", false)});
    open();
    click("communityGameRowArea");
    // Page 0 has to come first: the handler switches to it during the first callback, so the
    // details are raised with the store already current, and the game's id must survive leaving
    // the community page.
    EXPECT_EQ(take_raised(), (QStringList{"refresh_all 0", "open_store_details emberfold"}));
}

TEST_F(CommunityPage, FindPlayersSubmitsTheTextAsTypedAndEmptiesTheField) {
    sign_in(true);
    open();
    QQuickItem* field = item("communityFindField");
    ASSERT_NE(field, nullptr);
    // Empty: the button is off and Enter raises nothing.
    EXPECT_EQ(colour_of(item("communityFindButton")), QColor("#222222"));
    EXPECT_EQ(colour_of(item("communityFindLabel")), QColor("#6f6f6f"));
    // The click gives the field the keyboard focus. Without it the Enter key sent to the window
    // might not reach the field, and the check for silence would prove nothing.
    harness.click_item(field);
    QTest::keyClick(window, Qt::Key_Return);
    click("communityFindArea");
    EXPECT_TRUE(take_raised().isEmpty());

    // The text goes out untouched: two spaces are enough to submit and are not trimmed, and a
    // leading # or @ is kept. The cases cover both ways of submitting, Enter and the button.
    const struct {
        QString typed;
        bool by_enter;
    } cases[] = {{"  ", true}, {"#1002", false}, {"@Amiga", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        back_to_page();
        // The previous case ended on page 3, which signs out, so both the page and the sign-in are
        // restored before the new field is looked up.
        sign_in(true);
        field = item("communityFindField");
        harness.type(field, c.typed);
        harness.settle();
        // What is typed must reach the page's own property, which the spy then watches for the
        // clearing.
        EXPECT_EQ(item("communityPage")->property("find_player_query").toString(), c.typed);
        EXPECT_EQ(colour_of(item("communityFindLabel")), QColor("#ffffff"));
        // The submission switches pages and so removes the page: its search is watched meanwhile.
        QSignalSpy emptied(item("communityPage"), SIGNAL(find_player_queryChanged()));
        if (c.by_enter)
            QTest::keyClick(window, Qt::Key_Return);
        else
            harness.click_item(item("communityFindArea"));
        harness.settle();
        EXPECT_EQ(take_raised(), QStringList{"open_profile [" + c.typed + "] on page 3"});
        // The spy is attached after the typing, so the one change it counts is the clearing and
        // not the keystrokes.
        EXPECT_EQ(emptied.count(), 1) << "the search is emptied after the submission";
        back_to_page();
        sign_in(true);
        // The page has been rebuilt by now, so this shows that a new page starts with an empty
        // field and doesn't bring the old search back.
        EXPECT_EQ(item("communityFindField")->property("text").toString(), "");
    }
}

TEST_F(CommunityPage, TheFriendsCardCountsAcceptedFriendsOrOffersToAddFriends) {
    sign_in(true);
    open();
    EXPECT_EQ(text_of("friends_header"), "AMIGOS (0)");
    ASSERT_NE(item("communityFriendsEmpty"), nullptr);
    EXPECT_EQ(text_of("communityFriendsEmptyText"), "Você ainda não adicionou amigos.");
    // The height is the padding of 16 at top and bottom, the header, a spacing of 12 and 30 for
    // the empty state.
    EXPECT_EQ(rect("communityFriendsPanel").height(), 16 + rect("friends_header").height() + 12 + 30 + 16);
    click("communityAddFriendsArea");
    EXPECT_EQ(take_raised(), QStringList{"open_friends_window"});

    set_friends({community_friend_row("u-1", "bia", "online"), community_friend_row("u-2", "rafa", "online")});
    EXPECT_EQ(text_of("friends_header"), "AMIGOS (2)");
    EXPECT_EQ(item("communityFriendsEmpty"), nullptr);
    // Two rows of 48 with 12 between them make 108 in place of the empty state's 30.
    EXPECT_EQ(rect("communityFriendsPanel").height(), 16 + rect("friends_header").height() + 12 + 2 * 48 + 12 + 16);
    set_friends({});
    EXPECT_NE(item("communityFriendsEmpty"), nullptr);

    // Requests either way are not friends yet; an answered one joins the card.
    const double one_row = 16 + rect("friends_header").height() + 12 + 48 + 16;
    // Three records but one accepted friend: the count must be 1 and the card one row high, so
    // pending requests take up neither a row nor a spacing.
    QList<FriendItem> rows{community_friend_row("u-1", "bia", "online"),
                           community_friend_row("u-2", "rafa", "online", "", QStringLiteral("pending_incoming")),
                           community_friend_row("u-3", "leo", "offline", "", QStringLiteral("pending_outgoing"))};
    set_friends(rows);
    EXPECT_EQ(text_of("friends_header"), "AMIGOS (1)");
    EXPECT_EQ(rect("communityFriendsPanel").height(), one_row);
    // A single record is replaced in place and the list is not reset, so the header, the empty
    // state and the height must follow a change within a row too. Index 0 was the only accepted
    // friend, hence the count of 0.
    state.friends().friend_rows().set_row(
        0, community_friend_row("u-1", "bia", "online", "", QStringLiteral("pending_outgoing")));
    harness.settle();
    EXPECT_EQ(text_of("friends_header"), "AMIGOS (0)");
    EXPECT_NE(item("communityFriendsEmpty"), nullptr);
    // The index counts all records, pending ones included, so 1 is rafa even though no friend is
    // shown at this point.
    state.friends().friend_rows().set_row(1, community_friend_row("u-2", "rafa", "online"));
    harness.settle();
    EXPECT_EQ(text_of("friends_header"), "AMIGOS (1)");
    EXPECT_EQ(rect("communityFriendsPanel").height(), one_row);
}

// The rows alone, from their records.
class CommunityRows : public ::testing::Test {
protected:
    // One row is loaded by its type name, with its record passed as the named property and no
    // window state around it. The height of 48 is the one a row has in the friends card.
    QQuickItem* load(const char* type, const char* property, const QVariant& value) {
        return harness.load(QStringLiteral("import Halvenport.Store\n") + QString::fromLatin1(type),
                            {{QString::fromLatin1(property), value}}, {600, 48});
    }
    QmlHarness harness;
};

TEST_F(CommunityRows, PresenceIsExactAndCaseSensitive) {
    // Only the exact lower-case in_game, online and away are recognised. "Online" with a capital
    // falls through to Offline like an unknown or empty status. In a game the rich presence
    // replaces the wording, and an empty one gives "Em jogo".
    const struct {
        const char* status;
        const char* rich_presence;
        const char* text;
        const char* colour;
    } cases[] = {
        {"in_game", "Explorando cavernas", "Explorando cavernas", "#22c55e"},
        {"in_game", "", "Em jogo", "#22c55e"},
        {"online", "", "Disponível", "#3b82f6"},
        {"away", "", "Ausente", "#f59e0b"},
        {"Online", "", "Offline", "#383838"},
        {"offline", "", "Offline", "#383838"},
        {"invisible", "", "Offline", "#383838"},
        {"", "", "Offline", "#383838"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + "/" + c.rich_presence);
        FriendItem row =
            community_friend_row("u-1", "bia", QString::fromUtf8(c.status), QString::fromUtf8(c.rich_presence));
        QQuickItem* root = load("CommunityFriendRow", "friend", QVariant::fromValue(row));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(find(root, "communityFriendPresence")->property("text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(colour_of(find(root, "communityFriendPresence")), QColor(c.colour));
        // The avatar's border must take the same colour as the presence text, so the two can't
        // disagree about a friend's status.
        EXPECT_EQ(colour_of(find(root, "communityFriendAvatar"), "border.color"), QColor(c.colour));
    }
}

TEST_F(CommunityRows, NameAndLetterFallBack) {
    FriendItem row = community_friend_row("u-1", "bia", "online");
    // With the display name empty the username is shown. The letter becomes "U" although the name
    // shown starts with b, so it is not taken from that name.
    row.display_name.clear();
    row.avatar_letter.clear();
    QQuickItem* root = load("CommunityFriendRow", "friend", QVariant::fromValue(row));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(find(root, "communityFriendName")->property("text").toString(), "bia");
    EXPECT_EQ(find(root, "communityFriendLetter")->property("text").toString(), "U");
    QSignalSpy chat(root, SIGNAL(open_chat(QString)));
    QSignalSpy profile(root, SIGNAL(open_profile(QString)));
    harness.click_item(find(root, "communityMessageArea"));
    harness.click_item(find(root, "communityFriendAvatar"));
    EXPECT_EQ(chat.count(), 1);
    // Two clicks but one profile signal: had the message button passed its click on to the row,
    // this count would be 2.
    EXPECT_EQ(profile.count(), 1);
    EXPECT_EQ(profile.at(0).at(0).toString(), "u-1");
}

TEST_F(CommunityRows, TheGameBadgeIsOwnedOrThePrice) {
    // Ownership wins over the price, so an owned free game reads "NA BIBLIOTECA". Otherwise the
    // price text appears unchanged, without a thousands separator being added to "R$ 1234,56", and
    // a free game keeps the same blue as a paid one.
    const struct {
        const char* price;
        bool owned;
        const char* badge;
        const char* colour;
    } cases[] = {
        {"GRÁTIS", false, "GRÁTIS", "#60a5fa"},
        {"GRÁTIS", true, "NA BIBLIOTECA", "#22c55e"},
        {"R$ 1234,56", false, "R$ 1234,56", "#60a5fa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badge);
        QQuickItem* root = load("CommunityGameRow", "game",
                                QVariant::fromValue(game_row("g", "Jogo", QString::fromUtf8(c.price), c.owned)));
        ASSERT_NE(root, nullptr);
        QQuickItem* badge = find(root, "communityGameBadge");
        EXPECT_EQ(badge->property("text").toString(), QString::fromUtf8(c.badge));
        EXPECT_EQ(colour_of(badge), QColor(c.colour));
        // The right edge stays 12 inside the row's width of 600 however long the badge's text is.
        EXPECT_EQ(window_rect(badge).right(), 600 - 12);
        QSignalSpy clicked(root, SIGNAL(game_clicked(QString)));
        // The click lands on the badge and must still count as a click on the row, so the badge
        // may not swallow it.
        harness.click_item(badge);
        // This check is fatal because the next line reads the first recorded signal, which has to
        // exist.
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).toString(), "g");
    }
}

}  // namespace
