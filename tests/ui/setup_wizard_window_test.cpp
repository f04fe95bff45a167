// The first-run setup wizard as a user sees it: the page and footer buttons of each step, what the
// clicks change or raise, and what the pages show of the wizard's values.

#include "qml_harness.hpp"

#include "system/setup_wizard_window_state.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;

// The step test looks up every name in these two lists at each step, so a page or button that
// should be gone is caught as well as one that is missing. A new page or button belongs here too.
constexpr const char* kPages[] = {"wizardWelcomePage", "wizardOptionsPage", "wizardInstallingPage", "wizardDonePage"};
constexpr const char* kButtons[] = {"backButton",    "cancelButton",        "nextButton",
                                    "installButton", "backToOptionsButton", "finishButton"};

// Tests drive the wizard through clicks or by setting the state directly, then look at the state,
// the items on screen and raised. The handlers only record, so cancelling or finishing leaves the
// window open for further clicks.
class SetupWizardWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        state.on_pick_library_folder().set_handler([this] { raised << QStringLiteral("pick_library_folder"); });
        state.on_cancel_setup().set_handler([this] { raised << QStringLiteral("cancel_setup"); });
        state.on_minimize_setup_wizard().set_handler([this] { raised << QStringLiteral("minimize_setup_wizard"); });
        state.on_start_installation().set_handler(
            [this](const QString& folder, bool desktop, bool menu, bool start, bool update) {
                // The four options are written as 1 or 0 in the order the callback receives them:
                // desktop shortcut, menu shortcut, start with the system, updates.
                raised << QStringLiteral("start_installation [%1] %2 %3 %4 %5")
                              .arg(folder)
                              .arg(desktop)
                              .arg(menu)
                              .arg(start)
                              .arg(update);
            });
        state.on_finish_setup().set_handler(
            [this](bool launch) { raised << QStringLiteral("finish_setup %1").arg(launch); });
        window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/SetupWizardWindow.qml"), &state, {760, 540});
        // When loading fails the test body is skipped, so the helpers can rely on root.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    // Option rows share child names such as "checkBox" and "checkMark", so those are looked up
    // from a named parent.
    QQuickItem* item_in(const char* parent, const char* name) { return find(item(parent), QString::fromLatin1(name)); }
    // Reads through the pointer without a check: the item must exist on the current step.
    QString text_of(const char* name) { return item(name)->property("text").toString(); }
    void click(const char* name, Qt::MouseButton button = Qt::LeftButton) { harness.click_item(item(name), button); }
    // Sets the step directly, past the buttons and their conditions, so a test can reach the
    // options page without accepting the terms.
    void show_step(int step) {
        state.set_current_step(step);
        harness.settle();
    }
    // Waits for the bar's 200 ms animation to end at its target.
    void settle_bar() {
        QQuickItem* fill = item("progressFill");
        QElapsedTimer timer;
        timer.start();
        // The widths are compared exactly because the animation ends on its target value, which is
        // read again in each round. After 20 seconds the loop gives up, and the caller's checks
        // report the wrong width instead of the test hanging.
        while (fill->width() != fill->property("target_width").toDouble() && timer.elapsed() < 20'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        harness.settle();
    }

    // The state is declared before the harness so that it is destroyed after it; the window was
    // given its address.
    halvenport::system::SetupWizardWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

}  // namespace

TEST_F(SetupWizardWindowView, AFixedFramelessWindowThatOpensOnTheWelcomeStep) {
    EXPECT_EQ(window->title(), "Instalação do Halvenport");
    EXPECT_EQ(window->minimumSize(), QSize(760, 540));
    EXPECT_EQ(window->maximumSize(), QSize(760, 540));
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    // The window itself paints nothing; the visible background is the card, which fills all of it.
    EXPECT_EQ(colour_of(window), QColor(Qt::transparent));
    EXPECT_EQ(window_rect(item("card")), QRectF(0, 0, 760, 540));
    EXPECT_EQ(colour_of(item("card")), QColor("#1b1b1b"));
    // The area reaches the window's right edge, 211 + 549 = 760, and ends at 44 + 431 = 475, which
    // leaves 65 px for the footer.
    EXPECT_EQ(window_rect(item("pageArea")), QRectF(211, 44, 549, 431));
    EXPECT_NE(item("wizardWelcomePage"), nullptr);
    // The step list: rows at 90, 136, 182 and 228 of the sidebar, the studio line at its bottom.
    for (int row = 1; row <= 4; ++row) {
        const QByteArray name = "stepRow" + QByteArray::number(row);
        // The third row, for example, starts at 90 + 2 * 46 = 182; rows 40 high at steps of 46
        // leave 6 px between them.
        EXPECT_EQ(window_rect(item(name.constData())), QRectF(20, 90 + (row - 1) * 46, 170, 40)) << row;
    }
    EXPECT_EQ(window_rect(item("studioLine")).bottom(), 520);
}

TEST_F(SetupWizardWindowView, EachStepShowsItsPageItsFooterButtonsAndTheCloseButtonOutsideTheInstallation) {
    struct Case {
        int step;
        const char* error;
        const char* page;
        QStringList buttons;
        bool close;
    };
    // Steps 0 and 5 lie outside the wizard's range: no page and no footer button, but the close
    // button stays, so there is still a way out. An error changes the buttons only on step 3,
    // where it brings the way back to the options.
    const Case cases[] = {
        {0, "", nullptr, {}, true},
        {1, "", "wizardWelcomePage", {"cancelButton", "nextButton"}, true},
        {1, "x", "wizardWelcomePage", {"cancelButton", "nextButton"}, true},
        {2, "", "wizardOptionsPage", {"backButton", "cancelButton", "installButton"}, true},
        {2, "x", "wizardOptionsPage", {"backButton", "cancelButton", "installButton"}, true},
        {3, "", "wizardInstallingPage", {}, false},
        {3, "x", "wizardInstallingPage", {"backToOptionsButton"}, false},
        {4, "", "wizardDonePage", {"finishButton"}, true},
        {4, "x", "wizardDonePage", {"finishButton"}, true},
        {5, "x", nullptr, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.step << " [" << c.error << "]");
        // Every case sets the error, also when it is empty, so that nothing is left over from the
        // case before.
        state.set_install_error(QString::fromLatin1(c.error));
        show_step(c.step);
        // An item that is not due must not exist at all; being hidden is not enough. The null test
        // comes first because a string_view cannot be built from a null pointer.
        for (const char* page : kPages)
            EXPECT_EQ(item(page) != nullptr, c.page != nullptr && std::string_view(page) == c.page) << page;
        for (const char* button : kButtons)
            EXPECT_EQ(item(button) != nullptr, c.buttons.contains(QString::fromLatin1(button))) << button;
        EXPECT_EQ(item("closeButton") != nullptr, c.close);
        // Escape does what the close button does, and nothing while there is none to press.
        raised.clear();
        QTest::keyClick(window, Qt::Key_Escape);
        harness.settle();
        EXPECT_EQ(raised, c.close ? QStringList{"cancel_setup"} : QStringList{});
        // With the close button the minimise button starts at 211 + 481 = 692, without it at 722:
        // it moves 30 px to the right.
        EXPECT_EQ(window_rect(item("minimizeButton")), QRectF(211 + (c.close ? 481 : 511), 9, 26, 26));
        // Buttons other than "Voltar" sit against the footer's right edge, 20 px in.
        if (!c.buttons.isEmpty() && c.buttons.last() != "backButton") {
            // The expected lists follow the order on screen, so the last name is the rightmost
            // button: 760 - 20 = 740.
            const QRectF last = window_rect(item(c.buttons.last().toLatin1().constData()));
            EXPECT_EQ(last.right(), 740);
            EXPECT_EQ(last.top(), 489);
            EXPECT_EQ(last.height(), 38);
        }
    }
    // Coming back to a step lays its buttons out afresh: 10 px between neighbours, "Voltar" at the left.
    for (int step : {1, 2, 4, 2}) show_step(step);
    // The back button keeps the page's left margin of 28 px, which puts it at 239, apart from the
    // group on the right.
    EXPECT_EQ(window_rect(item("backButton")), QRectF(211 + 28, 489, 110, 38));
    EXPECT_EQ(window_rect(item("cancelButton")).right() + 10, window_rect(item("installButton")).left());
    EXPECT_EQ(window_rect(item("installButton")).right(), 740);
    show_step(1);
    EXPECT_EQ(window_rect(item("cancelButton")).right() + 10, window_rect(item("nextButton")).left());
}

TEST_F(SetupWizardWindowView, NextNeedsTheTermsAndInstallNeedsAnyFolderText) {
    // The terms begin unaccepted, so the button is there but inactive, and the click below must
    // leave the step at 1.
    EXPECT_FALSE(item("nextButton")->property("active").toBool());
    EXPECT_EQ(colour_of(item("nextButton")), QColor("#222222"));
    EXPECT_EQ(colour_of(item_in("nextButton", "caption")), QColor("#6f6f6f"));
    click("nextButton");
    EXPECT_EQ(state.current_step(), 1);

    click("acceptRow");
    EXPECT_TRUE(state.terms_accepted());
    EXPECT_TRUE(item("nextButton")->property("active").toBool());
    EXPECT_EQ(colour_of(item_in("nextButton", "caption")), QColor("#ffffff"));

    show_step(2);
    // The pointer is kept to show that typing only changes the button's state. A button rebuilt at
    // each change of the text would fail the comparison in the loop.
    QQuickItem* install = item("installButton");
    for (const char* folder : {"", "  ", "/home/u/Jogos"}) {
        state.set_library_folder(QString::fromLatin1(folder));
        harness.settle();
        EXPECT_EQ(item("installButton"), install) << "not re-created";
        // Only the empty text disables the button: two spaces count as a folder. The string_view
        // compares characters, where two plain pointers would compare addresses.
        EXPECT_EQ(install->property("active").toBool(), std::string_view(folder) != "") << folder;
    }
    state.set_library_folder({});
    harness.settle();
    // The button is still there to be clicked, so this shows that its inactive look also stops the
    // callback.
    click("installButton");
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(SetupWizardWindowView, InstallRaisesTheFolderThenTheFourOptionsInOrder) {
    show_step(2);
    state.set_library_folder("/srv/jogos");
    // The second pattern is the reverse of the first, so each option is seen both on and off. The
    // first must be recorded as "1 0 0 1".
    const bool patterns[][4] = {{true, false, false, true}, {false, true, true, false}};
    for (const auto& p : patterns) {
        state.set_option_desktop_shortcut(p[0]);
        state.set_option_menu_shortcut(p[1]);
        state.set_option_start_with_system(p[2]);
        state.set_option_auto_update(p[3]);
        harness.settle();
        // Leaves only the entry of the click below, so the list holds exactly one start per
        // pattern.
        raised.clear();
        click("installButton");
        EXPECT_EQ(
            raised,
            QStringList{
                QStringLiteral("start_installation [/srv/jogos] %1 %2 %3 %4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3])});
        // The step is the handler's to change.
        EXPECT_EQ(state.current_step(), 2);
    }
}

TEST_F(SetupWizardWindowView, ClicksMoveBetweenStepsAndOtherButtonsDoNothing) {
    // Without the accepted terms the next button would ignore the left click too, and the right
    // click would prove nothing.
    state.set_terms_accepted(true);
    harness.settle();
    click("nextButton", Qt::RightButton);
    EXPECT_EQ(state.current_step(), 1);
    click("nextButton");
    EXPECT_EQ(state.current_step(), 2);
    click("backButton", Qt::RightButton);
    EXPECT_EQ(state.current_step(), 2);
    click("backButton");
    EXPECT_EQ(state.current_step(), 1);

    // The button back to the options exists on step 3 only while there is an error. Its click
    // clears the error as well as moving to step 2, so the failure does not come up again at the
    // next attempt.
    state.set_install_error("falhou");
    show_step(3);
    click("backToOptionsButton");
    EXPECT_EQ(state.install_error(), "");
    EXPECT_EQ(state.current_step(), 2);
    EXPECT_NE(item("wizardOptionsPage"), nullptr);

    // Cancel and close raise the same callback, hence the two equal entries at the start of the
    // list.
    click("cancelButton");
    click("closeButton");
    click("minimizeButton");
    // The first finish therefore reports 0. The click on the row turns the option on and the
    // second reports 1. The middle click on the close button adds no entry.
    state.set_launch_after_finish(false);
    show_step(4);
    click("finishButton");
    click("openNowRow");
    click("finishButton");
    click("closeButton", Qt::MiddleButton);
    EXPECT_EQ(raised, (QStringList{"cancel_setup", "cancel_setup", "minimize_setup_wizard", "finish_setup 0",
                                   "finish_setup 1"}));
}

TEST_F(SetupWizardWindowView, TermsTypedFolderAndOptionsSurviveGoingBackAndForth) {
    click("acceptRow");
    click("nextButton");
    // The typed text has to reach the state at once, because the page and its field go away when
    // the step changes.
    harness.type(item("folderField"), "/data/games");
    EXPECT_EQ(state.library_folder(), "/data/games");
    // The options begin on. One click turns this one off, two bring the update option back to on,
    // and the menu row is left alone, which gives the mix expected below.
    click("desktopShortcutRow");
    click("autoUpdateRow");
    click("autoUpdateRow");
    click("startWithSystemRow");
    click("backButton");
    ASSERT_NE(item("wizardWelcomePage"), nullptr);
    // The welcome page has been built anew here, so its box must take its look from the state and
    // not from the earlier click.
    EXPECT_EQ(colour_of(item_in("acceptRow", "checkBox")), QColor("#3b82f6"));
    EXPECT_NE(item_in("acceptRow", "checkMark"), nullptr);
    click("nextButton");
    EXPECT_EQ(item("folderField")->property("text").toString(), "/data/games");
    const std::pair<const char*, bool> rows[] = {{"desktopShortcutRow", false},
                                                 {"menuShortcutRow", true},
                                                 {"startWithSystemRow", false},
                                                 {"autoUpdateRow", true}};
    for (const auto& [row, on] : rows) {
        // An unchecked row has no mark item at all, so existence is what is compared.
        EXPECT_EQ(item_in(row, "checkMark") != nullptr, on) << row;
        EXPECT_EQ(colour_of(item_in(row, "checkBox")), QColor(on ? "#3b82f6" : "#151515")) << row;
    }
    EXPECT_FALSE(state.option_desktop_shortcut());
    EXPECT_FALSE(state.option_start_with_system());
    EXPECT_TRUE(state.option_auto_update());
    // Rows with a hint are 44 high (more when it wraps), the others 32.
    EXPECT_EQ(item("menuShortcutRow")->height(), 32);
    EXPECT_EQ(item("startWithSystemRow")->height(), 44);
    EXPECT_GE(item("autoUpdateRow")->height(), 44);

    click("browseButton");
    // The single entry also shows that the row clicks and the moves between steps raised nothing.
    EXPECT_EQ(raised, QStringList{"pick_library_folder"});
    state.set_launcher_install_path("/home/u/.local/bin");
    harness.settle();
    EXPECT_EQ(text_of("installLocation"), "O Halvenport será instalado em: /home/u/.local/bin");
}

// Every control and every line of text on the options page ends at the page's right margin, 28 px in, as
// the folder row does; a hint too long for its row wraps there, the row grows to hold its lines, and the
// rows still fit in the page.
TEST_F(SetupWizardWindowView, EveryTextOfTheOptionsPageEndsWithinItsRightMargin) {
    state.set_library_folder("/home/u/Jogos");
    // A path far too long for one line, to put the install line's limit to the test.
    state.set_launcher_install_path("/home/u/.local/share/halvenport/bin/uma/pasta/bem/longa/que/nao/cabe/na/linha");
    show_step(2);
    QQuickItem* page = item("wizardOptionsPage");
    ASSERT_NE(page, nullptr);
    // On a page 549 wide the margin falls at 521.
    const double margin = page->width() - 28;
    EXPECT_EQ(item("browseButton")->mapToItem(page, QPointF(item("browseButton")->width(), 0)).x(), margin);

    // Counts the texts that were checked, so a walk that found nothing cannot pass.
    int texts = 0;
    // A std::function because the lambda calls itself by name for the children.
    std::function<void(QQuickItem*)> check = [&](QQuickItem* at) {
        // Ends the branch at a hidden item, so texts that are not shown are neither measured nor
        // counted.
        if (!at->isVisible()) return;
        if (at->inherits("QQuickText") && !at->property("text").toString().isEmpty()) {
            SCOPED_TRACE(at->property("text").toString().toStdString());
            // Uses the painted width, since a text item can be wider or narrower than the words it
            // draws. The half pixel below allows for rounding.
            ++texts;
            // Left-aligned, so the painted line starts at the item's left edge.
            const double right = at->mapToItem(page, QPointF(at->property("contentWidth").toReal(), 0)).x();
            EXPECT_LE(right, margin + 0.5);
        } else if (at != page && at->objectName().endsWith(QStringLiteral("Row"))) {
            SCOPED_TRACE(at->objectName().toStdString());
            EXPECT_LE(at->mapToItem(page, QPointF(at->width(), 0)).x(), margin + 0.5);
        }
        for (QQuickItem* child : at->childItems()) check(child);
    };
    check(page);
    EXPECT_GE(texts, 13);  // title, subtitle, install line, three headings, "Procurar...", four labels, two hints

    for (const char* row : {"startWithSystemRow", "autoUpdateRow"}) {
        SCOPED_TRACE(row);
        QQuickItem* hint = item_in(row, "hint");
        ASSERT_NE(hint, nullptr);
        // The bottom of the wrapped lines in the row's own coordinates; a row that kept its
        // one-line height would end above it.
        const double bottom = hint->mapToItem(item(row), QPointF(0, hint->property("contentHeight").toReal())).y();
        EXPECT_LE(bottom, item(row)->height());
        EXPECT_GE(hint->mapToItem(item(row), QPointF(0, 0)).y(), 0);
    }
    // The update row is checked against the page's foot, since wrapped hints push the rows down.
    EXPECT_LE(item("autoUpdateRow")->mapToItem(page, QPointF(0, item("autoUpdateRow")->height())).y(), page->height());
}

// Without desktop integration (a side-by-side profile) the shortcut, menu and autostart rows show
// unchecked and take no click, so the installation and the done page say what was done.
TEST_F(SetupWizardWindowView, WithoutDesktopIntegrationItsRowsAreUncheckedAndDisabled) {
    state.set_desktop_integration(false);
    // The three options are off before the page is built, so the clicks on disabled rows have
    // something to change if they get through.
    state.set_option_desktop_shortcut(false);
    state.set_option_menu_shortcut(false);
    state.set_option_start_with_system(false);
    state.set_library_folder("/srv/jogos");
    show_step(2);
    for (const char* row : {"desktopShortcutRow", "menuShortcutRow", "startWithSystemRow"}) {
        SCOPED_TRACE(row);
        click(row);
        EXPECT_FALSE(item(row)->isEnabled());
        EXPECT_LT(item(row)->opacity(), 1.0);
        EXPECT_EQ(item_in(row, "checkMark"), nullptr);
        EXPECT_EQ(colour_of(item_in(row, "checkBox")), QColor("#151515"));
    }
    // Updates are the launcher's own: that row stays.
    click("autoUpdateRow");
    EXPECT_TRUE(item("autoUpdateRow")->isEnabled());
    EXPECT_FALSE(state.option_desktop_shortcut());
    EXPECT_FALSE(state.option_menu_shortcut());
    EXPECT_FALSE(state.option_start_with_system());
    EXPECT_FALSE(state.option_auto_update());
    click("installButton");
    EXPECT_EQ(raised, QStringList{"start_installation [/srv/jogos] 0 0 0 0"});
    show_step(4);
    EXPECT_EQ(text_of("summaryStartup"), "Iniciar com o computador: não");

    // The same window gets its integration back. The options are still off, so one click on each
    // row must check it.
    state.set_desktop_integration(true);
    show_step(2);
    for (const char* row : {"desktopShortcutRow", "menuShortcutRow", "startWithSystemRow"}) {
        click(row);
        EXPECT_EQ(item(row)->opacity(), 1.0) << row;
        EXPECT_NE(item_in(row, "checkMark"), nullptr) << row;
    }
}

// Only a launcher that is installed says where it goes: a side-by-side profile runs from where it is,
// and no shown text of its options page speaks of an installation.
TEST_F(SetupWizardWindowView, TheInstallLocationLineShowsOnlyWhenTheLauncherIsInstalled) {
    state.set_launcher_install_path("/opt/halvenport-beta");
    // Collects every visible text with the stem "instalad", which matches both "instalado" and
    // "instalada". Hidden branches are walked too, but their texts stay out because visibility
    // includes that of the parents.
    std::function<void(QQuickItem*, QStringList&)> install_texts = [&](QQuickItem* at, QStringList& out) {
        const QString text = at->property("text").toString();
        if (at->isVisible() && text.contains(QStringLiteral("instalad"))) out << text;
        for (QQuickItem* child : at->childItems()) install_texts(child, out);
    };
    for (const bool integrate : {false, true}) {
        SCOPED_TRACE(integrate ? "installed" : "side-by-side");
        state.set_desktop_integration(integrate);
        show_step(2);
        QStringList shown;
        install_texts(item("wizardOptionsPage"), shown);
        // Compares the whole collection: no such text for the side-by-side profile, and just the
        // one line otherwise.
        EXPECT_EQ(shown.join(" | ").toStdString(),
                  integrate ? "O Halvenport será instalado em: /opt/halvenport-beta" : "");
    }
}

TEST_F(SetupWizardWindowView, TheInstallingPageShowsStatusOrFailureAndKeepsTheBarInsideItsTrack) {
    show_step(3);
    struct Case {
        const char* error;
        bool failed;
    };
    state.set_install_status("Criando diretórios de instalação e biblioteca...");
    // Above zero, because the fill is hidden at no progress.
    state.set_install_progress(0.15);
    // Only an empty error means that the installation is running; two spaces already count as a
    // failure and are shown as they are.
    for (const Case& c : {Case{"", false}, Case{"  ", true}, Case{"Não foi possível criar o diretório", true}}) {
        SCOPED_TRACE(c.error);
        state.set_install_error(QString::fromUtf8(c.error));
        settle_bar();
        EXPECT_EQ(text_of("installingTitle"),
                  c.failed ? "Não foi possível concluir a instalação" : "Instalando o Halvenport...");
        EXPECT_EQ(colour_of(item("installingTitle")), QColor(c.failed ? "#f87171" : "#ffffff"));
        EXPECT_EQ(text_of("installingDetail"),
                  c.failed ? QString::fromUtf8(c.error) : "Criando diretórios de instalação e biblioteca...");
        EXPECT_EQ(item("progressFailed")->isVisible(), c.failed);
        EXPECT_EQ(item("progressGradient")->isVisible(), !c.failed);
    }
    const QRectF track = window_rect(item("progressTrack"));
    // The track leaves 28 px on each side: 549 - 56 = 493.
    EXPECT_EQ(track.width(), 549 - 56);
    // On a track of 493 the fill is 197.2 wide at 0.4. At 1.5 it is held at the full 493, so it
    // never runs past the track.
    for (double progress : {0.0, 0.4, 1.5}) {
        SCOPED_TRACE(progress);
        state.set_install_progress(progress);
        settle_bar();
        const QRectF fill = window_rect(item("progressFill"));
        EXPECT_EQ(item("progressFill")->isVisible(), progress > 0);
        EXPECT_NEAR(fill.width(), std::min(1.0, progress) * track.width(), 0.01);
        EXPECT_LE(fill.right(), track.right());
        EXPECT_EQ(fill.left(), track.left());
    }
}

TEST_F(SetupWizardWindowView, TheDonePageSummarisesTheChoices) {
    state.set_library_folder("/mnt/jogos");
    state.set_option_start_with_system(true);
    state.set_option_auto_update(false);
    show_step(4);
    EXPECT_EQ(text_of("summaryLibrary"), "Biblioteca: /mnt/jogos");
    EXPECT_EQ(text_of("summaryStartup"), "Iniciar com o computador: sim");
    EXPECT_EQ(text_of("summaryUpdate"), "Atualização automática: não");
    // The option to open the launcher begins checked.
    EXPECT_NE(item_in("openNowRow", "checkMark"), nullptr);
    // These changes come while the page is shown, so the summary has to follow the state without a
    // change of step. An empty folder leaves the label with its trailing space.
    state.set_option_auto_update(true);
    state.set_option_start_with_system(false);
    state.set_library_folder({});
    harness.settle();
    EXPECT_EQ(text_of("summaryLibrary"), "Biblioteca: ");
    EXPECT_EQ(text_of("summaryStartup"), "Iniciar com o computador: não");
    EXPECT_EQ(text_of("summaryUpdate"), "Atualização automática: sim");
}

// A library path wider than the summary is cut in its middle: its end, the folder's own name, stays.
TEST_F(SetupWizardWindowView, ALongLibraryPathInTheSummaryKeepsTheFolderName) {
    state.set_library_folder(
        QStringLiteral("/media/marina/ssd-externo/HalvenportLibrary/jogos-de-estrategia/"
                       "biblioteca-principal-do-halvenport"));
    show_step(4);
    QQuickItem* line = item("summaryLibrary");
    ASSERT_NE(line, nullptr);
    // Checked first because the elide mode is a mere setting: it says something about the picture
    // only when the text is really cut.
    EXPECT_TRUE(line->property("truncated").toBool()) << "the path fits: it tells nothing";
    EXPECT_EQ(line->property("elide").toInt(), Qt::ElideMiddle);
}

TEST_F(SetupWizardWindowView, TheStepListMarksDoneCurrentAndComingSteps) {
    // All sixteen pairs of step and row. On step 3, rows 1 and 2 have a mark on green, row 3 its
    // number on blue and row 4 its number on grey.
    for (int step = 1; step <= 4; ++step) {
        show_step(step);
        for (int row = 1; row <= 4; ++row) {
            SCOPED_TRACE(::testing::Message() << "step " << step << " row " << row);
            const QByteArray name = "stepRow" + QByteArray::number(row);
            QQuickItem* r = item(name.constData());
            EXPECT_EQ(find(r, "stepCheckMark") != nullptr, row < step);
            EXPECT_EQ(find(r, "stepNumber") != nullptr, row >= step);
            EXPECT_EQ(colour_of(find(r, "badge")), QColor(row < step    ? "#16a34a"
                                                          : row == step ? "#3b82f6"
                                                                        : "#222222"));
            // Only the current row has a background; the others are fully transparent, so just the
            // alpha is compared.
            EXPECT_EQ(colour_of(r).alpha(), row == step ? 255 : 0);
        }
    }
}
