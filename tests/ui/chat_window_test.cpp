/*
 * Drives the chat window from both sides: tests change a ChatWindowState and read the resulting
 * items, or send clicks and keys and read which callbacks the QML raised. The fixture's handlers
 * write each callback as a line into one list, so comparing that list checks order, arguments and
 * the absence of extra calls at once. State changes need settle() before items are read; the click
 * and key helpers go through the harness too. Most tests load the full window, the scrolling ones
 * load its root alone at a chosen height, and one also loads the report dialog by itself.
 */
#include "qml_harness.hpp"

#include "social/interface/chat_message_item.hpp"
#include "social/interface/chat_window_state.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using halvenport::social::ChatMessageItem;
using namespace halvenport::ui::testing;

// Builds a row for the list. An own message gets an empty sender_id, and an empty id stands for a
// message that has none yet or at all, which the report tests rely on. local_id and send_state
// keep their defaults, so a test about sending sets them afterwards.
ChatMessageItem message(const char* content, const char* id, bool is_me, const char* time = "20:41") {
    ChatMessageItem item;
    item.content = QString::fromUtf8(content);
    item.id = QString::fromUtf8(id);
    item.sender_id = is_me ? QString() : QStringLiteral("u-2");
    item.sender_letter = QStringLiteral("A");
    item.sender_name = is_me ? QStringLiteral("Demo") : QStringLiteral("Amiga");
    item.time = QString::fromUtf8(time);
    item.is_me = is_me;
    return item;
}

class ChatWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        // The brackets make spaces at either end of the text visible in the comparison, as in
        // "send [  ]".
        state.on_send_message().set_handler([this](const QString& t) { raised << "send [" + t + "]"; });
        state.on_typing_changed().set_handler([this](bool typing) {
            raised << (typing ? QStringLiteral("typing true") : QStringLiteral("typing false"));
        });
        state.on_report_message().set_handler(
            [this](const QString& id, const QString& key) { raised << "report " + id + " " + key; });
        state.on_hide_window().set_handler([this] { raised << "hide"; });
        state.on_minimize_window().set_handler([this] { raised << "minimize"; });
        state.on_resend_message().set_handler([this](const QString& id) { raised << "resend " + id; });
    }

    // The item lookups start at root, so this must run before item(), rows() or click(); it points
    // root at the window's content.
    void load_window(QSize size = {440, 540}) {
        window = harness.load_window(QStringLiteral("qrc:/Halvenport/Social/qml/ChatWindow.qml"), &state, size);
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }
    // The root alone, at any size (the window keeps its minimum size).
    void load_root(QSize size) {
        root = harness.load(QStringLiteral("import Halvenport.Social\nChatWindowRoot"),
                            {{QStringLiteral("win"), QVariant::fromValue(&state)}}, size);
        ASSERT_NE(root, nullptr);
    }

    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    QString text_of(const char* name) { return item(name)->property("text").toString(); }
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        harness.click_item(target);
    }
    // Keeps the direct children of the column that are message rows and skips whatever else sits
    // there, such as helpers without that object name. Tests use the position in the result as the
    // position of the message.
    QList<QQuickItem*> rows() {
        QList<QQuickItem*> out;
        for (QQuickItem* child : item("message_column")->childItems())
            if (child->objectName() == QStringLiteral("chat_message_row")) out << child;
        return out;
    }
    void key(Qt::Key k) {
        QTest::keyClick(harness.window(), k);
        // A key may change bindings and layout, so they are brought up to date before the caller
        // reads anything.
        harness.settle();
    }

    // Declared before harness because members are destroyed in reverse order: the loaded QML holds
    // a pointer to this state, which therefore has to outlive it.
    halvenport::social::ChatWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

TEST_F(ChatWindowView, TheHeaderShowsThePresenceTable) {
    load_window();
    struct Case {
        const char* status;
        const char* game;
        const char* text;
        const char* colour;
        const char* border;
    };
    // The status is matched exactly, so "Online" with a capital falls to "Offline" like any
    // unknown or empty value. A game name counts for in_game alone: with online it is ignored. The
    // text and the border have separate colours, and the dot takes the border's.
    const Case cases[] = {
        {"in_game", "", "Em jogo", "#22c55e", "#22c55e"},
        {"in_game", "emberfold", "Em jogo: emberfold", "#22c55e", "#22c55e"},
        {"online", "emberfold", "Online", "#60a5fa", "#3b82f6"},
        {"away", "", "Ausente", "#f59e0b", "#f59e0b"},
        {"Online", "", "Offline", "#6f6f6f", "#383838"},
        {"busy", "", "Offline", "#6f6f6f", "#383838"},
        {"", "", "Offline", "#6f6f6f", "#383838"},
    };
    // One window goes through all the cases, so each row also proves that the header leaves the
    // previous state behind.
    for (const auto& c : cases) {
        state.set_friend_status(c.status);
        state.set_friend_game_name(c.game);
        harness.settle();
        EXPECT_EQ(text_of("presence_label"), c.text) << c.status;
        EXPECT_EQ(colour_of(item("presence_label")), QColor(c.colour)) << c.status;
        EXPECT_EQ(colour_of(item("friend_avatar"), "border.color"), QColor(c.border)) << c.status;
        EXPECT_EQ(colour_of(item("presence_dot")), QColor(c.border)) << c.status;
    }
    EXPECT_EQ(window_rect(item("friend_avatar")), QRectF(15, 12, 38, 38));
}

TEST_F(ChatWindowView, TheTitleAndNamesFollowTheFriend) {
    load_window();
    // No name has been set yet, so this is the state's default name.
    EXPECT_EQ(window->title(), "Chat - Amigo");
    EXPECT_EQ(window->minimumSize(), QSize(380, 480));
    // An empty name is not replaced by the default: the fixed part of each text stays, with its
    // trailing space.
    state.set_friend_name("");
    harness.settle();
    EXPECT_EQ(window->title(), "Chat - ");
    EXPECT_EQ(text_of("chat_empty_title"), "Início da conversa com ");
    state.set_friend_name("Bia");
    state.set_friend_avatar_letter("B");
    harness.settle();
    EXPECT_EQ(window->title(), "Chat - Bia");
    EXPECT_EQ(text_of("friend_name_label"), "Bia");
    EXPECT_EQ(text_of("friend_avatar_letter"), "B");
    EXPECT_EQ(text_of("chat_empty_title"), "Início da conversa com Bia");
    EXPECT_EQ(text_of("message_placeholder"), "Mensagem para Bia...");

    click("minimize_button");
    click("close_button");
    EXPECT_EQ(raised, (QStringList{"minimize", "hide"}));
}

TEST_F(ChatWindowView, TheComposerSendsAsTypedAndReportsTyping) {
    load_window();
    QQuickItem* field = item("message_field");
    // The click gives the field the focus, without which the keys below would not reach it.
    harness.click_item(field);
    key(Qt::Key_Return);
    EXPECT_TRUE(raised.isEmpty()) << "an empty field sends nothing";

    harness.keys("  ");
    // Typing the spaces has already raised typing callbacks, so they are dropped to leave just
    // what Return causes.
    raised.clear();
    key(Qt::Key_Return);
    // Spaces count as text and are sent untrimmed. The end of typing is reported before the
    // message goes out.
    EXPECT_EQ(raised, (QStringList{"typing false", "send [  ]"}));
    EXPECT_EQ(field->property("text").toString(), "");

    raised.clear();
    harness.keys("a");
    key(Qt::Key_Backspace);
    // Deleting the last character ends the typing state, without anything being sent.
    EXPECT_EQ(raised, (QStringList{"typing true", "typing false"}));

    raised.clear();
    harness.keys("oi");
    click("send_area");
    // Typing is reported per change of the text, hence two "typing true" for "o" and "oi". The
    // button then gives the same order as Return: typing ends, then the text is sent.
    EXPECT_EQ(raised, (QStringList{"typing true", "typing true", "typing false", "send [oi]"}));
    EXPECT_EQ(field->property("text").toString(), "");
}

TEST_F(ChatWindowView, RowsFollowTheirMessage) {
    load_window();
    // The four rows cover an own message, one from the friend, one from the friend without id and
    // time, and one whose text looks like markup.
    state.messages().set_rows({message("minha", "", true), message("dela", "m-1", false),
                               message("sem id", "", false, ""),
                               message("<b>x</b> <img src=\"http://h/a.png\">", "m-2", false)});
    harness.settle();
    const auto list = rows();
    ASSERT_EQ(list.size(), 4);
    // The loader is still there, but with rows in the list it must have nothing loaded.
    EXPECT_EQ(item("empty_state_loader")->property("item").value<QObject*>(), nullptr);

    const QRectF area = window_rect(item("message_list"));
    struct Case {
        int index;
        bool sender;
        bool report;
        bool time;
        bool right;
        const char* fill;
    };
    // The sender label belongs to the friend's messages. The report button needs an id as well, so
    // row 2 has a label but no button, and its empty time leaves out the time label.
    const Case cases[] = {
        {0, false, false, true, true, "#1d4ed8"},
        {1, true, true, true, false, "#1b1b1b"},
        {2, true, false, false, false, "#1b1b1b"},
        {3, true, true, true, false, "#1b1b1b"},
    };
    for (const auto& c : cases) {
        QQuickItem* row = list[c.index];
        QQuickItem* bubble = find(row, "bubble");
        EXPECT_EQ(find(row, "sender_label") != nullptr, c.sender) << c.index;
        EXPECT_EQ(find(row, "reportIconButton") != nullptr, c.report) << c.index;
        EXPECT_EQ(find(row, "time_label") != nullptr, c.time) << c.index;
        EXPECT_EQ(colour_of(bubble), QColor(c.fill)) << c.index;
        // An own bubble ends at the right edge of its row, while the friend's starts 16 pixels
        // inside the list. Neither may exceed 320.
        const QRectF b = window_rect(bubble);
        if (c.right)
            EXPECT_DOUBLE_EQ(b.right(), window_rect(row).right()) << c.index;
        else
            EXPECT_DOUBLE_EQ(b.left(), area.left() + 16) << c.index;
        EXPECT_LE(b.width(), 320) << c.index;
    }
    EXPECT_EQ(find(list[0], "time_label")->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
    EXPECT_EQ(colour_of(find(list[0], "time_label")), QColor("#60a5fa"));

    // Outside text is shown as typed, never as markup.
    QQuickItem* text = find(list[3], "message_text");
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text->property("text").toString(), "<b>x</b> <img src=\"http://h/a.png\">");

    // A long text wraps inside a 320-wide bubble, and so does a single word longer than the bubble.
    const std::string long_word(400, 'a');
    for (const std::string& content :
         {std::string("palavra palavra palavra palavra palavra palavra palavra palavra palavra "
                      "palavra palavra palavra palavra palavra"),
          long_word}) {
        SCOPED_TRACE(content);
        state.messages().set_rows({message(content.c_str(), "m-3", false)});
        harness.settle();
        EXPECT_DOUBLE_EQ(window_rect(find(rows()[0], "bubble")).width(), 320);
        QQuickItem* body = find(rows()[0], "message_text");
        // The sender label serves as a measure of one line, so a body more than twice as high must
        // have wrapped to several.
        EXPECT_GT(body->height(), 2 * find(rows()[0], "sender_label")->height());
        // The bubble's width alone would not show text running past its edge; the painted width
        // has to fit the text item too.
        EXPECT_LE(body->property("contentWidth").toReal(), body->width());
    }

    // The report button stores the row's id, and only that.
    QQuickItem* report = find(rows()[0], "reportIconButton");
    ASSERT_NE(report, nullptr);
    EXPECT_DOUBLE_EQ(window_rect(report).left(), window_rect(find(rows()[0], "bubble")).right());
    harness.click_item(report);
    EXPECT_EQ(state.report_message_id(), "m-3");
    // Storing the id opens the choice of reasons; the report itself is raised later, when a reason
    // is clicked.
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(ChatWindowView, TheEmptyStateWaitsForTheHistory) {
    // Set before loading, so the empty state must not appear even in the first layout.
    state.set_loading_history(true);
    load_window();
    EXPECT_EQ(item("chat_empty_state"), nullptr);
    EXPECT_TRUE(rows().isEmpty());
    state.set_loading_history(false);
    harness.settle();
    ASSERT_NE(item("chat_empty_state"), nullptr);
    EXPECT_DOUBLE_EQ(item("chat_empty_state")->height(), 180);
    // The 14 pixels are the padding at the top of the list, which the scrolling test counts again
    // in its content height.
    EXPECT_DOUBLE_EQ(window_rect(item("chat_empty_state")).top(), window_rect(item("message_list")).top() + 14);
    EXPECT_EQ(text_of("chat_empty_hint"), "Diga olá para começar a conversar!");
    state.messages().append(message("oi", "", true));
    harness.settle();
    EXPECT_EQ(item("chat_empty_state"), nullptr);
}

TEST_F(ChatWindowView, TheTypingStripTakesTwentyFourPixels) {
    load_window();
    // Kept to show that the strip takes its room from the list and gives all of it back, while the
    // composer does not move.
    const qreal full = item("message_list")->height();
    state.set_friend_is_typing(true);
    harness.settle();
    ASSERT_NE(item("chat_typing_indicator"), nullptr);
    EXPECT_EQ(text_of("typing_label"), "• Amigo está digitando...");
    EXPECT_DOUBLE_EQ(item("message_list")->height(), full - 24);
    EXPECT_DOUBLE_EQ(window_rect(item("chat_typing_indicator")).bottom(), window_rect(item("composer")).top());
    // The window is 540 high, so one pixel remains below the composer.
    EXPECT_DOUBLE_EQ(window_rect(item("composer")).bottom(), 539);
    state.set_friend_name("");
    harness.settle();
    // With the name empty, the spaces on both sides of it stay, which makes two in a row.
    EXPECT_EQ(text_of("typing_label"), "•  está digitando...");
    state.set_friend_is_typing(false);
    harness.settle();
    EXPECT_EQ(item("chat_typing_indicator"), nullptr);
    EXPECT_DOUBLE_EQ(item("message_list")->height(), full);
}

TEST_F(ChatWindowView, ScrollingToTheBottomShowsTheNewestRow) {
    // 150 px of list between the header and the composer.
    load_root({440, 2 + 60 + 150 + 68});
    // The list wraps another item that does the scrolling; contentY and contentHeight are read
    // from that inner one.
    auto* view = qobject_cast<QQuickItem*>(item("message_list")->property("contentItem").value<QObject*>());
    ASSERT_NE(view, nullptr);
    ASSERT_DOUBLE_EQ(view->height(), 150);
    state.messages().set_rows({message("um", "m-1", false)});
    harness.settle();
    state.chat_window_scroll_to_bottom();
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), 0) << "a short conversation stays at the top";

    state.messages().set_rows({message("um", "m-1", false), message("dois", "", true), message("três", "m-3", false),
                               message("quatro", "m-4", false)});
    harness.settle();
    qreal rows_height = 0;
    for (QQuickItem* row : rows()) rows_height += row->height();
    // The height is 28 of padding, the rows, and a gap of 10 between neighbours, so three gaps for
    // four rows.
    const qreal content = 28 + rows_height + 10 * 3;
    // Content shorter than the view would make the expected offset below negative and the check
    // meaningless.
    ASSERT_GT(content, 150);
    EXPECT_DOUBLE_EQ(view->property("contentHeight").toDouble(), content);
    // The furthest offset is the content height less the 150 in view: content of 250 would stop at
    // 100. No new request was made since the rows changed, so the earlier one still holds the list
    // to its end.
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), content - 150)
        << "a list scrolled to the bottom keeps the newest row in view";
    state.chat_window_scroll_to_bottom();
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), content - 150);
}

// As the overlay's chat window is fed: the rows are set and the list asked to the bottom at once, before
// the rows have their height, and each new message the same way. The newest row is in view every time;
// once the user scrolls up to older messages, a new one leaves the list where it is.
TEST_F(ChatWindowView, TheListOpensOnTheNewestRowAndFollowsNewOnesAskedBeforeTheirLayout) {
    load_root({440, 2 + 60 + 150 + 68});
    auto* view = qobject_cast<QQuickItem*>(item("message_list")->property("contentItem").value<QObject*>());
    ASSERT_NE(view, nullptr);
    // The comparison is exact, so a list that stops even slightly short of the end does not pass.
    const auto at_end = [&] {
        return view->property("contentY").toDouble() == view->property("contentHeight").toDouble() - view->height();
    };
    QList<ChatMessageItem> rows;
    // Eight rows are enough to overflow the 150 pixels, which is asserted after the layout. This
    // local list hides the fixture's rows() inside the test.
    for (int i = 0; i < 8; ++i) rows.append(message("mensagem antiga", ("m-" + std::to_string(i)).c_str(), i % 2 == 0));
    state.messages().set_rows(rows);
    // The request comes before settle(), when the heights of the new rows are not known, so it has
    // to be remembered until the layout is done.
    state.chat_window_scroll_to_bottom();
    harness.settle();
    ASSERT_GT(view->property("contentHeight").toDouble(), 150);
    EXPECT_TRUE(at_end()) << "opens on the newest row";

    for (int i = 0; i < 3; ++i) {
        // The text is long enough to wrap, so the height to scroll by is that of a taller row than
        // the old ones.
        rows.append(message("uma mensagem nova, longa o bastante para ocupar mais de uma linha da lista",
                            ("n-" + std::to_string(i)).c_str(), false));
        state.messages().set_rows(rows);
        state.chat_window_scroll_to_bottom();
        harness.settle();
        EXPECT_TRUE(at_end()) << "new message " << i;
    }

    // Moving the offset directly stands for the user scrolling up to the oldest message.
    view->setProperty("contentY", 0.0);
    harness.settle();
    rows.append(message("mais uma", "n-9", false));
    // Unlike in the loop above, no scroll request follows: new rows alone must not pull the list
    // down once it has left the end.
    state.messages().set_rows(rows);
    harness.settle();
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), 0) << "scrolled up, the list stays";
}

TEST_F(ChatWindowView, AReasonReportsTheMessageOnceAndClosesThePopup) {
    load_window();
    // A non-empty id is what opens the popup, and the id is emptied again once a reason is chosen.
    state.set_report_message_id("m-9");
    harness.settle();
    ASSERT_NE(item("chat_report_popup"), nullptr);
    EXPECT_EQ(text_of("report_title"), "Denunciar mensagem");
    EXPECT_DOUBLE_EQ(item("report_card")->width(), 340);
    EXPECT_DOUBLE_EQ(item("report_card")->height(), 270);

    // The card's padding and its note take the click and do nothing.
    const QRectF card = window_rect(item("report_card"));
    // Six pixels in from the corner is inside the card but off its controls, so the click must not
    // fall through to the backdrop and close the popup.
    harness.click((card.topLeft() + QPointF(6, 6)).toPoint());
    click("report_note");
    EXPECT_NE(item("chat_report_popup"), nullptr);
    EXPECT_TRUE(raised.isEmpty());

    // Beside the centred label still chooses.
    const QRectF spam = window_rect(item("reason_spam"));
    // The row is 32 high, so 16 down is its middle, and 4 from the left is clear of the label: the
    // whole row is the target.
    harness.click((spam.topLeft() + QPointF(4, 16)).toPoint());
    // The callback still carries the id although the state's copy is empty afterwards.
    EXPECT_EQ(raised, QStringList{"report m-9 spam"});
    EXPECT_EQ(state.report_message_id(), "");
    EXPECT_EQ(item("chat_report_popup"), nullptr);

    // "Cancelar" and the backdrop close it without a report.
    raised.clear();
    state.set_report_message_id("m-9");
    harness.settle();
    click("report_cancel_area");
    EXPECT_EQ(item("chat_report_popup"), nullptr);
    state.set_report_message_id("m-9");
    harness.settle();
    // The card is 340 wide in a window of 440 and so starts at x 50; x 10 is on the backdrop
    // beside it.
    harness.click(QPoint(10, 270));
    EXPECT_EQ(item("chat_report_popup"), nullptr);
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(ChatWindowView, TheDialogOffersFourReasonsAndNarrowsUnder364) {
    load_window();
    const struct {
        const char* key;
        const char* label;
    } reasons[] = {{"harassment", "Assédio ou ofensa"},
                   {"spam", "Spam ou propaganda"},
                   {"scam", "Golpe / tentativa de roubo de conta"},
                   {"inappropriate", "Conteúdo impróprio"}};
    qreal last_top = 0;
    for (const auto& reason : reasons) {
        // Choosing a reason closes the popup, so it is opened anew for each one.
        state.set_report_message_id("m-1");
        harness.settle();
        const QByteArray name = QByteArray("reason_") + reason.key;
        QQuickItem* row = item(name.constData());
        ASSERT_NE(row, nullptr) << reason.key;
        EXPECT_EQ(find(row, "reason_label")->property("text").toString(), QString::fromUtf8(reason.label));
        EXPECT_DOUBLE_EQ(row->height(), 32);
        EXPECT_GT(window_rect(row).top(), last_top) << "in display order";
        last_top = window_rect(row).top();
        harness.click_item(row);
        EXPECT_EQ(raised.last(), QStringLiteral("report m-1 ") + reason.key);
    }
    // Four clicks gave four lines, so none of them reported twice.
    EXPECT_EQ(raised.size(), 4);

    for (const int width : {300, 363, 364, 600}) {
        // The dialog is loaded alone and without properties, which gives it the shorter title.
        // root now points at it, so the lookups below search the dialog.
        root = harness.load(QStringLiteral("import Halvenport.Social\nReportDialog"), {}, {width, 240});
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(text_of("report_title"), "Denunciar");
        // The card keeps 12 pixels free on both sides until it reaches 340: 300 gives 276, 363
        // gives 339, and from 364 on it stays at 340.
        EXPECT_DOUBLE_EQ(item("report_card")->width(), std::min(width - 24, 340)) << width;
        // The height does not shrink with the window: (240 - 270) / 2 = -15, so the card runs past
        // the top and bottom alike.
        EXPECT_DOUBLE_EQ(window_rect(item("report_card")).top(), -15) << "270 high, centred over 240";
        EXPECT_DOUBLE_EQ(window_rect(item("report_card")).left(), (width - item("report_card")->width()) / 2);
    }
}

// An own message that did not go out says so under its text for as long as it is in the list, with the
// link that sends it again; a sent one says nothing.
TEST_F(ChatWindowView, AMessageThatDidNotGoOutIsMarkedAndCanBeSentAgain) {
    load_window();
    // The id is empty for these messages, so local_id is what identifies them when they are sent
    // again.
    ChatMessageItem failed = message("perdida", "", true);
    failed.local_id = QStringLiteral("local-1");
    failed.send_state = QStringLiteral("failed");
    ChatMessageItem unconfirmed = message("talvez", "", true);
    unconfirmed.local_id = QStringLiteral("local-2");
    unconfirmed.send_state = QStringLiteral("unconfirmed");
    ChatMessageItem sending = message("indo", "", true);
    sending.local_id = QStringLiteral("local-3");
    sending.send_state = QStringLiteral("sending");
    state.messages().set_rows({message("entregue", "m-1", true), failed, unconfirmed, sending});
    harness.settle();
    const auto list = rows();
    ASSERT_EQ(list.size(), 4);
    struct Case {
        int index;
        const char* said;
    };
    // A null text means that no notice may exist: this holds for a message without a special state
    // and for one that is still on its way.
    const Case cases[] = {{0, nullptr}, {1, "Não enviada"}, {2, "Envio não confirmado"}, {3, nullptr}};
    for (const Case& c : cases) {
        QQuickItem* said = find(list[c.index], "send_state_text");
        if (!c.said) {
            EXPECT_EQ(said, nullptr) << c.index;
            continue;
        }
        ASSERT_NE(said, nullptr) << c.index;
        EXPECT_EQ(said->property("text").toString(), QString::fromUtf8(c.said)) << c.index;
        // Finding the item is not enough, since a hidden or flattened one would also be found; it
        // must be visible and have a height.
        EXPECT_TRUE(said->isVisible()) << c.index;
        EXPECT_GT(said->height(), 0) << c.index;
    }
    harness.click_item(find(list[1], "resend_area"));
    // The callback receives the local id, and the unconfirmed message next to it is left alone.
    EXPECT_EQ(raised, (QStringList{"resend local-1"}));
}

// A text over the message limit (a long paste) stays whole in the field: the field says by how much it
// is over and why it does not go, and it goes once cut to the limit. The limit counts characters, not
// UTF-16 units.
TEST_F(ChatWindowView, ATextOverTheLimitStaysWholeAndSaysWhyItDoesNotGo) {
    load_window();
    QQuickItem* field = item("message_field");
    EXPECT_EQ(item("message_count"), nullptr);
    struct Case {
        const char* name;
        QString text;
        const char* count;
        bool over;
    };
    // Characters outside the 16-bit range take a surrogate pair in QString, so 2,000 of them have
    // a size() of 4,000. A limit based on size() would refuse the third case.
    const QString plane = QString::fromUtf8("\xF0\x9F\x9B\xA9");  // one character, two UTF-16 units
    // The cases go from over the limit to exactly at it: 2,001 is refused and 2,000 is sent. The
    // counter shows in all four, the notice just for the first two.
    const Case cases[] = {
        {"a paste of 2,498", QString(2498, 'a'), "2498/2000", true},
        {"2,001 characters", QString(2001, 'a'), "2001/2000", true},
        {"2,000 characters in 4,000 units", plane.repeated(2000), "2000/2000", false},
        {"exactly the limit", QString(2000, 'a'), "2000/2000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raised.clear();
        harness.click_item(field);
        // The text is set in one step, as a paste would arrive. It replaces what a refused case
        // left in the field.
        field->setProperty("text", c.text);
        harness.settle();
        EXPECT_EQ(field->property("text").toString(), c.text) << "nothing is cut";
        ASSERT_NE(item("message_count"), nullptr);
        EXPECT_EQ(text_of("message_count"), c.count);
        EXPECT_EQ(item("composer_limit_notice") != nullptr, c.over);
        if (c.over) {
            EXPECT_EQ(text_of("composer_limit_notice"), "A mensagem passa de 2000 caracteres: encurte-a para enviar.");
            // The notice must sit above the composer, so it does not cover the field it speaks of.
            EXPECT_LE(window_rect(item("composer_limit_notice")).bottom(), window_rect(item("composer")).top());
        }
        key(Qt::Key_Return);
        if (c.over) {
            EXPECT_TRUE(raised.isEmpty()) << raised.join(", ").toStdString();
            EXPECT_EQ(field->property("text").toString(), c.text) << "what was not sent stays";
            // Return and the button are separate ways to send, so the limit is checked on both.
            click("send_area");
            EXPECT_TRUE(raised.isEmpty()) << raised.join(", ").toStdString();
        } else {
            // Text set through the property raises no "typing true", unlike typed keys, so the
            // list holds the sending alone.
            EXPECT_EQ(raised, (QStringList{"typing false", "send [" + c.text + "]"}));
            EXPECT_EQ(field->property("text").toString(), "");
        }
    }
}

// "Enviar" draws its plane and its label on one line, the two centred together in the button.
TEST_F(ChatWindowView, TheSendButtonCentresItsIconAndLabelOnOneLine) {
    load_window();
    const QRectF button = window_rect(item("send_button"));
    const QRectF icon = window_rect(item("send_icon"));
    const QRectF label = window_rect(item("send_label"));
    EXPECT_EQ(text_of("send_label"), "Enviar");
    EXPECT_NEAR(icon.center().y(), button.center().y(), 1.0);
    EXPECT_NEAR(label.center().y(), button.center().y(), 1.0);
    EXPECT_LT(icon.right(), label.left());
    // Equal margins left of the icon and right of the label mean that the pair is centred as a
    // unit; centring the label alone would fail here. The 1-pixel tolerance leaves room for
    // rounding.
    EXPECT_NEAR(icon.left() - button.left(), button.right() - label.right(), 1.0);
}

}  // namespace
