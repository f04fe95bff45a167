// The game properties window as a user sees it: the frame, its tabs and what each tab raises.

#include "qml_harness.hpp"

#include "library/game_settings_window_state.hpp"
#include "library/library_rows.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace halvenport::ui;
using namespace halvenport::library;
using halvenport::library::GameSettingsWindowState;
using namespace halvenport::ui::testing;

// Arguments follow the order details, label, name, so the key the tests use to address a row comes
// last: beta("", "Só título", "solo") is the row found as "branch_solo". Decoding as UTF-8 keeps
// the accents, dots and dashes in the labels intact.
BetaItem beta(const char* details, const char* label, const char* name) {
    BetaItem item;
    item.details = QString::fromUtf8(details);
    item.label = QString::fromUtf8(label);
    item.name = QString::fromUtf8(name);
    return item;
}

// Loads the real window over a real state object and records what the window raises as strings in
// raised, so a test can compare both the events and their order. The handlers do nothing else:
// raising change_beta_branch, for instance, leaves the active branch as it was. state is declared
// before harness, so it is destroyed after it.
class GameSettingsWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        // Handlers are connected before the window loads, so anything raised during loading is
        // recorded too. Tests therefore clear raised just before the clicks they measure.
        state.on_close_window().set_handler([this] { raised << QStringLiteral("close_window"); });
        state.on_minimize_window().set_handler([this] { raised << QStringLiteral("minimize_window"); });
        state.on_save_game_properties().set_handler([this](const QString& text, bool console) {
            // Both values go in with one arg call, so a %2 inside the launch options would not be
            // substituted again. Options "-novid" with the console on are recorded as "save
            // [-novid] on".
            raised << QStringLiteral("save [%1] %2").arg(text, console ? "on" : "off");
        });
        state.on_open_logs_folder().set_handler([this] { raised << QStringLiteral("open_logs_folder"); });
        state.on_browse_local_files().set_handler([this] { raised << QStringLiteral("browse_local_files"); });
        state.on_verify_game_files().set_handler([this] { raised << QStringLiteral("verify_game_files"); });
        state.on_move_install_folder().set_handler([this] { raised << QStringLiteral("move_install_folder"); });
        state.on_refresh_betas().set_handler([this] { raised << QStringLiteral("refresh_betas"); });
        state.on_verify_beta_code().set_handler([this](const QString& code) { raised << "verify_beta_code " + code; });
        state.on_change_beta_branch().set_handler([this](const QString& b) { raised << "change_beta_branch " + b; });
        state.set_game_name("Emberfold");
        state.set_log_path("/home/u/.local/share/halvenport/logs/games/emberfold.log");
        window = harness.load_window(QStringLiteral("qrc:/Halvenport/Library/qml/GameSettingsWindow.qml"), &state,
                                     {760, 540});
        // A fatal failure here leaves SetUp before window is dereferenced, and GoogleTest then
        // skips the test body.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Gives nullptr when no item has the name, which the tests use to check that a part of the
    // window is absent.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    // Needed for names that occur more than once, such as "button" in several rows, "card" in each
    // branch and "input" in several fields. The parent narrows the search to one of them.
    QQuickItem* item_in(const char* parent, const char* name) { return find(item(parent), QString::fromLatin1(name)); }
    void click(const char* name) { harness.click_item(item(name)); }
    void click_in(const char* parent, const char* name) { harness.click_item(item_in(parent, name)); }
    // Reads the QML property "active", not the item's own enabled flag. The button must exist on
    // the current tab, since the result of the lookup is dereferenced directly.
    bool enabled(const char* button) { return item(button)->property("active").toBool(); }
    // Sets the index on the state instead of clicking, so values with no tab button, such as 7 or
    // -1, can be tried. Settling lets the window catch up before items are looked up.
    void show_tab(int tab) {
        state.set_selected_tab(tab);
        harness.settle();
    }

    GameSettingsWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

}  // namespace

TEST_F(GameSettingsWindowView, AFixedFramelessWindowWithItsContentAreaWhereTheFrameSaysItIs) {
    EXPECT_EQ(window->title(), "Emberfold - Propriedades");
    EXPECT_EQ(window->minimumSize(), QSize(760, 540));
    EXPECT_EQ(window->maximumSize(), QSize(760, 540));
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    // The numbers tile the 760 by 540 window: 191 + 569 = 760 across, and 57 + 422 = 479 down,
    // which leaves one pixel row before the footer at 480, and 480 + 60 = 540.
    EXPECT_EQ(window_rect(item("contentArea")), QRectF(191, 57, 569, 422));
    EXPECT_EQ(window_rect(item("footer")), QRectF(0, 480, 760, 60));
    EXPECT_EQ(window_rect(item("generalTab")), QRectF(12, 69, 166, 36));
    EXPECT_EQ(window_rect(item("betasTab")), QRectF(12, 149, 166, 36));
    // QRectF::right() is x plus width, without the off-by-one of QRect, so 740 means a margin of
    // exactly 20 pixels.
    EXPECT_EQ(window_rect(item("saveButton")).right(), 740);
    EXPECT_EQ(window_rect(item("launchOptionsHeading")).topLeft(), QPointF(191 + 22, 57 + 22));
    // The field fills the content area between its two 22 pixel margins: 569 - 44 = 525.
    EXPECT_EQ(window_rect(item("launchOptionsField")).width(), 525);
    // Changing the name after loading shows that the title follows the state, and that an empty
    // name keeps the separator and suffix.
    state.set_game_name({});
    EXPECT_EQ(window->title(), " - Propriedades");
}

TEST_F(GameSettingsWindowView, TabClicksSelectTheirContentAndBetasAsksForTheListEachTime) {
    struct Case {
        const char* tab;
        int index;
        const char* content;
        QStringList raised;
    };
    // The repeated rows matter: a second click on the betas tab, already selected, must ask for
    // the list again, while repeating the general tab raises nothing.
    const Case cases[] = {
        {"filesTab", 1, "gameInstalledFilesSection", {}},   {"betasTab", 2, "gameBetasTab", {"refresh_betas"}},
        {"betasTab", 2, "gameBetasTab", {"refresh_betas"}}, {"generalTab", 0, "gameSettingsGeneralPartC", {}},
        {"generalTab", 0, "gameSettingsGeneralPartC", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        raised.clear();
        click(c.tab);
        EXPECT_EQ(state.selected_tab(), c.index);
        EXPECT_EQ(raised, c.raised);
        // Exactly one content item may exist at a time; the others must be absent from the tree,
        // not merely hidden. The string_view makes the comparison go by characters and not by
        // pointer.
        for (const char* content : {"gameSettingsGeneralPartC", "gameInstalledFilesSection", "gameBetasTab"})
            EXPECT_EQ(item(content) != nullptr, std::string_view(content) == c.content) << content;
        EXPECT_EQ(colour_of(item_in(c.tab, "selectionBar")), QColor("#3b82f6"));
    }
    // An index just past either end of 0 to 2 must show no content and leave each selection bar
    // fully transparent.
    for (int outside : {3, -1}) {
        show_tab(outside);
        for (const char* content : {"gameSettingsGeneralPartC", "gameInstalledFilesSection", "gameBetasTab"})
            EXPECT_EQ(item(content), nullptr);
        for (const char* tab : {"generalTab", "filesTab", "betasTab"})
            EXPECT_EQ(colour_of(item_in(tab, "selectionBar")).alpha(), 0) << tab;
    }
}

TEST_F(GameSettingsWindowView, SaveSendsTheCurrentValuesFromAnyTabAndTheFooterShowsTheStatus) {
    state.set_launch_options("-novid");
    state.set_show_console(true);
    // Index 7 has no content at all, yet saving must still work, so the values have to come from
    // the state and not from the general tab's fields.
    for (int tab : {0, 1, 2, 7}) {
        show_tab(tab);
        raised.clear();
        click("saveButton");
        EXPECT_EQ(raised, QStringList{"save [-novid] on"}) << tab;
    }
    state.set_save_status("Configurações salvas.");
    harness.settle();
    EXPECT_EQ(item("saveStatus")->property("text").toString(), "Configurações salvas.");
    raised.clear();
    click("closeButton");
    // The same name is looked up again inside the title bar, so the close button there is checked
    // in its own right.
    click_in("titleBar", "closeButton");
    click_in("titleBar", "minimizeButton");
    EXPECT_EQ(raised, (QStringList{"close_window", "close_window", "minimize_window"}));
}

TEST_F(GameSettingsWindowView, OnlyUserEditsOfTheGeneralTabClearTheSaveStatus) {
    state.set_save_status("Configurações salvas.");
    // A set from code must leave the status alone; otherwise a handler that updates the options
    // after a save would wipe its own message.
    state.set_launch_options("-from-handler");
    harness.settle();
    EXPECT_EQ(state.save_status(), "Configurações salvas.");
    EXPECT_EQ(item_in("launchOptionsField", "input")->property("text").toString(), "-from-handler");

    harness.type(item_in("launchOptionsField", "input"), " x");
    EXPECT_EQ(state.launch_options(), "-from-handler x");
    EXPECT_EQ(state.save_status(), "");

    // Switching tabs and back keeps the text; the handler's new value shows.
    show_tab(1);
    // The tab's content is absent while another tab is selected, so the typed text survives only
    // because it was written to the state.
    show_tab(0);
    EXPECT_EQ(item_in("launchOptionsField", "input")->property("text").toString(), "-from-handler x");
    // The field has been typed into by now, so this shows that an edit does not cut its link to
    // the state. If it did, "-from-handler x" would remain.
    state.set_launch_options("-again");
    harness.settle();
    EXPECT_EQ(item_in("launchOptionsField", "input")->property("text").toString(), "-again");

    // Typing has emptied the status, so it is set again to see the checkbox clear it as well.
    state.set_save_status("Configurações salvas.");
    click("consoleLabel");
    EXPECT_TRUE(state.show_console());
    EXPECT_EQ(state.save_status(), "");
    EXPECT_NE(item("tick"), nullptr);
    // The mark inside the tick is what tells on from off. Clicking the label turns it on, and
    // clicking the box turns it off again.
    EXPECT_NE(find(item("tick"), "gameSettingsGeneralPartB"), nullptr);
    click("consoleBox");
    EXPECT_FALSE(state.show_console());
    EXPECT_EQ(find(item("tick"), "gameSettingsGeneralPartB"), nullptr);

    // With no save error the cell holds no item. Setting one must create it, and the logs button
    // must then raise its event.
    EXPECT_EQ(item("saveErrorCell")->property("item").value<QQuickItem*>(), nullptr);
    state.set_save_error("Opções inválidas: aspas duplas sem fechamento");
    harness.settle();
    EXPECT_NE(item("gameSettingsGeneralPartA"), nullptr);
    raised.clear();
    click("openLogsButton");
    EXPECT_EQ(raised, QStringList{"open_logs_folder"});
}

TEST_F(GameSettingsWindowView, TheFilesTabShowsTheCellsOfTheInstallAndTheButtonsFollowTheNotice) {
    show_tab(1);
    EXPECT_NE(item("gameNotInstalledNotice"), nullptr);
    for (const char* cell : {"gameInstallInfoRows", "gameBrowseFilesRow", "gameVerifyFilesRow", "gameFilesTabPartB"})
        EXPECT_EQ(item(cell), nullptr) << cell;
    // While the game is not installed, a notice must not appear on this tab, even though one is
    // set.
    state.set_maintenance_notice("Feche o jogo para verificar ou mover os arquivos.");
    harness.settle();
    EXPECT_EQ(item("gameFilesTabPartB"), nullptr);

    state.set_maintenance_notice({});
    state.set_installed(true);
    state.set_install_location("/games/emberfold");
    state.set_size_on_disk("Calculando...");
    state.set_installed_version("v1.0.0");
    state.set_free_space("10.0 GB livres de 20.0 GB");
    harness.settle();
    EXPECT_EQ(item("gameNotInstalledNotice"), nullptr);
    const std::pair<const char*, const char*> rows[] = {{"locationRow", "/games/emberfold"},
                                                        {"sizeRow", "Calculando..."},
                                                        {"versionRow", "v1.0.0"},
                                                        {"freeSpaceRow", "10.0 GB livres de 20.0 GB"}};
    // Minus one means there is no previous row yet, so the spacing check starts with the second
    // row. Each row is 26 high and starts 28 below the one before, which leaves a 2 pixel gap.
    double top = -1;
    for (const auto& [name, value] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(item_in(name, "value")->property("text").toString(), value);
        const QRectF rect = window_rect(item(name));
        EXPECT_EQ(rect.height(), 26);
        if (top >= 0) {
            EXPECT_EQ(rect.top(), top + 28);
        }
        top = rect.top();
    }
    // The rows start below the frame (57), the margin (22), the heading at its measured height and
    // a gap of 12. Measuring the heading keeps the check independent of font metrics.
    EXPECT_EQ(window_rect(item("gameInstallInfoRows")).top(),
              57 + 22 + window_rect(item("filesHeading")).height() + 12);

    raised.clear();
    click_in("gameBrowseFilesRow", "browseButton");
    click_in("gameVerifyFilesRow", "button");
    click_in("gameMoveInstallRow", "button");
    EXPECT_EQ(raised, (QStringList{"browse_local_files", "verify_game_files", "move_install_folder"}));

    state.set_maintenance_notice("Aguarde o download ou a verificação em andamento terminar.");
    harness.settle();
    ASSERT_NE(item("gameFilesTabPartB"), nullptr);
    EXPECT_EQ(item("gameFilesTabPartB")->property("text").toString(),
              "Aguarde o download ou a verificação em andamento terminar.");
    EXPECT_GT(window_rect(item("gameFilesTabPartB")).top(), window_rect(item("gameMoveInstallRow")).bottom());
    // With a notice set, clicks on verify and move must raise nothing at all, so the list has to
    // be empty beforehand.
    raised.clear();
    click_in("gameVerifyFilesRow", "button");
    click_in("gameMoveInstallRow", "button");
    EXPECT_TRUE(raised.isEmpty());
    // The colour is polled for up to two seconds and not read once, so a gradual change to the
    // greyed colour still passes.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return colour_of(item_in("gameVerifyFilesRow", "button")) == QColor("#1b1b1b"); }, 2000));
    EXPECT_EQ(colour_of(item_in("gameVerifyFilesRow", "label"), "color"), QColor("#6f6f6f"));
}

TEST_F(GameSettingsWindowView, TheBetasTabMarksTheChosenRowAndEnablesItsButtonsByTheRules) {
    state.betas().set_rows(
        {beta("", "Versão pública (recomendada)", "default"), beta("v1.1.0 — Novidades", "beta · beta", "beta")});
    show_tab(2);
    ASSERT_NE(item("branch_beta"), nullptr);
    EXPECT_EQ(window_rect(item("branch_beta")).height(), 44);
    // No branch has been set yet, so this relies on the state starting with "default" selected.
    // The button text then says the selected version is the current one.
    EXPECT_EQ(item_in("branch_default", "card")->property("selected").toBool(), true);
    EXPECT_EQ(item("applyButton")->property("text").toString(), "Versão atual");

    struct Case {
        const char* name;
        std::function<void(GameSettingsWindowState&)> set;
        bool verify;
        bool apply;
    };
    // Verify needs a non-empty code and no busy flag; a single space counts as a code. Apply needs
    // a selected branch other than the active one, no busy flag and no notice. The last two rows
    // set both a code and another branch, so what turns a button off is the flag or the notice:
    // busy stops both, a notice stops apply alone.
    const Case cases[] = {
        {"opened", [](GameSettingsWindowState&) {}, false, false},
        {"code typed", [](GameSettingsWindowState& s) { s.set_beta_code(" "); }, true, false},
        {"other branch", [](GameSettingsWindowState& s) { s.set_selected_branch("beta"); }, false, true},
        {"busy",
         [](GameSettingsWindowState& s) {
             s.set_beta_code("X");
             s.set_selected_branch("beta");
             s.set_betas_busy(true);
         },
         false, false},
        {"notice",
         [](GameSettingsWindowState& s) {
             s.set_beta_code("X");
             s.set_selected_branch("beta");
             s.set_maintenance_notice("Feche o jogo para verificar ou mover os arquivos.");
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row shares one state, so all five inputs are reset first. Without this, the space
        // from "code typed" would still enable verify in "other branch", which expects it off.
        state.set_beta_code({});
        state.set_selected_branch("default");
        state.set_active_branch("default");
        state.set_betas_busy(false);
        state.set_maintenance_notice({});
        c.set(state);
        harness.settle();
        EXPECT_EQ(enabled("verifyCodeButton"), c.verify);
        EXPECT_EQ(enabled("applyButton"), c.apply);
        // A button greyed by the notice says why, in the files tab's words, below it.
        QQuickItem* why = find(item("gameBetasTab"), QStringLiteral("gameFilesTabPartB"));
        const bool by_notice = !state.maintenance_notice().isEmpty();
        // Fatal on a mismatch, because the checks below dereference why whenever a notice is set.
        ASSERT_EQ(why != nullptr, by_notice);
        if (by_notice) {
            EXPECT_EQ(why->property("text").toString(), "Feche o jogo para verificar ou mover os arquivos.");
            EXPECT_GT(window_rect(why).top(), window_rect(item("applyButton")).bottom());
            // The notice must also end within the tab, so adding it may not push it past the
            // bottom edge.
            EXPECT_LE(window_rect(why).bottom(), window_rect(item("gameBetasTab")).bottom());
        }
    }

    // The last row leaves a notice, a code and "beta" selected. Going back to "default" makes the
    // card click below a real change, and the empty code makes the typed text exactly "abc".
    state.set_betas_busy(false);
    state.set_maintenance_notice({});
    state.set_beta_code({});
    state.set_selected_branch("default");
    harness.settle();
    click_in("branch_beta", "card");
    EXPECT_EQ(state.selected_branch(), "beta");
    EXPECT_EQ(item_in("branch_beta", "card")->property("selected").toBool(), true);
    EXPECT_EQ(item("applyButton")->property("text").toString(), "Usar esta versão");
    raised.clear();
    click("applyButton");
    harness.type(item_in("codeField", "input"), "abc");
    EXPECT_EQ(state.beta_code(), "abc");
    click("verifyCodeButton");
    EXPECT_EQ(raised, (QStringList{"change_beta_branch beta", "verify_beta_code abc"}));
    // The right edge keeps the 22 pixel margin of the content area: 191 + 569 - 22 = 738.
    EXPECT_EQ(window_rect(item("applyButton")).right(), 191 + 569 - 22);

    state.set_beta_status("Nenhuma beta com este código de acesso.");
    harness.settle();
    EXPECT_EQ(item("message")->property("text").toString(), "Nenhuma beta com este código de acesso.");
}

TEST_F(GameSettingsWindowView, SettingsWidgetsFollowTheirProperties) {
    show_tab(2);
    // The rows are replaced while the tab is already open, so the list has to update in place.
    // Empty details must create no details text, and the title is then centred in the card, give
    // or take a pixel.
    state.betas().set_rows({beta("", "Só título", "solo")});
    harness.settle();
    QQuickItem* card = item_in("branch_solo", "card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(find(card, "detailsText"), nullptr);
    const QRectF title = window_rect(find(card, "title"));
    EXPECT_NEAR(title.center().y(), window_rect(card).center().y(), 1);
    EXPECT_EQ(colour_of(card, "border.color"), QColor("#2b2b2b"));
    harness.hover(centre_of(card));
    EXPECT_EQ(colour_of(card), QColor("#1b1b1b"));
    // The pointer still rests on the card, so the selected look has to win over the hover fill.
    state.set_selected_branch("solo");
    harness.settle();
    EXPECT_EQ(colour_of(card, "border.color"), QColor("#3b82f6"));
    // The tolerance allows for rounding of the alpha: kept in 8 bits, 0.15 becomes 38/255, about
    // 0.149.
    EXPECT_NEAR(colour_of(card).alphaF(), 0.15, 0.01);

    QQuickItem* field = item("codeField");
    EXPECT_NE(find(field, "hintText"), nullptr);
    EXPECT_EQ(colour_of(field, "border.color"), QColor("#383838"));
    // The click gives the field focus, which its border shows, and the key press below is sent
    // without naming an item, so it depends on that focus. One character is enough to remove the
    // hint.
    harness.click_item(find(field, "input"));
    EXPECT_EQ(colour_of(field, "border.color"), QColor("#3b82f6"));
    harness.keys("a");
    EXPECT_EQ(find(field, "hintText"), nullptr);
}
