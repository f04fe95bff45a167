// The settings window as a user sees it: what each button raises (the save with the five values of
// the moment), the option rows, and each folder row's conditional elements and colours.

#include "qml_harness.hpp"

#include "library/interface/library_folder_item.hpp"
#include "system/settings_window_state.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::library;
using namespace halvenport::ui::testing;

// Any non-zero game count gives the same one-game summary text; the real number travels in
// installed_count. The path is decoded as UTF-8, the encoding of the literals the tests pass in.
LibraryFolderItem folder(const char* path, bool is_default, int games, float usage) {
    LibraryFolderItem item;
    item.label = QStringLiteral("Pasta");
    item.path = QString::fromUtf8(path);
    item.free_space = QStringLiteral("10.0 GB");
    item.games_summary = games == 0 ? QStringLiteral("Nenhum jogo instalado") : QStringLiteral("1 jogo(s): Emberfold");
    item.installed_count = games;
    item.used_fraction = usage;
    item.is_default = is_default;
    return item;
}

// Each handler only appends one entry to raised, so no click here closes the window or changes a
// folder. Tests compare the whole list, which makes a missing, extra or misplaced callback show
// up.
class SettingsWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        state.on_add_folder().set_handler([this] { raised << QStringLiteral("add_folder"); });
        state.on_browse_install_dir().set_handler([this] { raised << QStringLiteral("browse_install_dir"); });
        state.on_close_settings().set_handler([this] { raised << QStringLiteral("close_settings"); });
        state.on_minimize_settings().set_handler([this] { raised << QStringLiteral("minimize_settings"); });
        state.on_launch_setup_wizard().set_handler([this] { raised << QStringLiteral("launch_setup_wizard"); });
        state.on_open_folder().set_handler([this](const QString& p) { raised << "open_folder " + p; });
        state.on_remove_folder().set_handler([this](const QString& p) { raised << "remove_folder " + p; });
        state.on_make_default_folder().set_handler([this](const QString& p) { raised << "make_default_folder " + p; });
        state.on_save_settings().set_handler(
            [this](const QString& url, const QString& dir, const QString& args, bool start, bool update) {
                raised << QStringLiteral("save [%1] [%2] [%3] %4 %5")
                              .arg(url, dir, args, start ? "on" : "off", update ? "on" : "off");
            });
        // The three rows differ in what decides their elements: the first is the default, the
        // second is not but holds a game, the third is neither. The fractions 0.9 and 0.91 stand
        // on the two sides of the change of the bar's colour.
        state.library_folders().set_rows(
            {folder("/jogos", true, 0, 0.9f), folder("/externo", false, 1, 0.91f), folder("/backup", false, 0, 0.5f)});
        window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/SettingsWindow.qml"), &state, {740, 620});
        // A fatal failure in SetUp keeps the test body from running, so no test works with a null
        // window or root.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Folder rows repeat the names of their children, so a lookup inside a row must pass that row.
    // A null within means the whole window, so a row that was not found would silently widen the
    // search.
    QQuickItem* item(const char* name, QQuickItem* within = nullptr) {
        return find(within ? within : root, QString::fromLatin1(name));
    }
    // Indexes start at 0. The temporary byte array lives until the end of the full expression, so
    // the pointer stays valid for the lookup.
    QQuickItem* row(int index) { return item(QStringLiteral("libraryFolderRow%1").arg(index).toLatin1().constData()); }
    // The assertion returns from this helper alone: the test is marked failed but goes on with its
    // next line.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        harness.click_item(target);
    }

    // Members are destroyed in reverse order, so the harness goes before the state whose address
    // it was given. Keep the state declared first.
    halvenport::system::SettingsWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

TEST_F(SettingsWindowView, ButtonsRaiseTheirCallbacksAndTheSaveTakesTheValuesOfTheMoment) {
    state.set_server_url(QStringLiteral(" http://a/ "));
    state.set_install_dir(QStringLiteral("/jogos"));
    state.set_extra_args(QStringLiteral("-dx11"));
    harness.settle();
    click(item("addFolderButton"));
    click(item("browseButton"));
    // The option rows sit at the end of the scrolling column.
    auto* flick = item("scrollArea")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    // The largest scroll offset is the content height less the visible height: content 900 high in
    // a view of 500 scrolls to 400, which brings the last rows into reach of a click.
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    harness.settle();
    // This option begins off and the update one on, so one click on each reverses both and the
    // save below must end in "on off".
    click(item("startWithSystemRow"));
    EXPECT_TRUE(state.start_with_system());
    click(item("autoUpdateRow"));
    EXPECT_FALSE(state.auto_update());
    for (const char* name : {"wizardButton", "cancelButton", "saveButton"}) click(item(name));
    // The cancel button raises close_settings. The URL arrives with its spaces: nothing on the way
    // to the save trims it.
    EXPECT_EQ(raised, (QStringList{"add_folder", "browse_install_dir", "launch_setup_wizard", "close_settings",
                                   "save [ http://a/ ] [/jogos] [-dx11] on off"}));
    // Refilled from outside, the rows follow again.
    state.set_start_with_system(false);
    harness.settle();
    // The click above had turned the option on. A click that replaced the row's binding with a
    // plain value would leave the mark showing here.
    EXPECT_EQ(item("checkMark", item("startWithSystemRow"))->property("active").toBool(), false);
}

// Without desktop integration (a side-by-side profile) the autostart row shows off, dimmed, and takes
// no click; the save hands the setting over as it was. The update row is the launcher's own and stays.
TEST_F(SettingsWindowView, WithoutDesktopIntegrationTheAutostartRowIsOffAndFixed) {
    auto* flick = item("scrollArea")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    // The first two fields are set on the state; the other three are what the row must show and
    // what the setting must be after a click.
    struct Case {
        bool integration, setting;
        bool shown_on, enabled, after_click;
    };
    // With integration on, a click reverses the setting. With it off, the mark is absent even when
    // the setting is true, and the click leaves the setting alone.
    const Case cases[] = {
        {true, true, true, true, false},
        {true, false, false, true, true},
        {false, false, false, false, false},
        {false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "integration " << c.integration << ", setting " << c.setting);
        // Both values are set anew in each case because the click at the end of the previous one
        // may have changed the setting: the first case leaves it false.
        state.set_desktop_integration(c.integration);
        state.set_start_with_system(c.setting);
        harness.settle();
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        harness.settle();
        QQuickItem* row = item("startWithSystemRow");
        EXPECT_EQ(item("checkMark", row)->property("active").toBool(), c.shown_on);
        EXPECT_EQ(row->isEnabled(), c.enabled);
        EXPECT_EQ(row->opacity(), c.enabled ? 1.0 : 0.45);
        EXPECT_TRUE(item("autoUpdateRow")->isEnabled());
        click(row);
        EXPECT_EQ(state.start_with_system(), c.after_click);
    }
    raised.clear();
    click(item("saveButton"));
    // The last case left integration off and the setting true, so the save says "on" although the
    // row shows no mark. The three texts were never filled in this test and come out as empty
    // brackets.
    EXPECT_EQ(raised, QStringList{"save [] [] [] on on"});
}

TEST_F(SettingsWindowView, FolderRowsShowTheirConditionalElementsAndColours) {
    harness.settle();
    struct Expect {
        bool badge, make_default, remove;
        const char* border;
        const char* fill;
        double fill_width;
    };
    // Remove needs a folder that is neither the default nor holding games, so only the third row
    // has it. Widths are fractions of 240: 0.9 gives 216, 0.91 gives 218.4 and 0.5 gives 120. The
    // fill is still blue at 0.9 and red at 0.91.
    const Expect expected[] = {
        {true, false, false, "#3b82f6", "#3b82f6", 240 * 0.9f},
        {false, true, false, "#262626", "#ef4444", 240 * 0.91f},
        {false, true, true, "#262626", "#3b82f6", 120},
    };
    for (int i = 0; i < 3; ++i) {
        QQuickItem* r = row(i);
        // Stops here on a missing row: the lookups below would otherwise search the whole window
        // and find another row's elements.
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(item("defaultBadge", r)->property("active").toBool(), expected[i].badge) << i;
        EXPECT_EQ(item("makeDefaultButton", r)->property("active").toBool(), expected[i].make_default) << i;
        EXPECT_EQ(item("removeButton", r)->property("active").toBool(), expected[i].remove) << i;
        // The border is a grouped QML property, read as an object that has a colour of its own.
        EXPECT_EQ(r->property("border").value<QObject*>()->property("color").value<QColor>(),
                  QColor(expected[i].border))
            << i;
        EXPECT_EQ(item("usageFill", r)->property("color").value<QColor>(), QColor(expected[i].fill)) << i;
        EXPECT_NEAR(item("usageFill", r)->width(), expected[i].fill_width, 0.01) << i;
        EXPECT_EQ(item("freeSpace", r)->property("text").toString(), "10.0 GB livres") << i;
    }
    // Each button is taken from a different row, so the path in the entry proves which row
    // answered.
    click(item("openButton", row(0)));
    click(item("makeDefaultButton", row(1)));
    click(item("removeButton", row(2)));
    EXPECT_EQ(raised, (QStringList{"open_folder /jogos", "make_default_folder /externo", "remove_folder /backup"}));
}

// The footer's three buttons stand on one line, and each folder row's buttons lie inside its card, clear
// of its border, whichever buttons the row shows.
TEST_F(SettingsWindowView, FooterButtonsLineUpAndFolderButtonsLieInsideTheirCards) {
    harness.settle();
    // The items have different parents, so their own positions cannot be compared; mapping to the
    // root gives them common coordinates.
    const auto in_window = [&](QQuickItem* target) {
        return target->mapRectToItem(root, QRectF(0, 0, target->width(), target->height()));
    };
    const QRectF wizard = in_window(item("wizardButton"));
    for (const char* name : {"cancelButton", "saveButton"}) {
        const QRectF button = in_window(item(name));
        EXPECT_EQ(button.top(), wizard.top()) << name;
        EXPECT_EQ(button.bottom(), wizard.bottom()) << name;
    }
    const QRectF footer = in_window(item("footer"));
    EXPECT_EQ(wizard.top() - footer.top(), footer.bottom() - wizard.bottom()) << "centred in the footer";

    for (int i = 0; i < 3; ++i) {
        QQuickItem* card = row(i);
        ASSERT_NE(card, nullptr) << i;
        // Takes one pixel off each side, so a button that touches the card's border fails.
        const QRectF inside = in_window(card).adjusted(1, 1, -1, -1);
        for (const char* name : {"makeDefaultButton", "openButton", "removeButton"}) {
            QQuickItem* button = item(name, card);
            // A button the row does not show is passed over, whether it is absent or has no width.
            if (button == nullptr || button->width() == 0) continue;
            EXPECT_TRUE(inside.contains(in_window(button))) << "row " << i << ": " << name;
        }
    }
}

// A refusal shows its panel above the footer; once it is cleared, with the window shown or while it is
// closed, the footer is back at the window's foot with its buttons answering, at every opening.
TEST_F(SettingsWindowView, TheFooterStaysInPlaceWhenARefusalComesAndGoes) {
    const auto footer_in_window = [&] {
        QQuickItem* footer = item("footer");
        const QRectF box = footer->mapRectToItem(root, QRectF(0, 0, footer->width(), footer->height()));
        return box.bottom() <= root->height() && box.top() >= 0;
    };
    // Both passes use the same window, so the second also covers a refusal that comes after an
    // earlier one was cleared.
    for (const bool closed_meanwhile : {false, true}) {
        SCOPED_TRACE(closed_meanwhile ? "cleared while closed" : "cleared while shown");
        state.set_refusal_title(QStringLiteral("Pasta recusada"));
        state.set_refusal_message(
            QStringLiteral("A pasta de dados do Halvenport não pode ser uma pasta de biblioteca."));
        harness.settle();
        EXPECT_GT(item("refusalPanel")->height(), 0);
        EXPECT_TRUE(footer_in_window());
        // Hiding comes before the clearing and showing after it has settled, so the layout has to
        // take up a change made while the window was closed.
        if (closed_meanwhile) window->hide();
        state.set_refusal_title({});
        state.set_refusal_message({});
        harness.settle();
        if (closed_meanwhile) window->show();
        harness.settle();
        EXPECT_EQ(item("refusalPanel")->height(), 0);
        EXPECT_TRUE(footer_in_window());
        raised.clear();
        // Real clicks show that the buttons answer where they are drawn. Cancel does not end the
        // loop early, since its handler only records.
        for (const char* name : {"wizardButton", "cancelButton", "saveButton"}) click(item(name));
        EXPECT_EQ(raised.size(), 3) << raised.join(QStringLiteral(", ")).toStdString();
    }
}

}  // namespace
