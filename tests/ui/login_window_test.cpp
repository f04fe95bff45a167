/*
 * Drives the login window over a LoginWindowState with simulated mouse and keyboard input, and
 * checks its geometry, colours and texts and the requests it raises. Handlers in the fixture turn
 * each request into one line of text in a shared list, so a single comparison covers which
 * requests came, in what order and with what values. The handlers change no state, so the screen,
 * tab, busy flag and message move only when a test or the QML sets them. Panels, forms and account
 * rows exist only while the state calls for them, so tests settle after a change before looking
 * items up.
 */
#include "qml_harness.hpp"

#include "account/account_rows.hpp"
#include "account/login_window_state.hpp"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::account;
using namespace halvenport::ui::testing;

SavedAccountRow account(const char* id, const char* username, const char* display_name, const char* email) {
    SavedAccountRow row;
    row.user_id = QString::fromUtf8(id);
    row.username = QString::fromUtf8(username);
    row.display_name = QString::fromUtf8(display_name);
    row.email = QString::fromUtf8(email);
    // The letter is the first of the username in upper case, "marina" giving "M". An empty
    // username falls back to "U", whatever the display name says.
    row.avatar_letter = row.username.isEmpty() ? QStringLiteral("U") : row.username.left(1).toUpper();
    return row;
}

class LoginWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        state.on_close_window().set_handler([this] { raised << QStringLiteral("close_window"); });
        state.on_minimize_window().set_handler([this] { raised << QStringLiteral("minimize_window"); });
        state.on_submit_login().set_handler([this](const QString& login, const QString& password) {
            // The brackets make leading and trailing spaces and empty texts visible, so a form
            // that trimmed its input would fail the comparison.
            raised << QStringLiteral("submit_login [%1] [%2]").arg(login, password);
        });
        state.on_submit_registration().set_handler(
            [this](const QString& username, const QString& email, const QString& password) {
                raised << QStringLiteral("submit_registration [%1] [%2] [%3]").arg(username, email, password);
            });
        state.on_use_saved_account().set_handler([this](const QString& id) { raised << "use " + id; });
        state.on_forget_saved_account().set_handler([this](const QString& id) { raised << "forget " + id; });
        window = harness.load_window(QStringLiteral("qrc:/Halvenport/Account/qml/LoginWindow.qml"), &state, {480, 570});
        // Stops before the window is used on the next line, and GoogleTest then skips the test
        // body.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Gives null when the item does not exist at the moment, which is how the tests see that a
    // panel or form is absent. The helpers that read a property need the item to be there.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    QQuickItem* item_in(const char* parent, const char* name) { return find(item(parent), QString::fromLatin1(name)); }
    bool exists(const char* name) { return item(name) != nullptr; }
    QString text_of(const char* name) { return item(name)->property("text").toString(); }

    // Types into the text field of the form field `name`, as a user would.
    void type(const char* name, const QString& text) { harness.type(item_in(name, "field"), text); }
    void press_enter_in(const char* name) {
        // The key is sent to the window, which passes it to the item with focus, so the field is
        // clicked first.
        harness.click_item(item_in(name, "field"));
        QTest::keyClick(window, Qt::Key_Return);
        harness.settle();
    }
    void show_accounts(QList<SavedAccountRow> rows) {
        // Read before the rows are moved out in the next line. The flag, not the row count, is
        // what lets the chooser appear.
        state.set_has_saved_accounts(!rows.isEmpty());
        state.saved_accounts().set_rows(std::move(rows));
        harness.settle();
    }

    // Declared before the harness, so it is destroyed later and outlives the QML bound to it.
    halvenport::account::LoginWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    // The requests in the order they came. It is never cleared, so a comparison covers everything
    // since the start of the test.
    QStringList raised;
};

TEST_F(LoginWindowView, FixedFramelessWindowWithHeaderAndContentBlockWhereTheyBelong) {
    EXPECT_EQ(window->title(), "Entrar no Halvenport");
    EXPECT_EQ(window->minimumSize(), QSize(480, 570));
    // Equal minimum and maximum sizes are what make the window fixed.
    EXPECT_EQ(window->maximumSize(), QSize(480, 570));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(colour_of(item("frameBackground")), QColor("#151515"));
    EXPECT_EQ(colour_of(item("frameBackground"), "border.color"), QColor("#262626"));

    EXPECT_EQ(window_rect(item("headerRow")), QRectF(24, 24, 432, 28));
    // The content block ends at 66 + 480 = 546, which leaves 24 below it in a window of 570, the
    // same as at the sides.
    EXPECT_EQ(window_rect(item("signInPanelLoader")), QRectF(24, 66, 432, 480));
    // The two buttons take 26 each with a gap of 4, together 56, so this one starts at 400 and the
    // close button at 430.
    EXPECT_EQ(window_rect(item("minimizeButton")), QRectF(480 - 24 - 56, 24, 26, 26));
    EXPECT_EQ(window_rect(item("closeButton")), QRectF(480 - 24 - 26, 24, 26, 26));
    EXPECT_EQ(window_rect(item("brandLogo")), QRectF(24, 24, 22, 22));
    const QRectF badge = window_rect(item("badge"));
    // The badge is as wide as its text plus 12, so the width follows the font and is not a fixed
    // number here.
    EXPECT_DOUBLE_EQ(badge.width(), item("badgeText")->width() + 12);
    EXPECT_DOUBLE_EQ(badge.height(), 20);
    // The middle drag area takes all the width between the brand and the buttons.
    EXPECT_DOUBLE_EQ(window_rect(item("headerDragArea")).left(), badge.right());
    EXPECT_DOUBLE_EQ(window_rect(item("headerDragArea")).right(), 480 - 24 - 56);
}

TEST_F(LoginWindowView, ExactlyOneOfChooserAndSignInPanelExists) {
    struct Case {
        bool has_saved_accounts;
        bool show_sign_in_forms;
        bool chooser;
    };
    // Runs through all four combinations. The chooser needs saved accounts and no request for the
    // forms; the other three show the sign-in panel.
    for (const Case& c :
         {Case{false, false, false}, Case{false, true, false}, Case{true, false, true}, Case{true, true, false}}) {
        state.set_has_saved_accounts(c.has_saved_accounts);
        state.set_show_sign_in_forms(c.show_sign_in_forms);
        harness.settle();
        EXPECT_EQ(exists("accountChooser"), c.chooser) << c.has_saved_accounts << c.show_sign_in_forms;
        // Checked beside the chooser so that neither both nor none of the two can pass.
        EXPECT_EQ(exists("signInPanel"), !c.chooser) << c.has_saved_accounts << c.show_sign_in_forms;
        if (exists("accountChooser")) {
            EXPECT_EQ(window_rect(item("accountChooser")), QRectF(24, 66, 432, 480));
        }
    }
}

TEST_F(LoginWindowView, WindowButtonsRaiseTheirCallbacksAndLightUpUnderThePointer) {
    harness.hover(centre_of(item("closeButton")));
    // The colours fade, so they are polled for up to 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(item("closeButton")) == QColor("#ef4444"); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(item_in("closeButton", "icon")) == QColor("#ffffff"); }, 2000));
    harness.click_item(item("minimizeButton"));
    harness.click_item(item("closeButton"));
    // The handlers only record, so the window is still there for the second click, and the hover
    // beforehand has raised nothing.
    EXPECT_EQ(raised, QStringList({"minimize_window", "close_window"}));
}

TEST_F(LoginWindowView, ADragOfMoreThanEightPixelsFromTheBrandMovesTheWindow) {
    // The signals are declared in QML and have no C++ member to point at, so the spies use the
    // string form. The brand and the empty middle of the header report through separate items,
    // hence two spies.
    QSignalSpy moves(item("dragBand"), SIGNAL(move_started()));
    QSignalSpy header_moves(item("headerDragArea"), SIGNAL(move_started()));
    struct Case {
        const char* from;
        int dx;
        int expected;
    };
    // The pair of 8 and 9 pins the limit: 8 pixels are not yet a drag, 9 are. A press without
    // movement on the badge is a plain click and moves nothing.
    for (const Case& c : {Case{"brandTitle", 8, 0}, Case{"brandTitle", 9, 1}, Case{"badge", 0, 0}, Case{"badge", 9, 1},
                          Case{"brandLogo", 9, 1}}) {
        // The spy adds up over the cases, so it is emptied to count each drag alone.
        moves.clear();
        const QPoint at = centre_of(item(c.from));
        harness.press(at);
        harness.move_pressed(at + QPoint(c.dx, 0));
        harness.release(at + QPoint(c.dx, 0));
        EXPECT_EQ(moves.count(), c.expected) << c.from << " by " << c.dx;
    }
    const QPoint middle = centre_of(item("headerDragArea"));
    harness.press(middle);
    // Moves down instead of sideways, so the limit is shown to hold for the vertical direction
    // too.
    harness.move_pressed(middle + QPoint(0, 9));
    harness.release(middle + QPoint(0, 9));
    EXPECT_EQ(header_moves.count(), 1);
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(LoginWindowView, TabsSwitchTheFormAndTheHeadingAndClearTheError) {
    EXPECT_EQ(colour_of(item("loginTab")), QColor("#3b82f6"));
    EXPECT_EQ(colour_of(item_in("loginTab", "tabLabel")), QColor("#ffffff"));
    EXPECT_EQ(colour_of(item("registrationTab")), QColor("#1b1b1b"));
    EXPECT_EQ(colour_of(item_in("registrationTab", "tabLabel")), QColor("#6f6f6f"));
    EXPECT_EQ(text_of("headerTitle"), "Entrar na Orvek Studios");
    EXPECT_EQ(text_of("headerTagline"), "Acesse sua biblioteca de jogos e inventário");
    EXPECT_TRUE(exists("loginForm"));
    // The two tabs share what is left of the row equally on top of their labels' widths.
    const double login_tab = item("loginTab")->width();
    const double registration_tab = item("registrationTab")->width();
    // The two tabs and the gap of 8 between them fill the whole width of 432.
    EXPECT_DOUBLE_EQ(login_tab + registration_tab + 8, 432);
    // If each tab gets its label's width plus the same share of the rest, the difference between
    // the tabs equals that between the labels. The tolerance allows for rounding in the layout.
    EXPECT_NEAR(registration_tab - login_tab,
                item_in("registrationTab", "tabLabel")->width() - item_in("loginTab", "tabLabel")->width(), 0.01);

    state.set_error_message(QStringLiteral("Erro HTTP 500"));
    // Set together with the message to show that changing tabs clears the message and leaves the
    // busy flag alone.
    state.set_is_busy(true);
    harness.settle();
    harness.click_item(item("registrationTab"));
    // Read from the state, because the click writes the tab there and the form and the heading
    // follow from it.
    EXPECT_EQ(state.active_tab(), 1);
    EXPECT_EQ(state.error_message(), "");
    EXPECT_TRUE(state.is_busy());
    EXPECT_EQ(colour_of(item("registrationTab")), QColor("#3b82f6"));
    EXPECT_EQ(colour_of(item("loginTab")), QColor("#1b1b1b"));
    EXPECT_EQ(text_of("headerTitle"), "Criar Conta Orvek");
    EXPECT_EQ(text_of("headerTagline"), "Junte-se à plataforma e ganhe o Starter Pack");
    EXPECT_FALSE(exists("loginForm"));
    EXPECT_TRUE(exists("registrationForm"));

    // The selected tab again only clears the message.
    state.set_error_message(QStringLiteral("Preencha todos os campos."));
    harness.settle();
    harness.click_item(item("registrationTab"));
    EXPECT_EQ(state.active_tab(), 1);
    EXPECT_EQ(state.error_message(), "");

    // Neither form belongs to this value, so the panel shows none instead of falling back to one
    // of them.
    state.set_active_tab(2);
    harness.settle();
    EXPECT_FALSE(exists("loginForm"));
    EXPECT_FALSE(exists("registrationForm"));
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(LoginWindowView, ErrorBoxSitsBetweenTabsAndFormAndGrowsWithTheMessage) {
    EXPECT_DOUBLE_EQ(window_rect(item("signInHeader")).top(), 66) << "no back link without saved accounts";
    // Kept as the base: the form must move down by exactly the box and its gap, and return here
    // when the message is gone.
    const double form_top = window_rect(item("loginForm")).top();
    EXPECT_FALSE(exists("signInMessage"));

    state.set_error_message(QStringLiteral("Preencha todos os campos."));
    harness.settle();
    QQuickItem* box = item("signInMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(colour_of(box, "border.color"), QColor("#ef4444"));
    // The fill is the border's red with an alpha of 0x21, 33 of 255, or about 13 percent.
    EXPECT_EQ(colour_of(box), QColor::fromRgb(0xef, 0x44, 0x44, 0x21));
    EXPECT_EQ(colour_of(item("messageText")), QColor("#f87171"));
    EXPECT_DOUBLE_EQ(window_rect(box).top(), window_rect(item("signInTabs")).bottom() + 12);
    EXPECT_DOUBLE_EQ(window_rect(box).width(), 432);
    EXPECT_DOUBLE_EQ(window_rect(item("loginForm")).top(), form_top + box->height() + 12);
    const double one_line = box->height();

    state.set_error_message(
        QStringLiteral("Não foi possível conectar ao servidor de autenticação. Verifique a sua "
                       "conexão com a internet e tente novamente em alguns instantes."));
    harness.settle();
    // Looked up again, since the box exists only while there is a message. Only growth is checked,
    // because the number of lines depends on the font.
    EXPECT_GT(item("signInMessage")->height(), one_line) << "a long message wraps";
    // The text keeps 16 free in the box's width, so it wraps inside the box and does not widen it.
    EXPECT_DOUBLE_EQ(window_rect(item("messageText")).width(), 432 - 16);

    state.set_error_message(QString());
    harness.settle();
    EXPECT_FALSE(exists("signInMessage"));
    // An empty message removes the box together with its gap, so the form is back at its first
    // position.
    EXPECT_DOUBLE_EQ(window_rect(item("loginForm")).top(), form_top);
}

TEST_F(LoginWindowView, LoginFormHandsOverTheTextsAsTypedByButtonOrEnterInThePassword) {
    EXPECT_EQ(item_in("loginField", "field")->height(), 38);
    EXPECT_EQ(item("submitButton")->height(), 42);
    EXPECT_EQ(colour_of(item("submitButton")), QColor("#1d4ed8"));
    EXPECT_EQ(text_of("submitLabel"), "ENTRAR NO HALVENPORT");

    // Submits with both fields empty: the form does no check of its own and hands over empty
    // texts.
    harness.click_item(item("submitButton"));
    type("loginField", QStringLiteral("  ana "));
    // Enter in the user field must raise nothing. If it did, a fourth entry would stand in the
    // list below.
    press_enter_in("loginField");
    type("passwordField", QStringLiteral(" pw"));
    press_enter_in("passwordField");
    harness.click_item(item("submitButton"));
    // The three entries are the click on the empty form, Enter in the password field and the last
    // click. The spaces arrive untouched.
    EXPECT_EQ(raised,
              QStringList({"submit_login [] []", "submit_login [  ana ] [ pw]", "submit_login [  ana ] [ pw]"}));
}

TEST_F(LoginWindowView, BusyFormsIgnoreSubmitsAndShowTheirBusyLook) {
    struct Case {
        int tab;
        const char* idle_colour;
        const char* idle_label;
        const char* busy_label;
    };
    for (const Case& c : {Case{0, "#1d4ed8", "ENTRAR NO HALVENPORT", "CONECTANDO..."},
                          Case{1, "#16a34a", "CRIAR CONTA E ENTRAR", "CRIANDO CONTA..."}}) {
        state.set_active_tab(c.tab);
        // Set by hand, as the handlers of this fixture do not start any work that would set it.
        state.set_is_busy(true);
        harness.settle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(item("submitButton")) == QColor("#222222"); }, 2000));
        EXPECT_EQ(text_of("submitLabel"), c.busy_label);
        EXPECT_EQ(colour_of(item("submitLabel")), QColor("#6f6f6f"));
        // Only submitting is blocked while busy; the fields go on taking text.
        type("passwordField", QStringLiteral("still typing"));
        EXPECT_EQ(item_in("passwordField", "field")->property("text").toString(), "still typing");
        press_enter_in("passwordField");
        harness.click_item(item("submitButton"));
        // Covers both ways to submit, Enter and the button. The list must still be empty in the
        // second case too, so nothing may be left over from the first.
        EXPECT_TRUE(raised.isEmpty()) << c.tab;

        state.set_is_busy(false);
        harness.settle();
        EXPECT_EQ(text_of("submitLabel"), c.idle_label);
        EXPECT_EQ(colour_of(item("submitLabel")), QColor("#ffffff"));
        // The label changes with the state, while the button's colour fades back and has to be
        // waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(item("submitButton")) == QColor(c.idle_colour); }, 2000));
        EXPECT_EQ(item_in("passwordField", "field")->property("text").toString(), "still typing")
            << "a failed attempt keeps what was typed";
    }
}

TEST_F(LoginWindowView, RegistrationKeepsTheInviteCodeInTheWindowAcrossTabChanges) {
    // Set before the registration form exists, so the field must take its first value from the
    // state.
    state.set_invite_code(QStringLiteral("AAAAA-BBBBB"));
    state.set_active_tab(1);
    harness.settle();
    EXPECT_EQ(item_in("inviteField", "field")->property("text").toString(), "AAAAA-BBBBB");
    EXPECT_EQ(item_in("usernameField", "field")->height(), 36);

    harness.click_item(item_in("inviteField", "field"));
    // The click puts the cursor wherever it lands in the text, so End is needed for the typed
    // characters to go to the end.
    QTest::keyClick(window, Qt::Key_End);
    harness.keys("-C");
    // The binding runs both ways: what is typed goes back into the state. That is why the code
    // survives when the form is destroyed.
    EXPECT_EQ(state.invite_code(), "AAAAA-BBBBB-C");
    type("usernameField", QStringLiteral("nova"));
    type("emailField", QStringLiteral(" nova@example.com"));
    // Enter in this field and in the invite field must raise nothing. The two entries expected
    // below come from the password field and the button.
    press_enter_in("usernameField");
    press_enter_in("inviteField");
    type("passwordField", QStringLiteral("segredo"));
    press_enter_in("passwordField");
    harness.click_item(item("submitButton"));
    // The request carries only three texts; the invite code is not among them and is found in the
    // state.
    EXPECT_EQ(raised, QStringList({"submit_registration [nova] [ nova@example.com] [segredo]",
                                   "submit_registration [nova] [ nova@example.com] [segredo]"}));

    // Leaving the tab destroys the form, and returning builds a new one. The user name and the
    // password live in the form and are lost, while the invite code comes back from the state.
    harness.click_item(item("loginTab"));
    type("loginField", QStringLiteral("ana"));
    harness.click_item(item("registrationTab"));
    EXPECT_EQ(item_in("usernameField", "field")->property("text").toString(), "");
    EXPECT_EQ(item_in("passwordField", "field")->property("text").toString(), "");
    EXPECT_EQ(item_in("inviteField", "field")->property("text").toString(), "AAAAA-BBBBB-C");
    harness.click_item(item("loginTab"));
    EXPECT_EQ(item_in("loginField", "field")->property("text").toString(), "") << "a new form starts empty";
}

TEST_F(LoginWindowView, ChooserRowsShowTheAccountsAndRaiseTheirCallbacks) {
    // The accounts cover the fallbacks: one with every text, one without any name and one without
    // a display name or an address.
    show_accounts({account("u-1", "marina", "Marina Costa", "marina@example.com"), account("u-2", "", "", "x@y.z"),
                   account("u-3", "bruno", "", "")});
    ASSERT_TRUE(exists("accountChooser"));
    struct Case {
        const char* row;
        const char* letter;
        const char* name;
        QString detail;
    };
    for (const Case& c :
         {Case{"accountRow_u-1", "M", "Marina Costa", QStringLiteral("@marina \u2022 marina@example.com")},
          Case{"accountRow_u-2", "U", "", QStringLiteral("@ \u2022 x@y.z")},
          Case{"accountRow_u-3", "B", "bruno", QStringLiteral("@bruno \u2022 ")}}) {
        QQuickItem* row = item(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        EXPECT_EQ(find(row, "avatarLetter")->property("text").toString(), c.letter);
        EXPECT_EQ(find(row, "nameLine")->property("text").toString(), c.name);
        EXPECT_EQ(find(row, "detailLine")->property("text").toString(), c.detail);
        EXPECT_DOUBLE_EQ(row->height(), 60);
        EXPECT_DOUBLE_EQ(row->width(), 432);
    }
    // A row of 60 and a gap of 8 make 68.
    EXPECT_DOUBLE_EQ(window_rect(item("accountRow_u-2")).top() - window_rect(item("accountRow_u-1")).top(), 68);

    QQuickItem* second = item("accountRow_u-2");
    harness.click_item(second);
    harness.click_item(find(second, "removeButton"));
    // Exactly one entry for each click: the remove button lies inside the row, and its click must
    // not also choose the account.
    EXPECT_EQ(raised, QStringList({"use u-2", "forget u-2"}));

    harness.hover(centre_of(find(second, "removeButton")));
    EXPECT_EQ(colour_of(find(second, "removeButton"), "border.color"), QColor("#ef4444"));
    EXPECT_EQ(colour_of(find(second, "removeIcon")), QColor("#ef4444"));
    // Moves the pointer off the remove button but keeps it over the row, so the row's own
    // highlight can be checked. This one fades and is waited for.
    harness.hover(centre_of(find(second, "nameLine")) + QPoint(100, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(second, "border.color") == QColor("#3b82f6"); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(second) == QColor("#222222"); }, 2000));
}

TEST_F(LoginWindowView, ChooserListScrollsInItsFixedHeightFromTheFourthAccount) {
    show_accounts({account("u-1", "a", "", "a@x"), account("u-2", "b", "", "b@x")});
    // Both positions are measured with two accounts and compared again later, to show that neither
    // more rows nor a message moves the buttons as listed below.
    const QRectF other = window_rect(item("otherAccountButton"));
    const QRectF quit = window_rect(item("quitButton"));
    EXPECT_DOUBLE_EQ(quit.bottom(), 66 + 480) << "the spacer pushes the buttons to the bottom";
    EXPECT_DOUBLE_EQ(other.height(), 40);
    EXPECT_DOUBLE_EQ(quit.height(), 34);
    EXPECT_DOUBLE_EQ(item("accountList")->height(), 220);
    // Two rows need 2 * 60 + 8 = 128, and three would need 196, which still fits. The fourth
    // brings 264 and is the first to exceed 220.
    EXPECT_LE(item("accountRows")->height(), 220);

    show_accounts({account("u-1", "a", "", "a@x"), account("u-2", "b", "", "b@x"), account("u-3", "c", "", "c@x"),
                   account("u-4", "d", "", "d@x")});
    EXPECT_DOUBLE_EQ(item("accountRows")->height(), 4 * 60 + 3 * 8);
    // The rows grow to 264 inside a list that stays at 220, so the difference can only be reached
    // by scrolling.
    EXPECT_DOUBLE_EQ(item("accountList")->height(), 220);
    EXPECT_EQ(window_rect(item("otherAccountButton")), other);
    EXPECT_EQ(window_rect(item("quitButton")), quit);

    // A long message pushes the list down; the list keeps its height and the spacer gives way.
    state.set_error_message(QStringLiteral("Sessão expirada para esta conta. Faça login com sua senha."));
    harness.settle();
    ASSERT_TRUE(exists("chooserMessage"));
    EXPECT_DOUBLE_EQ(item("accountList")->height(), 220);
    // The quit button must not move, so the room for the message has to come from the spacer above
    // the buttons.
    EXPECT_EQ(window_rect(item("quitButton")), quit);
}

// A saved account whose session expired: the login form opens with its user name typed in and the
// keyboard in the password field, whatever was typed there before.
TEST_F(LoginWindowView, SigningInAgainFillsTheUserAndPutsTheKeyboardInThePassword) {
    show_accounts({account("u-1", "marina", "", "marina@example.com")});
    window->requestActivate();
    state.set_show_sign_in_forms(true);
    state.set_active_tab(0);
    harness.settle();
    // Leaves an old password in the field, so the check for an empty one below proves that it was
    // cleared.
    type("passwordField", QStringLiteral("antiga"));
    // The signal goes from the state to the window, the opposite way to the handlers. The form has
    // been built and settled by now, so it is there to react.
    emit state.sign_in_again(QStringLiteral("marina"));
    harness.settle();
    EXPECT_EQ(item_in("loginField", "field")->property("text").toString(), "marina");
    EXPECT_EQ(item_in("passwordField", "field")->property("text").toString(), "");
    EXPECT_EQ(window->activeFocusItem(), item_in("passwordField", "field"));
    // Typed without clicking a field, so the characters reach the password only if the focus was
    // really moved there.
    harness.keys(QStringLiteral("pw"));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(raised, QStringList({"submit_login [marina] [pw]"}));
}

TEST_F(LoginWindowView, ChooserButtonsAndTheBackLinkMoveBetweenTheTwoScreens) {
    show_accounts({account("u-1", "marina", "", "marina@example.com")});
    // Starts from the registration tab, so the check for tab 0 below shows that the button resets
    // it.
    state.set_active_tab(1);
    state.set_error_message(QStringLiteral("Sessão expirada"));
    harness.settle();
    harness.click_item(item("quitButton"));
    EXPECT_EQ(raised, QStringList({"close_window"}));

    // One click does three things: it asks for the forms, clears the message and returns to the
    // login tab.
    harness.click_item(item("otherAccountButton"));
    EXPECT_TRUE(state.show_sign_in_forms());
    EXPECT_EQ(state.error_message(), "");
    EXPECT_EQ(state.active_tab(), 0);
    ASSERT_TRUE(exists("signInPanel"));
    EXPECT_DOUBLE_EQ(window_rect(item("backLinkLoader")).top(), 66);
    // The back link takes 24 and a gap of 12, so the heading starts at 102 instead of 66, where it
    // stands without saved accounts.
    EXPECT_DOUBLE_EQ(window_rect(item("signInHeader")).top(), 66 + 24 + 12);
    const QRectF pill = window_rect(item("backLinkPill"));
    // The pill fits its content: 6 free at each end, 11 for the part before the label, 6 between
    // the two, and the label's own width.
    EXPECT_DOUBLE_EQ(pill.width(), 6 + 11 + 6 + item("backLinkLabel")->width() + 6);

    // Only the pill reacts: a click to its right does nothing.
    harness.click(QPoint(int(pill.right()) + 40, int(pill.center().y())));
    EXPECT_TRUE(state.show_sign_in_forms());

    state.set_error_message(QStringLiteral("Erro HTTP 401"));
    harness.settle();
    harness.click_item(item("backLinkPill"));
    // Going back needs only this flag to fall, as the accounts are still there, and the chooser
    // returns. The message is cleared on the way back as well.
    EXPECT_FALSE(state.show_sign_in_forms());
    EXPECT_EQ(state.error_message(), "");
    EXPECT_TRUE(exists("accountChooser"));
    // Still the single entry from the quit button: moving between the screens is done in the state
    // and raises no request.
    EXPECT_EQ(raised, QStringList({"close_window"}));
}

}  // namespace
