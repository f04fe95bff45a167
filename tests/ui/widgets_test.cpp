/*
 * Checks the shared QML components, the profile overlay window and the C++ painting helpers
 * against fixed geometry, colours, texts and signals. View tests load a component or window
 * through QmlHarness, change a property or the state object, call settle() where the scene has to
 * catch up, and find items by object name. Input goes through the harness or QTest, and its
 * effects are read from signal spies, item properties or lists filled by handlers. The painting,
 * colour and cache tests mostly call C++ functions directly and read the result. The shared image
 * cache and the static storage behind the painter warnings outlive a single test.
 */
#include "qml_harness.hpp"

#include "overlay/overlay_window_state.hpp"
#include "profile/interface/profile_comment_item.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/box_layout.hpp"
#include "ui/box_shadow.hpp"
#include "ui/gradient_rect.hpp"
#include "ui/image_cache.hpp"
#include "ui/rounded_image.hpp"
#include "ui/style.hpp"
#include "ui/svg_icon.hpp"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using halvenport::social::FriendItem;
using namespace halvenport::profile;
using namespace halvenport::ui::testing;

// --- WindowFrame

// The band lies inside the border, rounded like the window's corners one pixel in, and its fill
// covers the band's inner corners square; the strip that moves the window exists only when asked for.
TEST(WindowFrameView, BandSitsInsideTheBorderOnItsEdge) {
    struct Case {
        bool on_left;
        QRectF band;
        QRectF square;  // the inner fill, in the band's coordinates
    };
    // The one-pixel border takes 2 px from each full side: 500 - 2 = 498 and 300 - 2 = 298. The
    // band is rounded by 11, so the square fill starts 11 px in and covers the rest: 55 - 11 = 44
    // for the top band, 209 - 11 = 198 for the left one.
    const Case cases[] = {
        {false, QRectF(1, 1, 498, 55), QRectF(0, 11, 498, 44)},
        {true, QRectF(1, 1, 209, 298), QRectF(11, 0, 198, 298)},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps the first frame out of the second one's window.
        QmlHarness harness;
        QQuickItem* frame = harness.load(QStringLiteral("WindowFrame"),
                                         {{QStringLiteral("band_size"), c.on_left ? 209 : 55},
                                          {QStringLiteral("band_on_left"), c.on_left},
                                          {QStringLiteral("band_name"), QStringLiteral("band")},
                                          {QStringLiteral("fill"), QColor("#151515")},
                                          {QStringLiteral("band_fill"), QColor("#1b1b1b")}},
                                         {500, 300});
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(window_rect(frame), QRectF(0, 0, 500, 300));
        EXPECT_EQ(colour_of(frame), QColor("#151515"));
        // No border colour was passed in above, so this is the frame's own default.
        EXPECT_EQ(colour_of(frame, "border.color"), QColor("#383838"));
        // `border` is a grouped property: it is read as an object first, and the width is then
        // read from that object.
        EXPECT_DOUBLE_EQ(frame->property("border").value<QObject*>()->property("width").toDouble(), 1);
        QQuickItem* band = find(frame, QStringLiteral("band"));
        ASSERT_NE(band, nullptr);
        EXPECT_TRUE(band->isVisible());
        EXPECT_EQ(window_rect(band), c.band) << c.on_left;
        EXPECT_DOUBLE_EQ(band->property("radius").toDouble(), 11);
        EXPECT_EQ(colour_of(band), QColor("#1b1b1b"));
        // With exactly one child, the first child has to be the square fill; it carries no object
        // name to search for.
        ASSERT_EQ(band->childItems().size(), 1);
        const QQuickItem* square = band->childItems().first();
        EXPECT_EQ(QRectF(square->position(), square->size()), c.square) << c.on_left;
        EXPECT_EQ(colour_of(square), QColor("#1b1b1b"));
    }
}

TEST(WindowFrameView, DragStripOnlyWhenGivenAHeight) {
    QmlHarness harness;
    QQuickItem* frame = harness.load(QStringLiteral("WindowFrame"),
                                     {{QStringLiteral("drag_height"), 52},
                                      {QStringLiteral("drag_threshold"), 8},
                                      {QStringLiteral("drag_name"), QStringLiteral("strip")}},
                                     {520, 330});
    ASSERT_NE(frame, nullptr);
    QQuickItem* strip = find(frame, QStringLiteral("strip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(window_rect(strip), QRectF(0, 0, 520, 52));
    // The strip is held as a plain QQuickItem, so its signal is named by text through SIGNAL()
    // instead of a member pointer.
    QSignalSpy moves(strip, SIGNAL(move_started()));
    harness.press({200, 20});
    // A threshold of 8 and a move of 209 - 200 = 9 px: just enough to start a window move.
    harness.move_pressed({209, 20});
    harness.release({209, 20});
    EXPECT_EQ(moves.size(), 1);
    // y = 60 is below the 52 px strip, so even 30 px of travel must leave the count at 1.
    harness.press({200, 60});
    harness.move_pressed({230, 60});
    harness.release({230, 60});
    EXPECT_EQ(moves.size(), 1) << "below the strip nothing moves the window";

    // The height is changed on the live frame, so the strip has to follow the property after
    // loading too. The press that follows would be far enough to count if the strip still took
    // input.
    frame->setProperty("drag_height", 0);
    harness.settle();
    EXPECT_FALSE(strip->isVisible());
    harness.press({200, 20});
    harness.move_pressed({230, 20});
    harness.release({230, 20});
    EXPECT_EQ(moves.size(), 1);
}

// --- DialogTitleBar

class DialogTitleBarView : public ::testing::Test {
protected:
    // Has to run before item(), which searches from `bar`. Inserting the title replaces a title
    // already in the map; the map is a copy, so the caller's own stays unchanged.
    QQuickItem* load(QVariantMap properties) {
        properties.insert(QStringLiteral("title"), QStringLiteral("Sobre o Halvenport"));
        bar = harness.load(QStringLiteral("DialogTitleBar"), properties, {500, 56});
        return bar;
    }
    QQuickItem* item(const char* name) { return find(bar, QString::fromLatin1(name)); }

    QmlHarness harness;
    QQuickItem* bar = nullptr;
};

TEST_F(DialogTitleBarView, WithoutMinimizeOnlyTheCloseButtonAndTheTextsTakeTheRest) {
    ASSERT_NE(load({{QStringLiteral("show_minimize"), false}}), nullptr);
    // The item named minimizeButton stays in the tree even when the button is switched off, so the
    // check counts its children instead of expecting null.
    EXPECT_EQ(item("minimizeButton")->childItems().size(), 0);
    EXPECT_DOUBLE_EQ(item("buttonsCell")->width(), 28);
    // Left margin 20, right margin 14, two gaps of 12, the 32 px badge and the 28 px cell leave
    // 382 for the texts. The 60 px cell in the next test leaves 350.
    EXPECT_DOUBLE_EQ(item("textColumn")->width(), 500 - 20 - 14 - 2 * 12 - 32 - 28);
    EXPECT_EQ(window_rect(item("badge")), QRectF(20, 12, 32, 32));
    // Both items are centred in the 56 px bar: (56 - 32) / 2 = 12 for the badge and (56 - 28) / 2
    // = 14 for the button.
    EXPECT_EQ(window_rect(item("closeButton")), QRectF(500 - 14 - 28, 14, 28, 28));
}

TEST_F(DialogTitleBarView, WithMinimizeTheButtonsCellIs60) {
    ASSERT_NE(load({}), nullptr);
    EXPECT_DOUBLE_EQ(item("buttonsCell")->width(), 60);
    EXPECT_DOUBLE_EQ(item("textColumn")->width(), 500 - 20 - 14 - 2 * 12 - 32 - 60);
}

TEST_F(DialogTitleBarView, SubtitleLineExistsOnlyWithText) {
    ASSERT_NE(load({}), nullptr);
    // Without a subtitle its holder is empty and takes no room from the title, whose centre stays
    // near 56 / 2 = 28. Once the text is set, the line starts 2 px below the title.
    EXPECT_TRUE(item("subtitle")->childItems().isEmpty());
    auto* title = item("title");
    EXPECT_NEAR(window_rect(title).center().y(), 28, 1) << "the title alone is centred";
    bar->setProperty("subtitle", QStringLiteral("Propriedades do jogo"));
    harness.settle();
    ASSERT_FALSE(item("subtitle")->childItems().isEmpty());
    EXPECT_DOUBLE_EQ(window_rect(item("subtitle")).top(), window_rect(title).bottom() + 2);
}

TEST_F(DialogTitleBarView, LongTitleIsElided) {
    ASSERT_NE(load({}), nullptr);
    // Two hundred wide letters can't fit the text column, so the title has to be cut short and
    // must still end before the buttons.
    bar->setProperty("title", QString(200, u'W'));
    harness.settle();
    auto* title = item("title");
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_LE(window_rect(title).right(), window_rect(item("buttonsCell")).left());
}

TEST_F(DialogTitleBarView, EachButtonRaisesExactlyItsCallbackAndTheTextsRaiseNone) {
    ASSERT_NE(load({}), nullptr);
    QSignalSpy minimize(bar, SIGNAL(minimize_clicked()));
    QSignalSpy close(bar, SIGNAL(close_clicked()));
    harness.click_item(item("badge"));
    harness.click_item(item("title"));
    // Adding the two counts checks both signals at once: the badge and the title may raise
    // neither.
    EXPECT_EQ(minimize.size() + close.size(), 0);
    harness.click_item(item("minimizeButton"));
    harness.click_item(item("closeButton"));
    EXPECT_EQ(minimize.size(), 1);
    EXPECT_EQ(close.size(), 1);
}

TEST_F(DialogTitleBarView, CloseButtonTurnsRedOnHover) {
    ASSERT_NE(load({}), nullptr);
    auto* button = item("closeButton");
    harness.hover(centre_of(button));
    // The colour is polled for up to 2 s instead of read once, so a gradual change to red passes
    // as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->property("color").value<QColor>() == QColor("#ef4444"); }, 2000));
    EXPECT_EQ(find(button, "icon")->property("color").value<QColor>().name(), "#ffffff");
}

TEST_F(DialogTitleBarView, DragMovesOnlyPastEightPixels) {
    ASSERT_NE(load({}), nullptr);
    QSignalSpy moves(item("dragArea"), SIGNAL(move_started()));
    harness.press({200, 20});
    // This move is 6 px right and 6 px down. In a straight line that is about 8.5 px, past the
    // threshold, yet no move may start: the distance along each axis counts, and neither reaches
    // 8.
    harness.move_pressed({206, 26});
    harness.release({206, 26});
    EXPECT_EQ(moves.size(), 0);
    harness.press({200, 20});
    harness.move_pressed({209, 20});
    EXPECT_EQ(moves.size(), 1);
    // The press is still held from the move that already counted, so travelling further must not
    // raise a second signal.
    harness.move_pressed({230, 20});
    harness.release({230, 20});
    EXPECT_EQ(moves.size(), 1) << "one move per press";
}

// --- OverlayWindowRoot

class OverlayView : public ::testing::Test {
protected:
    // `state` is declared before `harness` and so is destroyed after it, which keeps the object
    // behind the window valid until the harness is gone.
    void SetUp() override {
        window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/Overlay/qml/OverlayWindow.qml"), &state, {460, 580});
        ASSERT_NE(window, nullptr);
    }
    // The name has to be in the tree, as the result is dereferenced; item() below returns the bare
    // pointer for checks on loaders and properties.
    QString text_of(const char* name) {
        return find(window->contentItem(), QString::fromLatin1(name))->property("text").toString();
    }
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }

    halvenport::overlay::OverlayWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
};

TEST_F(OverlayView, DefaultsBeforeTheProfileArrives) {
    EXPECT_EQ(window->title(), "Perfil - Usuário");
    EXPECT_EQ(text_of("title"), "Perfil Orvek - Usuário");
    EXPECT_EQ(text_of("name"), "Usuário");
    // With no user name and no account id, the bare "@" is what remains.
    EXPECT_EQ(text_of("handle"), "@");
    EXPECT_EQ(text_of("avatarLetter"), "U");
    EXPECT_EQ(text_of("status"), "Offline");
    EXPECT_EQ(text_of("commentsHeader"), "COMENTÁRIOS DO PERFIL (0)");
    // The country chip is already there, so the state starts with a country set; the bio and the
    // mutual friends start out empty and their loaders build nothing.
    EXPECT_FALSE(item("countryChipLoader")->childItems().isEmpty());
    EXPECT_TRUE(item("bioBlockLoader")->childItems().isEmpty());
    EXPECT_TRUE(item("mutualFriendsLoader")->childItems().isEmpty());
    EXPECT_FALSE(item("commentsEmptyLoader")->childItems().isEmpty());
    EXPECT_EQ(item("profileHeader")->height(), 84);
}

TEST_F(OverlayView, HandleAndPresenceTexts) {
    state.set_profile_username(QStringLiteral("marina"));
    // An account id of 0 means there is none: the bullet and the number are left out altogether,
    // instead of showing "#0".
    state.set_profile_account_id(0);
    EXPECT_EQ(text_of("handle"), "@marina");
    state.set_profile_account_id(48213);
    EXPECT_EQ(text_of("handle"), "@marina • #48213");
    state.set_profile_username(QString());
    EXPECT_EQ(text_of("handle"), "@ • #48213");

    struct Case {
        const char* status;
        const char* game;
        const char* text;
        const char* color;
        const char* border;
    };
    // An unknown status such as "busy" falls back to the offline look, just like an empty one.
    // "online" is the row where text and ring differ: #60a5fa for the text, #3b82f6 for the ring.
    for (const Case& c :
         {Case{"in_game", "", "Em jogo", "#22c55e", "#22c55e"},
          Case{"in_game", "nebula", "Em jogo: nebula", "#22c55e", "#22c55e"},
          Case{"online", "", "Online", "#60a5fa", "#3b82f6"}, Case{"away", "", "Ausente", "#f59e0b", "#f59e0b"},
          Case{"busy", "", "Offline", "#6f6f6f", "#383838"}, Case{"", "", "Offline", "#6f6f6f", "#383838"}}) {
        state.set_profile_status(QString::fromLatin1(c.status));
        // Set on each pass, so the game from the "nebula" case is cleared before the next status
        // is checked.
        state.set_profile_game_id(QString::fromLatin1(c.game));
        EXPECT_EQ(text_of("status"), c.text) << c.status;
        EXPECT_EQ(item("status")->property("color").value<QColor>(), QColor(c.color)) << c.status;
        auto* border = item("avatarTile")->property("border").value<QObject*>();
        EXPECT_EQ(border->property("color").value<QColor>(), QColor(c.border)) << c.status;
    }
    // The ring sits on the control grey, not on the header's own fill.
    EXPECT_EQ(item("avatarTile")->property("color").value<QColor>(), QColor("#222222"));
}

// Neither list model is given rows here, so the friends block and the removal of the empty notice
// follow the two counts, not the number of rows.
TEST_F(OverlayView, ConditionalPiecesFollowTheirProperties) {
    state.set_profile_country(QString());
    state.set_profile_bio(QStringLiteral("Oi"));
    state.set_mutual_friend_count(2);
    state.set_profile_comment_count(1);
    harness.settle();
    EXPECT_TRUE(item("countryChipLoader")->childItems().isEmpty());
    EXPECT_FALSE(item("bioBlockLoader")->childItems().isEmpty());
    EXPECT_FALSE(item("mutualFriendsLoader")->childItems().isEmpty());
    EXPECT_TRUE(item("commentsEmptyLoader")->childItems().isEmpty()) << "count 1 removes the notice";
}

TEST_F(OverlayView, SendSubmitsTheTextUnchangedAndEmptiesTheField) {
    QStringList sent;
    state.on_send_profile_comment().set_handler([&](QString text) { sent << text; });
    auto* field = item("commentField");
    auto* button = item("sendButton");
    // With an empty field the button is grey and its area disabled, so the click that follows must
    // send nothing.
    EXPECT_EQ(button->property("color").value<QColor>(), QColor("#222222"));
    EXPECT_FALSE(item("sendArea")->property("enabled").toBool());
    harness.click_item(button);
    EXPECT_TRUE(sent.isEmpty());

    // Two spaces count as text: the button turns blue and the handler gets them untrimmed. Only a
    // field with no characters at all blocks sending.
    field->setProperty("text", QStringLiteral("  "));
    EXPECT_EQ(button->property("color").value<QColor>(), QColor("#3b82f6"));
    harness.click_item(button);
    EXPECT_EQ(sent, QStringList{"  "});
    EXPECT_EQ(field->property("text").toString(), "");

    // The key events go to the window, which passes them to the item with active focus; without
    // this line the field would not receive them.
    field->forceActiveFocus();
    for (const char c : std::string("boa partida")) QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(sent, (QStringList{"  ", "boa partida"}));
    // The previous Return emptied the field, so this one meets an empty text and must not add a
    // third entry.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(sent.size(), 2) << "Enter on an empty field does nothing";
}

TEST_F(OverlayView, TitleButtonsRaiseTheWindowCallbacks) {
    QStringList raised;
    state.on_open_profile_in_launcher().set_handler([&] { raised << "launcher"; });
    state.on_minimize_window().set_handler([&] { raised << "minimize"; });
    state.on_close_window().set_handler([&] { raised << "close"; });
    harness.click_item(item("launcherButton"));
    harness.click_item(item("minimizeButton"));
    harness.click_item(item("closeButton"));
    EXPECT_EQ(raised, (QStringList{"launcher", "minimize", "close"}));
}

TEST_F(OverlayView, ContentAreaKeepsFiftyPixelsAtTheMinimumSize) {
    // Shrinking to 380 x 480 has to come out of other space: the header keeps the 84 px it has at
    // full size, and the content area may not fall below 50.
    window->resize(380, 480);
    harness.settle();
    EXPECT_GE(item("contentArea")->height(), 50);
    EXPECT_DOUBLE_EQ(item("profileHeader")->height(), 84);
}

TEST_F(OverlayView, MutualFriendsAndCommentRowsFollowTheirModels) {
    QStringList opened;
    QStringList removed;
    state.on_open_user_profile().set_handler([&](QString id) { opened << id; });
    state.on_remove_profile_comment().set_handler([&](QString id) { removed << id; });
    FriendItem bia;
    bia.avatar_letter = QStringLiteral("B");
    bia.username = QStringLiteral("bia");
    bia.user_id = QStringLiteral("u3");
    state.mutual_friends().set_rows({bia});
    // Rows and count are separate properties: the heading's "(1)" is the count, while the chips
    // come from the model, so the test sets both.
    state.set_mutual_friend_count(1);
    ProfileCommentItem mine;
    mine.author_avatar_letter = QStringLiteral("A");
    mine.author_username = QStringLiteral("ana");
    mine.content = QStringLiteral("boa partida");
    mine.created_text = QStringLiteral("há 2 min");
    mine.id = QStringLiteral("c1");
    mine.can_delete = true;
    // A copy of the first comment that differs in its display name, id and delete right. Because
    // the first has no display name, its author line falls back to the user name "ana".
    ProfileCommentItem other = mine;
    other.author_display_name = QStringLiteral("Bia");
    other.id = QStringLiteral("c2");
    other.can_delete = false;
    state.profile_comments().set_rows({mine, other});
    state.set_profile_comment_count(2);
    harness.settle();

    EXPECT_EQ(text_of("mutualFriendsHeading"), "AMIGOS EM COMUM (1)");
    EXPECT_EQ(text_of("chipName"), "bia") << "the user name stands in for an empty display name";
    EXPECT_EQ(text_of("commentAuthor"), "ana");
    EXPECT_EQ(text_of("commentAge"), "há 2 min");
    EXPECT_GE(item("commentRow")->height(), 44);
    EXPECT_TRUE(item("commentsEmptyLoader")->childItems().isEmpty());
    harness.click_item(item("mutualFriendChip"));
    // The second comment can't be deleted, so the click has to reach the first one's button and
    // report "c1".
    harness.click_item(item("commentDeleteButton"));
    EXPECT_EQ(opened, QStringList{"u3"});
    EXPECT_EQ(removed, QStringList{"c1"});
}

// Many mutual friends stay one line: each chip keeps its whole name (a long one cut to its first
// 120 px and "…"), and the profile's content grows wider than the window and scrolls sideways.
TEST_F(OverlayView, ManyMutualFriendsStayOnOneLineThatScrollsSideways) {
    QList<FriendItem> rows;
    for (int i = 0; i < 30; ++i) {
        FriendItem row;
        row.avatar_letter = QStringLiteral("A");
        row.username = QStringLiteral("amigo%1").arg(i);
        row.user_id = QStringLiteral("u%1").arg(i);
        rows << row;
    }
    // One long name among short ones, so the same loop can check the cut chip and the whole ones
    // side by side.
    rows[3].display_name = QStringLiteral("Maximiliano Albuquerque de Souza Ferreira");
    state.mutual_friends().set_rows(rows);
    state.set_mutual_friend_count(30);
    harness.settle();

    QList<QQuickItem*> chips;
    // A std::function because the lambda calls itself: it has to walk the entire subtree, as
    // find() hands back one item and thirty share this name.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
        if (at->objectName() == QStringLiteral("mutualFriendChip")) chips << at;
        for (auto* child : at->childItems()) collect(child);
    };
    collect(item("chipRow"));
    ASSERT_EQ(chips.size(), 30);
    // Tree order need not be the order on screen, and the gap check below compares each chip with
    // its left neighbour, so they are sorted by x first.
    std::sort(chips.begin(), chips.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    for (int i = 0; i < chips.size(); ++i) {
        const QQuickItem* name = find(chips[i], QStringLiteral("chipName"));
        const bool long_name = name->property("text").toString().startsWith(QStringLiteral("Maximiliano"));
        EXPECT_EQ(chips[i]->y(), 0) << "chip " << i;
        EXPECT_EQ(name->property("truncated").toBool(), long_name) << "chip " << i;
        if (long_name) {
            // The name is held at 120 px and the rest of the chip takes 38, so the long one is 158
            // px wide in total. The others must have room for the full text plus the same 38.
            EXPECT_DOUBLE_EQ(chips[i]->width(), 120 + 38);
        } else {
            EXPECT_GE(chips[i]->width(), name->implicitWidth() + 38) << "chip " << i;
        }
        if (i > 0) {
            // Each chip starts 8 px after the previous one ends; together with y = 0 for each of
            // them, this rules out a wrapped second line.
            EXPECT_DOUBLE_EQ(chips[i]->x(), chips[i - 1]->x() + chips[i - 1]->width() + 8) << "chip " << i;
        }
    }

    auto* area = item("contentArea");
    const double visible = area->property("availableWidth").toDouble();
    const double content = area->property("contentWidth").toDouble();
    // The last chip's right edge plus 24 px is the whole content width, so the row of chips, not
    // the window, decides how far the area scrolls.
    EXPECT_DOUBLE_EQ(content, chips.back()->x() + chips.back()->width() + 24);
    EXPECT_GT(content, visible);
    // A sideways wheel over the content moves it.
    auto* flickable = area->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    const QPointF at = window_rect(area).center();
    // A negative horizontal delta moves the view to the right, so contentX grows from 0. The
    // position is polled below because a scroll may take several frames to show.
    QWheelEvent wheel(at, at, QPoint(-40, 0), QPoint(-40, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return flickable->property("contentX").toDouble() > 0; }, 5000));
}

// --- paint items, colour helper and image cache

TEST(ColourHelper, ReadsRgbaAndRgb) {
    EXPECT_EQ(parse_rgba_hex(u"#000000cc"), QColor(0, 0, 0, 0xcc));
    EXPECT_EQ(parse_rgba_hex(u"#1d4ed8"), QColor(0x1d, 0x4e, 0xd8));
    EXPECT_EQ(parse_rgba_hex(u"#11223344"), QColor(0x11, 0x22, 0x33, 0x44));
    // Covers an empty text, a missing "#", five digits, letters outside hex, and ten digits.
    // "#+1234567" has the right length, but its sign, which a lenient number parser would accept,
    // has to be refused.
    for (const auto* bad : {u"", u"000000cc", u"#12345", u"#gg0000", u"#+1234567", u"#1234567890"})
        EXPECT_FALSE(parse_rgba_hex(QStringView(bad)).has_value());
    // Where parse_rgba_hex() returns no value, rgba() still has to give a colour, and that colour
    // is fully transparent.
    EXPECT_EQ(Hp().rgba(QStringLiteral("nonsense")).alpha(), 0);
}

TEST(SvgIconRender, CoveredPixelsTakeTheTintAndTheRestStaysClear) {
    const QImage image =
        SvgIcon::render(QUrl(QStringLiteral("qrc:/Halvenport/icons/minus.svg")), {24, 24}, QColor("#60a5fa"));
    ASSERT_FALSE(image.isNull());
    // The minus stroke crosses the middle of the icon, so (12, 12) is fully covered and takes the
    // tint, while (12, 3) lies above the stroke and stays clear.
    const QColor centre = image.pixelColor(12, 12);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_EQ(centre.rgb(), QColor("#60a5fa").rgb());
    EXPECT_EQ(image.pixelColor(12, 3).alpha(), 0);
    // A source that can't be found gives a null image, not an empty picture of the requested size.
    EXPECT_TRUE(SvgIcon::render(QUrl(QStringLiteral("qrc:/missing.svg")), {24, 24}, Qt::white).isNull());
}

TEST(BoxShadowRender, BlurredAroundTheBoxAndFadingOutward) {
    const QImage image = BoxShadow::render({100, 100}, 6, 14, 0, QColor(0, 0, 0, 204), 14);
    // The image grows by 14 px on each side: 100 + 2 * 14 = 128. The box itself therefore spans 14
    // to 114, which puts x = 10 just outside its edge and x = 20 just inside.
    ASSERT_EQ(image.size(), QSize(128, 128));
    const auto alpha = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
    // Far from the edges the shadow reaches the colour's own alpha of 204, with 2 allowed for
    // rounding in the blur.
    EXPECT_NEAR(alpha(64, 64), 204, 2) << "well inside the box";
    EXPECT_GT(alpha(10, 64), 0) << "the blur reaches past the edge";
    EXPECT_LT(alpha(10, 64), alpha(20, 64));
    EXPECT_LT(alpha(0, 64), alpha(10, 64));
    EXPECT_LE(alpha(0, 0), 3);
}

TEST(GradientLine, FollowsTheCssAngle) {
    // In CSS 180 degrees points straight down and 135 to the lower right. For a square the
    // diagonal line runs from corner to corner: 32 * sqrt(2), about 45.25.
    const QLineF down = GradientRect::gradient_line({100, 50}, 180);
    EXPECT_NEAR(down.p1().y(), 0, 1e-9);
    EXPECT_NEAR(down.p2().y(), 50, 1e-9);
    const QLineF diagonal = GradientRect::gradient_line({32, 32}, 135);
    EXPECT_LT(diagonal.p1().x(), diagonal.p2().x());
    EXPECT_LT(diagonal.p1().y(), diagonal.p2().y());
    EXPECT_NEAR(diagonal.length(), 32 * std::sqrt(2.0), 1e-9);
}

TEST(RoundedImageTarget, CoverFillsAndCropsContainFits) {
    // Cover takes the larger scale, max(32 / 64, 32 / 32) = 1, so the picture stays 64 wide and is
    // centred at (32 - 64) / 2 = -16. Contain takes the smaller, 0.5, giving 32 x 16 at y = (32 -
    // 16) / 2 = 8.
    EXPECT_EQ(RoundedImage::target_rect({64, 32}, {0, 0, 32, 32}, RoundedImage::Cover), QRectF(-16, 0, 64, 32));
    EXPECT_EQ(RoundedImage::target_rect({64, 32}, {0, 0, 32, 32}, RoundedImage::Contain), QRectF(0, 8, 32, 16));
}

TEST(ImageCacheUrls, EveryInsertGetsANewVersionAndOldUrlsStopServing) {
    ImageCache cache;
    QImage red(10, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const ImageRef first = cache.insert(QStringLiteral("store/a b/banner"), red);
    // The key is percent-encoded, so its slashes and spaces can't be mistaken for parts of the
    // URL; the version after "?v=" is what changes from one insert to the next.
    EXPECT_TRUE(first.url.startsWith(QStringLiteral("image://hp/store%2Fa%20b%2Fbanner?v=")));
    EXPECT_EQ(first.size(), QSize(10, 4));
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    const ImageRef second = cache.insert(QStringLiteral("store/a b/banner"), blue);
    EXPECT_NE(first.url, second.url);
    EXPECT_TRUE(cache.load(first.url).isNull()) << "a replaced picture is never served under the old URL";
    EXPECT_EQ(cache.load(second.url).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(cache.find(QStringLiteral("store/a b/banner")), second);
    // Inserting a null image under an existing key drops the entry: the call returns an empty
    // reference, and the URL that worked a moment ago stops loading.
    EXPECT_TRUE(cache.insert(QStringLiteral("store/a b/banner"), QImage()).is_empty());
    EXPECT_TRUE(cache.load(second.url).isNull());
    EXPECT_TRUE(cache.find(QStringLiteral("missing")).is_empty());
}

TEST(ImageCacheUrls, QmlImagesLoadThroughTheProvider) {
    QImage green(6, 3, QImage::Format_ARGB32);
    green.fill(Qt::green);
    // The picture goes into the shared cache instead of a local one, because the QML Image below
    // has only the URL to find it by.
    const ImageRef ref = ImageCache::shared()->insert(QStringLiteral("test/provider"), green);
    QmlHarness harness;
    auto* image = harness.load(QStringLiteral("Image"), {{QStringLiteral("source"), ref.url}}, {100, 100});
    ASSERT_NE(image, nullptr);
    // Status 1 is Image.Ready. It is polled because the picture may arrive after load() has
    // returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, 2000));
    EXPECT_EQ(image->implicitWidth(), 6);
}

// --- BoxLayout item

TEST(BoxLayoutItem, PlacesChildrenAndReportsItsConstraints) {
    QmlHarness harness;
    auto* root = harness.load(QStringLiteral("Item"), {}, {300, 100});
    ASSERT_NE(root, nullptr);
    QQmlComponent component(&harness.engine());
    component.setData(R"(
        import QtQuick
        import Halvenport
        BoxLayout {
            width: 300; height: 100; padding: 10; spacing: 5
            Rectangle { objectName: "fixed"; BoxLayout.minimum: 40; BoxLayout.maximum: 40; implicitHeight: 20
                        BoxLayout.fill_cross: false; BoxLayout.cross_alignment: Qt.AlignBottom }
            Rectangle { objectName: "grow"; BoxLayout.stretch: 1; implicitWidth: 10 }
            Rectangle { objectName: "hidden"; visible: false; implicitWidth: 500 }
            Repeater { model: 2; Rectangle { objectName: "repeated" + index; implicitWidth: 30 } }
        })",
                      QUrl());
    // create() returns null when the inline QML doesn't compile, and the cast passes that on, so
    // the assertion can print the component's error text.
    auto* layout = qobject_cast<BoxLayout*>(component.create());
    ASSERT_NE(layout, nullptr) << component.errorString().toStdString();
    // This puts the layout into the scene but doesn't make the root its owner, hence the delete at
    // the end, while the engine is still alive.
    layout->setParentItem(root);
    harness.settle();
    layout->force_layout();
    // The cell is 40 wide because minimum and maximum are equal. The item keeps its height of 20
    // and sits at the bottom: 100 - 10 - 20 = 70.
    EXPECT_EQ(QRectF(find(layout, "fixed")->position(), find(layout, "fixed")->size()), QRectF(10, 70, 40, 20));
    // The inner width is 300 - 2 * 10 = 280. Taking off 40, two repeated cells of 30 and three
    // gaps of 5 leaves 165. The hidden item gets neither a cell nor a gap, and the Repeater itself
    // takes none either.
    EXPECT_EQ(QRectF(find(layout, "grow")->position(), find(layout, "grow")->size()), QRectF(55, 10, 165, 80));
    EXPECT_DOUBLE_EQ(find(layout, "repeated0")->x(), 225);
    EXPECT_DOUBLE_EQ(find(layout, "repeated1")->x(), 260);
    EXPECT_DOUBLE_EQ(layout->implicitWidth(), 10 + 40 + 5 + 10 + 5 + 30 + 5 + 30 + 10);
    // Only the fixed item sets a minimum, so the others add nothing: 40 plus three gaps of 5 and
    // two paddings of 10 make 75. The implicit width above uses the preferred widths and comes to
    // 145.
    EXPECT_DOUBLE_EQ(layout->minimum_width(), 10 + 40 + 15 + 10);

    // Its preferred 500 px exceeds the whole inner width, so the stretched item has to give up
    // space for it.
    find(layout, "hidden")->setVisible(true);
    harness.settle();
    layout->force_layout();
    EXPECT_GT(find(layout, "hidden")->width(), 0) << "a shown child takes a cell again";
    EXPECT_LT(find(layout, "grow")->width(), 165);
    delete layout;
}

}  // namespace

namespace {

// Checks the duration as a property and the end result by polling, not the elapsed time, so a slow
// machine doesn't fail it. The panel isn't put into a window; the animation has to run without
// one.
TEST(DropDownFade, FadesItsTargetInOver110Milliseconds) {
    halvenport::ui::testing::QmlHarness harness;
    QQmlComponent component(&harness.engine());
    component.setData(R"(
        import QtQuick
        import Halvenport
        Rectangle {
            id: panel
            width: 50; height: 50; opacity: 0
            DropDownFade { id: fade; target: panel; objectName: "fade" }
            Component.onCompleted: fade.start()
        })",
                      QUrl());
    // Declared after the component and the harness, so the panel is destroyed before the engine
    // that created it.
    std::unique_ptr<QObject> panel(component.create());
    ASSERT_NE(panel, nullptr) << component.errorString().toStdString();
    auto* fade = panel->findChild<QObject*>(QStringLiteral("fade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->property("duration").toInt(), 110);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->property("opacity").toDouble() == 1.0; }, 2000));
}

}  // namespace

namespace {

// Collects what Qt says about painters while it lives; every message still reaches the handler before.
class PainterWarnings {
public:
    // Qt returns the handler being replaced, which is kept for passing messages on and for
    // restoring it later. One instance may live at a time: a second would store handle() itself as
    // the previous handler, and each message would then call it without end.
    PainterWarnings() { previous() = qInstallMessageHandler(&handle); }
    ~PainterWarnings() { qInstallMessageHandler(previous()); }
    // What was said since the last call, one message a line.
    std::string take() { return std::exchange(said(), {}).join(u'\n').toStdString(); }

private:
    // Qt takes a plain function pointer with no room for an object, so handle() has to reach its
    // data through statics. Held inside functions, they are created on first use.
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList& said() {
        static QStringList messages;
        return messages;
    }
    // Keeps messages that begin with "QPainter" and passes on every message, kept or not, so the
    // console output stays as it was.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QStringLiteral("QPainter"))) said() << message;
        // Null until the constructor has stored the handler, and a message can arrive between the
        // installation and that assignment.
        if (previous() != nullptr) previous()(type, context, message);
    }
};

// An item less than half a pixel wide or high (the download bar's fill at a download's first bytes) shows
// nothing, and asks Qt for no painter: Qt would paint it into a pixmap of no pixels and warn on the console
// for every call on that painter. Grown to whole pixels, it paints again.
TEST(PaintedItems, LessThanHalfAPixelWideOrHighPaintsNothingAndWarnsNothing) {
    struct Case {
        const char* name;
        QString qml;
        bool paints_red;  // once it covers pixels
    };
    // Both gradient ends are the same red, so the checked pixel doesn't depend on the angle. The
    // image item is tested for silence but not for colour.
    const Case items[] = {
        {"GradientRect", QStringLiteral("GradientRect { angle: 90; start_color: \"#ff0000\"; end_color: \"#ff0000\" }"),
         true},
        {"SvgIcon", QStringLiteral("SvgIcon { source: \"qrc:/Halvenport/icons/minus.svg\"; color: \"#ff0000\" }"),
         true},
        {"RoundedImage", QStringLiteral("RoundedImage { source: \"\" }"), false},
    };
    // Too narrow, too low, and both at once: each has at least one side that rounds to 0 whole
    // pixels.
    const QSizeF slivers[] = {{0.3, 8}, {24, 0.4}, {0.2, 0.2}};
    QmlHarness harness;
    auto* root = harness.load(QStringLiteral("Item"), {}, {40, 40});
    ASSERT_NE(root, nullptr);
    // Created after the scene is loaded, so earlier messages aren't counted, and destroyed before
    // the harness.
    PainterWarnings warnings;
    for (const auto& [name, qml, paints_red] : items) {
        SCOPED_TRACE(name);
        QQmlComponent component(&harness.engine());
        component.setData(("import QtQuick\nimport Halvenport\n" + qml).toUtf8(), QUrl());
        // Freed at the end of each pass, which takes the item out of the scene before the next one
        // is added.
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        item->setParentItem(root);
        for (const QSizeF sliver : slivers) {
            item->setSize(sliver);
            harness.settle();
            (void)harness.window()->grabWindow();
            // grabWindow() above renders a frame, which is when the item would be painted; its
            // picture isn't needed. take() also empties the list, so each size answers for its own
            // messages.
            EXPECT_EQ(warnings.take(), "") << sliver.width() << " x " << sliver.height();
        }
        // The same item is enlarged instead of created anew, so this also shows that having
        // skipped painting doesn't stop it from painting later.
        item->setSize({24, 24});
        harness.settle();
        const QImage frame = harness.window()->grabWindow();
        EXPECT_EQ(warnings.take(), "");
        if (paints_red) {
            EXPECT_EQ(frame.pixelColor(12, 12), QColor("#ff0000"));
        }
    }
}

}  // namespace
