/*
 * Drives the account popup through the real QML window: a test writes to the account state, lets
 * the harness settle, then reads geometry, colours and texts back from named items. Clicks and
 * keys go the other way and end in handlers that append a line to `raised`. Those handlers change
 * no state, so a click on close or on a tab leaves the popup as it was, and a test that wants it
 * closed or switched sets the state itself. Expected positions are worked out for the 1040 by 640
 * window that the fixture loads.
 */
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// The account popup inside the real main window, its callbacks recorded instead of served.
class AccountSwitcherView : public ::testing::Test {
protected:
    void SetUp() override {
        state.account().on_hide_account_dialog().set_handler(
            [this] { raised << QStringLiteral("hide_account_dialog"); });
        state.account().on_show_account_form().set_handler(
            [this](int mode) { raised << QStringLiteral("show_account_form %1").arg(mode); });
        state.account().on_sign_in().set_handler([this](const QString& login, const QString& password) {
            raised << QStringLiteral("sign_in [%1] [%2]").arg(login, password);
        });
        state.account().on_create_account().set_handler(
            [this](const QString& username, const QString& email, const QString& password) {
                raised << QStringLiteral("create_account [%1] [%2] [%3]").arg(username, email, password);
            });
        state.account().on_switch_account().set_handler([this] { raised << QStringLiteral("switch_account"); });
        state.account().on_sign_out().set_handler([this] { raised << QStringLiteral("sign_out"); });
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1040, 640});
        // A fatal failure here leaves SetUp before `window` is dereferenced, and GoogleTest then
        // skips the test body.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Session and mode are set before the popup opens, so its first page is already the right one.
    // Settling afterwards lets the items be found and measured.
    void open(bool signed_in, int mode) {
        state.account().set_signed_in(signed_in);
        state.account().set_account_dialog_mode(mode);
        state.account().set_account_dialog_open(true);
        harness.settle();
    }
    // Looks the item up anew on each call, since pages come and go with the state; a pointer kept
    // across a close may dangle. The result is null for an absent item, so ask `exists` before
    // reading one that may be missing.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    QQuickItem* item_in(const char* parent, const char* name) { return find(item(parent), QString::fromLatin1(name)); }
    bool exists(const char* name) { return item(name) != nullptr; }
    QString text_of(const char* name) { return item(name)->property("text").toString(); }
    // The name is that of the surrounding input; the text goes to the item called "field" inside
    // it.
    void type(const char* name, const QString& text) { harness.type(item_in(name, "field"), text); }

    // Declared before `harness` and so destroyed after it: the window is loaded with a pointer to
    // this state.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    // Callbacks in the order they came, one entry each. Arguments stand in brackets so that blanks
    // show in a comparison.
    QStringList raised;
};

TEST_F(AccountSwitcherView, PagesAndTitleFollowTheSessionAndTheMode) {
    struct Case {
        bool signed_in;
        int mode;
        bool tabs;
        const char* page;
        const char* title;
    };
    // The session decides the tabs and, when signed in, the page; the title follows the mode
    // alone. So a signed-in user with mode 0 gets the account panel under "INICIAR SESSÃO", and a
    // signed-out one with mode 2 gets tabs but no page.
    for (const Case& c :
         {Case{false, 0, true, "signInDialog", "INICIAR SESSÃO"},
          Case{false, 1, true, "createAccountDialog", "CRIAR CONTA"}, Case{false, 2, true, nullptr, "PERFIL ORVEK"},
          Case{true, 2, false, "currentAccountPanel", "PERFIL ORVEK"},
          Case{true, 0, false, "currentAccountPanel", "INICIAR SESSÃO"}}) {
        open(c.signed_in, c.mode);
        EXPECT_EQ(exists("accountSwitcherTabs"), c.tabs) << c.signed_in << c.mode;
        // Checks all three pages, so a leftover from another mode fails as well. A null `page`
        // expects none of them.
        for (const char* page : {"signInDialog", "createAccountDialog", "currentAccountPanel"})
            EXPECT_EQ(exists(page), c.page != nullptr && QByteArray(page) == c.page) << page << c.signed_in << c.mode;
        EXPECT_EQ(text_of("panelTitle"), QString::fromUtf8(c.title));
        // Closing between cases makes each one a fresh opening and shows that the whole popup
        // leaves the item tree.
        state.account().set_account_dialog_open(false);
        harness.settle();
        EXPECT_FALSE(exists("accountSwitcher"));
    }
}

TEST_F(AccountSwitcherView, PanelIsCentredInTheBackdropBelowTheTopStrip) {
    open(false, 0);
    const double page_top = 72;
    const double page_height = 640 - 72 - 50;
    // The page is 518 high, so the backdrop runs from y = 110 to 590.
    EXPECT_EQ(window_rect(item("accountBackdrop")), QRectF(0, page_top + 38, 1040, page_height - 38));
    const QRectF panel = window_rect(item("accountPanel"));
    // Centred across the window: (1040 - 440) / 2 = 300.
    EXPECT_DOUBLE_EQ(panel.left(), 300);
    EXPECT_DOUBLE_EQ(panel.width(), 440);
    // 518 - 38 - 48 = 432, which leaves a margin of 24 above and below the panel.
    const double room = page_height - 38 - 48;
    // The centring formula holds only for a panel that fits. The create-account test covers one
    // that does not.
    ASSERT_LE(panel.height(), room);
    // The spare height is split evenly: a panel 400 high would start at 134 + (432 - 400) / 2 =
    // 150.
    EXPECT_DOUBLE_EQ(panel.top(), page_top + 38 + 24 + (room - panel.height()) / 2);
    // The inner width is 440 less 24 on both sides, 392; the close button ends flush with it on
    // the right.
    EXPECT_EQ(window_rect(item("panelHeader")), QRectF(300 + 24, panel.top() + 24, 392, 28));
    EXPECT_EQ(window_rect(item("popupCloseButton")), QRectF(300 + 24 + 392 - 28, panel.top() + 24, 28, 28));
    EXPECT_DOUBLE_EQ(window_rect(item("panelDivider")).height(), 1);
    EXPECT_DOUBLE_EQ(window_rect(item("accountSwitcherTabs")).height(), 36);

    // The error line makes the panel taller, still centred.
    const double height_without_error = panel.height();
    state.account().set_account_dialog_error(QStringLiteral("Preencha todos os campos."));
    harness.settle();
    const QRectF grown = window_rect(item("accountPanel"));
    // The panel grows by the error text and a gap of 12, and its top moves up by half of that.
    EXPECT_DOUBLE_EQ(grown.height(), height_without_error + item("errorText")->height() + 12);
    EXPECT_DOUBLE_EQ(grown.top(), page_top + 38 + 24 + (room - grown.height()) / 2);

    window->resize(980, 640);
    harness.settle();
    // (980 - 440) / 2 = 270, so the panel is centred again after a resize.
    EXPECT_DOUBLE_EQ(window_rect(item("accountPanel")).left(), 270);
}

TEST_F(AccountSwitcherView, BackdropAndCrossCloseButClicksInsideThePanelDoNot) {
    open(false, 0);
    const QRectF panel = window_rect(item("accountPanel"));
    // Five pixels below the panel's top is still above the header, which starts at 24, so this
    // click lands on the bare panel.
    harness.click(QPoint(int(panel.center().x()), int(panel.top()) + 5));
    harness.click_item(item("panelDivider"));
    EXPECT_TRUE(raised.isEmpty());
    // Thirty pixels left of the panel is plain backdrop. The popup is still there for the second
    // click because the handler only records.
    harness.click(QPoint(int(panel.left()) - 30, int(panel.center().y())));
    harness.click_item(item("popupCloseButton"));
    EXPECT_EQ(raised, QStringList({"hide_account_dialog", "hide_account_dialog"}));
    // The strip above the backdrop belongs to the page below.
    raised.clear();
    // y = 92 lies between the page's top at 72 and the backdrop's at 110.
    harness.click(QPoint(500, 72 + 20));
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(AccountSwitcherView, TabsAskForTheirPageAndShowTheSelection) {
    open(false, 0);
    EXPECT_EQ(colour_of(item("signInTab")), QColor("#3b82f6"));
    EXPECT_EQ(colour_of(item_in("signInTab", "tabLabel")), QColor("#ffffff"));
    EXPECT_EQ(colour_of(item("createAccountTab")), QColor("#151515"));
    EXPECT_EQ(colour_of(item("createAccountTab"), "border.color"), QColor("#262626"));
    EXPECT_EQ(colour_of(item_in("createAccountTab", "tabLabel")), QColor("#a3a3a3"));
    // Both tabs and the gap of 8 between them fill the panel's inner width.
    EXPECT_DOUBLE_EQ(item("signInTab")->width() + item("createAccountTab")->width() + 8, 392);
    harness.hover(centre_of(item("createAccountTab")));
    // Polls for up to two seconds, as the hover colour need not be there at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(item("createAccountTab")) == QColor("#222222"); }, 2000));
    harness.click_item(item("createAccountTab"));
    harness.click_item(item("signInTab"));
    // The numbers are the dialog modes that `open` takes: 1 for creating an account, 0 for signing
    // in.
    EXPECT_EQ(raised, QStringList({"show_account_form 1", "show_account_form 0"}));
}

TEST_F(AccountSwitcherView, SignInPageSendsTheTextsOnlyFromItsIdleButton) {
    open(false, 0);
    EXPECT_DOUBLE_EQ(item("submitButton")->height(), 48);
    EXPECT_EQ(text_of("submitLabel"), "Entrar na Conta");
    // The blanks are deliberate: the page must pass both texts on untrimmed, and a password of
    // spaces alone must not block the button.
    type("loginField", QStringLiteral(" ana "));
    type("passwordField", QStringLiteral("  "));
    QTest::keyClick(window, Qt::Key_Return);
    harness.settle();
    EXPECT_TRUE(raised.isEmpty()) << "Enter submits nothing";
    harness.click_item(item("submitButton"));
    EXPECT_EQ(raised, QStringList({"sign_in [ ana ] [  ]"}));

    state.account().set_account_dialog_error(QStringLiteral("Erro HTTP 401"));
    harness.settle();
    EXPECT_EQ(text_of("errorText"), "Erro HTTP 401");
    EXPECT_EQ(colour_of(item("errorText")), QColor("#ef4444"));
    EXPECT_DOUBLE_EQ(window_rect(item("errorLineLoader")).top(), window_rect(item("passwordField")).bottom() + 12);

    // Emptied so that an entry found after the click below could only come from the busy button.
    raised.clear();
    state.account().set_account_dialog_busy(true);
    harness.settle();
    EXPECT_EQ(text_of("submitLabel"), "Conectando...");
    EXPECT_EQ(colour_of(item("submitLabel")), QColor("#6f6f6f"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(item("submitButton")) == QColor("#222222"); }, 2000));
    harness.click_item(item("submitButton"));
    EXPECT_TRUE(raised.isEmpty());

    state.account().set_account_dialog_busy(false);
    harness.settle();
    // The pointer over the button must bring the active colour back, which shows that the end of
    // the busy state is picked up too.
    harness.hover(centre_of(item("submitButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(item("submitButton")) == QColor("#3b82f6"); }, 2000));
}

TEST_F(AccountSwitcherView, CreateAccountPageKeepsTheInviteCodeInTheWindow) {
    // Set before the page exists, so the field must take its first text from the state.
    state.account().set_create_account_invite_code(QStringLiteral("ABCDE"));
    open(false, 1);
    // At the window's first size the page is taller than the room: the panel runs past the
    // backdrop, which scrolls to bring the button into reach.
    auto* scroller = item("backdropScroller")->property("contentItem").value<QQuickItem*>();
    // How far the content can scroll, which is also the contentY that shows its end.
    const double overflow = scroller->property("contentHeight").toDouble() - scroller->height();
    ASSERT_GT(overflow, 0);
    // A panel too tall to centre starts at the top margin, 72 + 38 + 24 = 134, and overflows
    // downwards only.
    EXPECT_DOUBLE_EQ(window_rect(item("accountPanel")).top(), 72 + 38 + 24);
    EXPECT_GT(window_rect(item("submitButton")).bottom(), window_rect(item("accountBackdrop")).bottom());
    scroller->setProperty("contentY", overflow);
    harness.settle();
    // Scrolled to the end, the same margin of 24 remains below the panel.
    EXPECT_DOUBLE_EQ(window_rect(item("accountPanel")).bottom(), window_rect(item("accountBackdrop")).bottom() - 24);
    EXPECT_EQ(item_in("inviteField", "field")->property("text").toString(), "ABCDE");
    harness.click_item(item_in("inviteField", "field"));
    // The click may put the caret anywhere in the text; End makes the new characters follow
    // "ABCDE".
    QTest::keyClick(window, Qt::Key_End);
    harness.keys("-12");
    // Typing writes straight back to the state, without a submit.
    EXPECT_EQ(state.account().create_account_invite_code(), "ABCDE-12");
    type("usernameField", QStringLiteral("nova"));
    type("emailField", QStringLiteral("nova@example.com"));
    type("passwordField", QStringLiteral("123"));
    QTest::keyClick(window, Qt::Key_Return);
    harness.settle();
    harness.click_item(item("submitButton"));
    // A single entry proves that Return raised nothing. The invite code is not among the
    // arguments, so a handler has to read it from the state.
    EXPECT_EQ(raised, QStringList({"create_account [nova] [nova@example.com] [123]"}));
    EXPECT_EQ(colour_of(item("submitButton")), QColor("#22c55e"));

    state.account().set_account_dialog_busy(true);
    harness.settle();
    EXPECT_EQ(text_of("submitLabel"), "Criando conta...");

    // A new page after closing starts empty but for the invite code.
    state.account().set_account_dialog_open(false);
    harness.settle();
    open(false, 1);
    EXPECT_EQ(item_in("usernameField", "field")->property("text").toString(), "");
    EXPECT_EQ(item_in("inviteField", "field")->property("text").toString(), "ABCDE-12");
}

TEST_F(AccountSwitcherView, AccountPanelShowsTheUserAndTheirPresence) {
    state.account().set_user_name(QStringLiteral("marina"));
    state.account().set_user_email(QStringLiteral("marina@example.com"));
    state.account().set_avatar_letter(QStringLiteral("M"));
    open(true, 2);
    EXPECT_EQ(text_of("currentAccountName"), "marina") << "no display name falls back to the user name";
    state.account().set_display_name(QStringLiteral("Marina Costa"));
    harness.settle();
    EXPECT_EQ(text_of("currentAccountName"), "Marina Costa");
    // The subtitle keeps the user name even when a display name is set.
    EXPECT_EQ(text_of("accountSubtitle"), QStringLiteral("@marina \u2022 marina@example.com"));
    EXPECT_EQ(text_of("accountAvatarLetter"), "M");

    struct Case {
        const char* key;
        const char* text;
        const char* text_colour;
        const char* dot_colour;
    };
    // Keys match exactly: "Online" with a capital and the empty string both fall back to the
    // offline look. Text and dot are compared separately because their colours differ for some
    // states, such as "online".
    for (const Case& c :
         {Case{"in_game", "Em jogo", "#22c55e", "#22c55e"}, Case{"online", "Disponível", "#60a5fa", "#3b82f6"},
          Case{"away", "Ausente", "#f59e0b", "#f59e0b"}, Case{"invisible", "Invisível", "#6f6f6f", "#383838"},
          Case{"offline", "Offline", "#6f6f6f", "#383838"}, Case{"Online", "Offline", "#6f6f6f", "#383838"},
          Case{"", "Offline", "#6f6f6f", "#383838"}}) {
        state.account().write_presence_status(QString::fromUtf8(c.key));
        harness.settle();
        EXPECT_EQ(text_of("statusText"), QString::fromUtf8(c.text)) << c.key;
        EXPECT_EQ(colour_of(item("statusText")), QColor(c.text_colour)) << c.key;
        EXPECT_EQ(colour_of(item("statusDot")), QColor(c.dot_colour)) << c.key;
    }
}

TEST_F(AccountSwitcherView, AccountPanelButtonsShareTheRowAndRaiseOneCallbackEach) {
    open(true, 2);
    const QRectF close = window_rect(item("closeAccountButton"));
    const QRectF switch_button = window_rect(item("switchAccountButton"));
    const QRectF sign_out = window_rect(item("signOutButton"));
    // The row spans the panel's inner width, from 324 to 716.
    EXPECT_DOUBLE_EQ(close.left(), 300 + 24);
    EXPECT_DOUBLE_EQ(sign_out.right(), 300 + 24 + 392) << "the three buttons fit the row";
    EXPECT_DOUBLE_EQ(switch_button.left(), close.right() + 10);
    EXPECT_DOUBLE_EQ(close.height(), 48);
    EXPECT_EQ(colour_of(item("switchAccountButton")), QColor("#2563eb"));
    EXPECT_EQ(colour_of(item("signOutButton")), QColor("#ef4444"));
    // The recording handlers leave the panel open, so all three buttons can be clicked in turn.
    // Comparing the whole list also catches a button that raises two callbacks.
    harness.click_item(item("closeAccountButton"));
    harness.click_item(item("switchAccountButton"));
    harness.click_item(item("signOutButton"));
    EXPECT_EQ(raised, QStringList({"hide_account_dialog", "switch_account", "sign_out"}));
}

}  // namespace
