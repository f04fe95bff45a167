// The checkout dialog off-screen in the main window, and its purchase panel alone: what closes it, where
// the card sits, the order summary's badge and tagline, the panel's states and what its buttons raise, and
// the success state's way to the library.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/library_state.hpp"
#include "store/store_state.hpp"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Each handler appends a line to raised, so one comparison with an exact list checks the
// callbacks, their arguments, their order and the absence of any other recorded callback. SetUp
// fills the state with the checkout already open and open() loads the window over it. item(),
// rect() and click() go through that window, so they need open() first.
class CheckoutDialog : public ::testing::Test {
protected:
    // No window exists yet at this point, so a test can still change the state before open(), as
    // the toast test does with the done flag.
    void SetUp() override {
        auto& checkout = state.store().checkout();
        // The handler clears the open flag itself, so after a closing click a test can check both
        // the recorded line and that the dialog can no longer be found. It also means a test that
        // goes on after a close must set the flag again.
        checkout.on_close_checkout().set_handler([this] {
            raised << QStringLiteral("close_checkout");
            state.store().checkout().set_checkout_open(false);
        });
        checkout.on_purchase_game().set_handler([this](const QString& id) { raised << "purchase_game " + id; });
        checkout.on_open_checkout_in_browser().set_handler(
            [this](const QString& id) { raised << "open_checkout_in_browser " + id; });
        state.library().on_select_game().set_handler([this](const QString& id) { raised << "select_game " + id; });
        // Here the page number is only recorded and the current page stays as it was, so an entry
        // such as "refresh_all 1" tells what was asked for, not where the window went.
        state.on_refresh_all().set_handler([this](int page) { raised << "refresh_all " + QString::number(page); });

        checkout.set_checkout_game_id(QStringLiteral("emberfold"));
        checkout.set_checkout_title(QStringLiteral("Emberfold"));
        checkout.set_checkout_tagline(QStringLiteral("Sobreviva, construa e explore juntos."));
        checkout.set_checkout_price_text(QStringLiteral("R$ 49,90"));
        // The amount in cents and the text are separate values and nothing here derives one from
        // the other. With 4990 against a wallet of 15000 the balance covers the price, so confirm
        // starts out as a direct purchase.
        checkout.set_checkout_price_cents(4990);
        // Without the loaded flag the confirm button raises nothing, as the "not loaded" row of
        // StatesTable shows.
        checkout.set_checkout_loaded(true);
        state.account().set_wallet_cents(15000);
        state.account().set_wallet_text(QStringLiteral("R$ 150,00"));
        checkout.set_checkout_open(true);
    }

    // The helper returns void because a fatal ASSERT may only be used in a function that does.
    // Settling after the load lets bindings and layout finish before a test measures or clicks.
    void open(QSize size = {1000, 720}) {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, size);
        ASSERT_NE(window, nullptr);
        harness.settle();
    }

    // Each call searches the window again and gives null when there is no such item, which is how
    // the tests check that something is gone. Look an item up again after a state change instead
    // of keeping its pointer, since the dialog's parts come and go with the state.
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    // Positions are in window coordinates, so tests subtract the overlay's or the card's origin to
    // get a position inside it.
    QRectF rect(const char* name) { return window_rect(item(name)); }
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        harness.click_item(target);
        harness.settle();
    }
    // Handing over the list also empties it, so each check sees just the callbacks raised since
    // the previous take.
    QStringList take_raised() { return std::exchange(raised, {}); }

    // The window goes before the state it shows.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList raised;
};

TEST_F(CheckoutDialog, TheBackdropClosesUnlessBusyTheCloseButtonAlwaysAndTheCardNever) {
    // Busy blocks only the backdrop: the close button closes in both states, and clicks on the
    // summary or the title leave the dialog open. "backdrop" is no item's name but a marker that
    // the loop turns into a click on a bare point of the overlay.
    const struct {
        bool busy;
        const char* target;
        bool closes;
    } cases[] = {
        {false, "backdrop", true},         {true, "backdrop", false},         {false, "checkoutCloseArea", true},
        {true, "checkoutCloseArea", true}, {false, "checkoutSummary", false}, {false, "checkoutTitle", false},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.busy ? " busy" : ""));
        state.store().checkout().set_checkout_busy(c.busy);
        // An earlier case may have closed the dialog, so it is opened again for each one. Without
        // this the case after a close would find no dialog to click.
        state.store().checkout().set_checkout_open(true);
        harness.settle();
        ASSERT_NE(item("checkoutDialog"), nullptr);
        if (std::string(c.target) == "backdrop") {
            const QRectF overlay = rect("checkoutOverlay");
            // A point 5 pixels in from the overlay's corner misses the card, whose left edge keeps
            // at least 24 pixels from the overlay's.
            harness.click((overlay.topLeft() + QPointF(5, 5)).toPoint());
            harness.settle();
        } else {
            click(c.target);
        }
        EXPECT_EQ(take_raised(), c.closes ? QStringList{"close_checkout"} : QStringList{});
        // The dialog must be gone exactly when a close was expected, so a callback without an
        // effect fails here, and so does a dialog that vanishes without the callback.
        EXPECT_EQ(item("checkoutDialog") == nullptr, c.closes);
    }
}

TEST_F(CheckoutDialog, TheCardIsCentredWithAtLeast24PixelsAtTheLeft) {
    // At 1000 the centred card starts at (1000 - 480) / 2 = 260. At 500 centring would give 10, so
    // the minimum of 24 wins. The card keeps its width of 480 even then and ends at 504, past the
    // window's right edge.
    const struct {
        int width;
        double left;
    } cases[] = {{1000, 260}, {500, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Each width gets a harness and window of its own on the shared state. The fixture's
        // window stays null in this test, so items are found through w and not with item() or
        // rect().
        QmlHarness own;
        QQuickWindow* w = own.load_window(QStringLiteral("MainWindow.qml"), &state, {c.width, 720});
        ASSERT_NE(w, nullptr);
        own.settle();
        const QRectF overlay = window_rect(find(w->contentItem(), QStringLiteral("checkoutOverlay")));
        const QRectF card = window_rect(find(w->contentItem(), QStringLiteral("checkoutCard")));
        EXPECT_EQ(card.x() - overlay.x(), c.left);
        EXPECT_EQ(card.width(), 480);
        EXPECT_EQ(overlay.width(), c.width);
        // Centred vertically with equal room above and below.
        EXPECT_NEAR(card.y() - overlay.y(), overlay.bottom() - card.bottom(), 1.0);
    }
}

// The backdrop covers the page tabs and the page, the window's full width; the menu row stays live.
TEST_F(CheckoutDialog, TheBackdropCoversTheTabsAndPageButNotTheMenuRow) {
    const struct {
        const char* target;
        bool closes;
        bool opens_menu;
    } cases[] = {{"tab0", true, false}, {"tab2", true, false}, {"menuButtonGames", false, true}};
    open({1040, 640});
    // The overlay starts 32 below the window's top, under the menu row, and ends 50 above its
    // bottom: 640 - 32 - 50 = 558 high.
    EXPECT_EQ(rect("checkoutOverlay"), QRectF(0, 32, 1040, 640 - 32 - 50));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Zero stands for no open menu. It is reset so that a menu opened in one case can't count
        // for the next, and the checkout is reopened because the tab cases close it.
        state.set_open_menu(0);
        state.store().checkout().set_checkout_open(true);
        harness.settle();
        // The click goes to a point of the window, so whatever lies on top there receives it. Over
        // a tab that is the backdrop, and the exact list below shows that the tab underneath
        // raised none of the recorded callbacks.
        harness.click(centre_of(item(c.target)));
        harness.settle();
        EXPECT_EQ(take_raised(), c.closes ? QStringList{"close_checkout"} : QStringList{});
        EXPECT_EQ(state.open_menu() != 0, c.opens_menu);
    }
}

TEST_F(CheckoutDialog, TheSuccessStateReplacesThePanelAndLeadsToTheLibrary) {
    open();
    ASSERT_NE(item("checkoutPurchasePanel"), nullptr);
    // The offset is taken from the card's own top, not the window's. The card is centred, so its
    // top moves whenever its height changes, while the summary's place inside it must not.
    const double summary_top = rect("checkoutSummary").y() - rect("checkoutCard").y();
    // Only this flag changes and no purchase is made, so the swap from panel to success state
    // depends on the state alone.
    state.store().checkout().set_checkout_done(true);
    harness.settle();
    EXPECT_EQ(item("checkoutPurchasePanel"), nullptr);
    ASSERT_NE(item("checkoutSuccessState"), nullptr);
    EXPECT_EQ(item("checkoutSuccessText")->property("text").toString(),
              "Jogo adquirido com sucesso! Já está na sua biblioteca.");
    EXPECT_EQ(rect("checkoutSummary").y() - rect("checkoutCard").y(), summary_top)
        << "the header and summary stay in place in the card";
    const QRectF overlay = rect("checkoutOverlay");
    const QRectF card = rect("checkoutCard");
    EXPECT_NEAR(card.y() - overlay.y(), overlay.bottom() - card.bottom(), 1.0) << "the card stays centred";
    EXPECT_EQ(rect("checkoutSuccessState").height(), 92);
    EXPECT_EQ(rect("checkoutLibraryButton").y() - rect("checkoutSuccessNotice").y(), 54);

    click("checkoutLibraryArea");
    // The order matters: the checkout closes first, then the bought game is selected, and only
    // then is page 1 asked for, so the selection is already made when that page is refreshed.
    EXPECT_EQ(take_raised(), (QStringList{"close_checkout", "select_game emberfold", "refresh_all 1"}));
    EXPECT_EQ(item("checkoutDialog"), nullptr);
}

// The purchase's toast shows over the checkout's shade, where it stays as the page area had it, so it is
// not dimmed and a click on it reaches the toast and not the backdrop. The card keeps clear of it: at the
// default and the smallest window size the card moves into the room left of the toast (centred again
// once the toast goes), on a large window it stays centred; either way each takes its own buttons' clicks.
TEST_F(CheckoutDialog, ThePurchaseToastAndTheCardBothShowWholeAboveTheShade) {
    // Hiding the toast here is what lets the end of each case check that the card goes back to the
    // centre once the toast has gone.
    state.on_dismiss_toast().set_handler([this] {
        raised << QStringLiteral("dismiss_toast");
        state.set_toast_visible(false);
    });
    // This handler leaves the toast visible, unlike the dismissing one. The loop relies on that,
    // since it clicks the toast's title after its accept button.
    state.on_join_game_session().set_handler([this] { raised << QStringLiteral("join_game_session"); });
    // All texts are set before the toast becomes visible, so it appears complete. It is called in
    // every case because the previous one ended by dismissing the toast.
    const auto show_purchase_toast = [this] {
        state.set_toast_kind(QStringLiteral("system"));
        state.set_toast_icon(QStringLiteral("🎮"));
        state.set_toast_title(QStringLiteral("JOGO ADQUIRIDO COM SUCESSO"));
        state.set_toast_message(QStringLiteral("O jogo foi vinculado à sua conta Orvek Studios!"));
        state.set_toast_detail(QStringLiteral("Acesse a aba Biblioteca para instalar e jogar."));
        state.set_toast_accept_label(QStringLiteral("IR PARA BIBLIOTECA"));
        state.set_toast_decline_label(QStringLiteral("FECHAR"));
        state.set_toast_visible(true);
        harness.settle();
    };
    state.store().checkout().set_checkout_done(true);
    open({1040, 640});
    const struct {
        QSize size;
        bool moves;
    } cases[] = {{{1040, 640}, true}, {{980, 580}, true}, {{1400, 900}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width());
        // The same window is resized instead of loaded anew, so the card's place must follow the
        // size while the window is showing.
        window->resize(c.size);
        state.store().checkout().set_checkout_open(true);
        show_purchase_toast();
        ASSERT_NE(item("toastBanner"), nullptr);
        ASSERT_NE(item("checkoutOverlay"), nullptr);
        const QRectF page = rect("pageArea");
        const QRectF overlay = rect("checkoutOverlay");
        const QRectF toast = rect("toastBanner");
        const QRectF card = rect("checkoutCard");
        // This is the card's offset when centred between margins of 24, the same as half the free
        // width: at 1040 it is 24 + (1040 - 48 - 480) / 2 = 280, at 980 it is 250 and at 1400 it
        // is 460.
        const double centred = 24 + (c.size.width() - 48 - 480) / 2.0;
        EXPECT_EQ(toast.topRight(), QPointF(page.right() - 16, page.top() + 12));
        EXPECT_TRUE(overlay.contains(toast)) << "the shade lies under the whole toast";
        EXPECT_FALSE(card.intersects(toast)) << "the card covers the toast";
        // The left margin of 24 holds for a card that has moved aside too, so making room for the
        // toast can't push it to the window's edge.
        EXPECT_GE(card.x() - overlay.x(), 24);
        // Off the centred offset means the card made way for the toast. At 1400 there is room for
        // both, so it must sit at exactly 460.
        EXPECT_EQ(card.x() - overlay.x() != centred, c.moves);

        harness.click(centre_of(item("toastAccept")));
        harness.settle();
        EXPECT_EQ(take_raised(), QStringList{"join_game_session"}) << "IR PARA BIBLIOTECA takes its click";
        click("checkoutCloseArea");
        EXPECT_EQ(take_raised(), QStringList{"close_checkout"});

        // The close button has just shut the checkout, so it is opened again to put the shade back
        // under the toast for the next click.
        state.store().checkout().set_checkout_open(true);
        harness.settle();
        harness.click(centre_of(item("toastTitle")));
        harness.settle();
        EXPECT_EQ(take_raised(), QStringList{"dismiss_toast"}) << "the toast takes the click, the backdrop does not";
        ASSERT_NE(item("checkoutDialog"), nullptr);
        // With the toast dismissed the centred offset must return at every size, which at 1400
        // simply means the card has not moved.
        EXPECT_EQ(rect("checkoutCard").x() - rect("checkoutOverlay").x(), centred) << "the toast has gone";
    }
}

TEST_F(CheckoutDialog, ThePriceBadgeIsGreenForFreeAndBlueOtherwise) {
    // Free means exactly zero: -5 gets the blue of a paid game, so the test is not "zero or less".
    // Only the cents change in the loop while the text stays "R$ 49,90", so the colours come from
    // the amount and not from the text.
    const struct {
        int cents;
        const char* edge;
        const char* text;
    } cases[] = {{0, "#22c55e", "#22c55e"}, {4990, "#3b82f6", "#60a5fa"}, {-5, "#3b82f6", "#60a5fa"}};
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cents);
        state.store().checkout().set_checkout_price_cents(c.cents);
        harness.settle();
        EXPECT_EQ(colour_of(item("checkoutPriceBadge"), "border.color"), QColor(c.edge));
        EXPECT_EQ(colour_of(item("checkoutPriceText")), QColor(c.text));
        QColor wash(c.edge);
        // The fill is the border's colour at alpha 0x21, 33 of 255 or about 13 percent, so a
        // change of border colour has to carry over to the fill.
        wash.setAlpha(0x21);
        EXPECT_EQ(colour_of(item("checkoutPriceBadge")), wash);
    }
    // The implicit width is what the text needs unconstrained, so this shows that the price is not
    // cut short and has 16 pixels of padding in all.
    EXPECT_EQ(rect("checkoutPriceBadge").width(), item("checkoutPriceText")->implicitWidth() + 16);
    EXPECT_EQ(rect("checkoutPriceBadge").right(), rect("checkoutSummary").right() - 14);
}

TEST_F(CheckoutDialog, ATaglineOfSpacesIsShownAndAnEmptyOneLeavesNoGap) {
    open();
    // The tagline is not trimmed: three spaces count as text and take up a line, and only the
    // empty string removes the item.
    const struct {
        const char* tagline;
        bool shown;
    } cases[] = {{"   ", true}, {"", false}, {"Sobreviva.", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tagline);
        state.store().checkout().set_checkout_tagline(QString::fromUtf8(c.tagline));
        harness.settle();
        EXPECT_EQ(item("checkoutGameTagline") != nullptr, c.shown);
        // The gap runs from the title row to the separator. A shown tagline adds its height and a
        // second spacing of 8, so without one the gap must be 8. A tagline that was only blanked
        // would still leave 16 or more.
        const double gap = rect("checkoutSummarySeparator").y() - rect("checkoutTitleRow").bottom();
        if (c.shown)
            EXPECT_EQ(gap, 8 + rect("checkoutGameTagline").height() + 8);
        else
            EXPECT_EQ(gap, 8);
    }
}

TEST_F(CheckoutDialog, TheDialogShowsTheSummaryAndForwardsThePanelsChoice) {
    open();
    EXPECT_EQ(item("checkoutTitle")->property("text").toString(), "CHECKOUT • ORVEK STORE");
    EXPECT_EQ(item("checkoutGameTitle")->property("text").toString(), "Emberfold");
    EXPECT_EQ(item("checkoutWalletBalance")->property("text").toString(), "R$ 150,00");
    EXPECT_EQ(rect("checkoutWalletBalance").right(), rect("checkoutSummary").right() - 14);
    // The handler only records, so the checkout is neither busy nor closed afterwards and the same
    // button can be clicked again below.
    click("checkoutConfirmArea");
    EXPECT_EQ(take_raised(), QStringList{"purchase_game emberfold"});
    // The wallet drops to 100 against a price of 4990, so the same button now leads to the
    // browser. Only the cents change, not the wallet's text, so the choice rests on the numbers.
    state.account().set_wallet_cents(100);
    harness.settle();
    click("checkoutConfirmArea");
    EXPECT_EQ(take_raised(), QStringList{"open_checkout_in_browser emberfold"});
    // Cancel comes last because its handler closes the checkout, and the buttons go with it.
    click("checkoutCancelArea");
    EXPECT_EQ(take_raised(), QStringList{"close_checkout"});
}

// The panel alone, from its plain properties.
class CheckoutPanel : public ::testing::Test {
protected:
    // The panel is built from a line of QML with the given properties and no window state behind
    // it, so its signals reach only the spies a test attaches. Properties left out keep the
    // panel's defaults. A failed load gives null, which callers must check.
    QQuickItem* load(const QVariantMap& properties) {
        QQuickItem* root =
            harness.load(QStringLiteral("import Halvenport.Store\nCheckoutPurchasePanel"), properties, {432, 240});
        if (root != nullptr) {
            // Layouts normally position their children later, so the layout is forced to keep
            // stale sizes out of the measurements. A test that changes a property afterwards has
            // to do the same again.
            QMetaObject::invokeMethod(root, "force_layout");
            harness.settle();
        }
        return root;
    }
    QmlHarness harness;
};

TEST_F(CheckoutPanel, StatesTable) {
    // The explanation looks at price and wallet and ignores busy, while the label puts busy first.
    // The colour uses both: a short wallet is blue even when busy, and busy with enough balance is
    // the darker green. The icon needs a loaded, idle panel whose wallet covers the price. The
    // boundary is inclusive: 4990 against 4990 confirms, 4989 goes to the browser.
    const struct {
        const char* name;
        int price;
        const char* price_text;
        int wallet;
        bool busy;
        bool loaded;
        const char* explanation;
        const char* label;
        const char* colour;
        bool icon;
        const char* click;  // the signal a click on confirm emits, or nothing
    } cases[] = {
        {"free", 0, "R$ 0,00", 0, false, true,
         "Este título custa R$ 0,00. Ao confirmar, ele será ativado permanentemente na sua conta Orvek Studios.",
         "CONFIRMAR (R$ 0,00)", "#22c55e", true, "confirm_purchase"},
        {"balance equal to the price", 4990, "R$ 49,90", 4990, false, true,
         "O valor será debitado do saldo da sua carteira e o jogo ficará imediatamente disponível para download.",
         "CONFIRMAR (R$ 49,90)", "#22c55e", true, "confirm_purchase"},
        {"one cent short", 4990, "R$ 49,90", 4989, false, true,
         "Saldo insuficiente: pague a diferença com Pix ou cartão no site e o jogo entra na sua biblioteca.",
         "PAGAR COM PIX OU CARTÃO", "#2563eb", false, "pay_in_browser"},
        {"busy", 4990, "R$ 49,90", 5000, true, true,
         "O valor será debitado do saldo da sua carteira e o jogo ficará imediatamente disponível para download.",
         "PROCESSANDO...", "#16a34a", false, nullptr},
        {"busy and short", 4990, "R$ 49,90", 10, true, true,
         "Saldo insuficiente: pague a diferença com Pix ou cartão no site e o jogo entra na sua biblioteca.",
         "PROCESSANDO...", "#2563eb", false, nullptr},
        {"not loaded", 0, "", 15000, false, false,
         "Este título custa . Ao confirmar, ele será ativado permanentemente na sua conta Orvek Studios.",
         "CONFIRMAR ()", "#22c55e", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the "not loaded" row the price is 0 with an empty text, so the panel takes the free
        // wording with a blank where the price belongs, and a wallet of 15000 doesn't make it
        // clickable.
        QQuickItem* panel = load({{"price_cents", c.price},
                                  {"price_text", QString::fromUtf8(c.price_text)},
                                  {"wallet_cents", c.wallet},
                                  {"busy", c.busy},
                                  {"loaded", c.loaded},
                                  {"game_id", QStringLiteral("g-1")}});
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(find(panel, "checkoutExplanation")->property("text").toString(), QString::fromUtf8(c.explanation));
        EXPECT_EQ(find(panel, "checkoutConfirmLabel")->property("text").toString(), QString::fromUtf8(c.label));
        EXPECT_EQ(colour_of(find(panel, "checkoutConfirmButton")), QColor(c.colour));
        EXPECT_EQ(find(panel, "checkoutConfirmIcon") != nullptr, c.icon);
        const bool clickable = c.click != nullptr;
        EXPECT_EQ(find(panel, "checkoutConfirmArea")->property("cursorShape").toInt(),
                  clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);

        // The signals are declared in QML, so there is no C++ member to point to and the spies
        // name them as strings, whose signature has to match the declaration.
        QSignalSpy confirm(panel, SIGNAL(confirm_purchase(QString)));
        QSignalSpy browser(panel, SIGNAL(pay_in_browser(QString)));
        QSignalSpy cancel(panel, SIGNAL(cancel_checkout()));
        harness.click_item(find(panel, "checkoutConfirmArea"));
        harness.click_item(find(panel, "checkoutCancelArea"));
        // If both signals had fired this would name only confirm_purchase. The sum of the counts
        // below catches that case, as well as a signal sent twice.
        const QString fired = confirm.count() ? "confirm_purchase" : browser.count() ? "pay_in_browser" : "";
        EXPECT_EQ(fired, clickable ? QString::fromLatin1(c.click) : QString());
        EXPECT_EQ(confirm.count() + browser.count(), clickable ? 1 : 0);
        for (const QSignalSpy* spy : {&confirm, &browser}) {
            if (spy->count() > 0) {
                EXPECT_EQ(spy->at(0).at(0).toString(), "g-1");
            }
        }
        // Busy turns cancel off here, though the dialog's own close button still works while busy.
        // A panel that is not loaded can be cancelled.
        EXPECT_EQ(cancel.count(), c.busy ? 0 : 1);
    }
}

TEST_F(CheckoutPanel, AnErrorBannerPushesTheTextAndButtonsDownBy42) {
    QQuickItem* panel = load({{"price_cents", 4990}, {"price_text", QStringLiteral("R$ 49,90")}, {"loaded", true}});
    ASSERT_NE(panel, nullptr);
    const double text_y = window_rect(find(panel, "checkoutExplanation")).y();
    const double row_y = window_rect(find(panel, "checkoutButtonRow")).y();
    // The positions and height are measured before the error is set, on the same panel, so the
    // differences below come from the banner alone.
    const double height = panel->implicitHeight();
    panel->setProperty("error", QStringLiteral("Saldo insuficiente"));
    QMetaObject::invokeMethod(panel, "force_layout");
    harness.settle();
    ASSERT_NE(find(panel, "checkoutErrorBanner"), nullptr);
    EXPECT_EQ(find(panel, "checkoutErrorText")->property("text").toString(), "Saldo insuficiente");
    EXPECT_EQ(window_rect(find(panel, "checkoutErrorBanner")).height(), 32);
    // The shift of 42 is the banner's height of 32 plus 10 of spacing. The text, the buttons and
    // the panel's implicit height must all grow by it, or whatever holds the panel would reserve
    // too little room.
    EXPECT_EQ(window_rect(find(panel, "checkoutExplanation")).y() - text_y, 42);
    EXPECT_EQ(window_rect(find(panel, "checkoutButtonRow")).y() - row_y, 42);
    EXPECT_EQ(panel->implicitHeight() - height, 42);

    // The buttons share the row 1 : 2 beyond their labels.
    const QRectF cancel = window_rect(find(panel, "checkoutCancelButton"));
    const QRectF confirm = window_rect(find(panel, "checkoutConfirmButton"));
    EXPECT_EQ(cancel.height(), 38);
    EXPECT_EQ(cancel.width() + 10 + confirm.width(), 432);
    // The gap of 10 leaves 422 for both buttons, and what their contents don't need is split 1 :
    // 2. With contents of 182 together, 240 would remain, 80 for cancel and 160 for confirm. The
    // tolerance of 1 allows for rounding.
    const double cancel_extra = cancel.width() - find(panel, "checkoutCancelLabel")->implicitWidth();
    const double confirm_extra = confirm.width() - find(panel, "checkoutConfirmContent")->implicitWidth();
    EXPECT_NEAR(confirm_extra, 2 * cancel_extra, 1.0);
}

}  // namespace
