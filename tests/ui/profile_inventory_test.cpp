// The profile page's inventory, founder pack button, edit dialog and report menu off-screen in the
// main window: sizes the code computes, what each state shows and which callbacks a click raises.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "profile/profile_rows.hpp"
#include "profile/profile_state.hpp"
#include "ui/image_cache.hpp"
#include "ui/row_builders.hpp"

#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace halvenport::ui;
using namespace halvenport::profile;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Goes through build_inventory_row, so the label, colour and icon a test sees are the ones derived
// from the record and not values written by the test.
InventoryRow inventory_row(const char* name, const char* rarity) {
    halvenport::api::InventoryItem record;
    record.name = name;
    record.rarity = rarity;
    record.item_type = "skin";
    record.description = std::string("Sobre ") + name;
    return build_inventory_row(record);
}

// Rarity repeats every four rows: row 0 is common, 1 rare, 2 epic, 3 legendary and 4 common again.
// Tests rely on this when they expect a certain icon or label at an index. Zero gives an empty
// list.
QList<InventoryRow> rows_of(int n) {
    const char* rarities[] = {"common", "rare", "epic", "legendary"};
    QList<InventoryRow> rows;
    for (int i = 0; i < n; ++i) rows << inventory_row(("Item " + std::to_string(i)).c_str(), rarities[i % 4]);
    return rows;
}

// Loads the main window on the profile page of a signed-in account and records each raised
// callback as one line. The handlers do nothing else, so any change a test sees after a click was
// made by the page itself. The dialog and report menu suites below inherit this setup.
class ProfileInventory : public ::testing::Test {
protected:
    void SetUp() override {
        auto& profile = state.profile();
        profile.on_load_inventory().set_handler(
            [this](int index) { raised << "load_inventory " + QString::number(index); });
        profile.on_redeem_founder_pack().set_handler([this] { raised << QStringLiteral("redeem_founder_pack"); });
        profile.on_remove_avatar().set_handler([this] { raised << QStringLiteral("remove_avatar"); });
        // The bars and brackets make empty fields and outer spaces visible in the recorded line.
        profile.on_save_profile().set_handler(
            [this](const QString& name, const QString& bio, const QString& country, const QString& avatar_url) {
                raised << "save [" + name + "|" + bio + "|" + country + "|" + avatar_url + "]";
            });
        profile.on_send_report().set_handler([this](const QString& kind, const QString& id, const QString& reason) {
            raised << "send_report " + kind + " " + id + " " + reason;
        });
        state.account().set_signed_in(true);
        state.account().set_display_name(QStringLiteral("Demo"));
        profile.set_profile_user_id(QStringLiteral("u-1"));
        // The page is chosen before the window loads, so it comes up on the profile straight away.
        state.set_current_page(3);
        // The width matters: the test of the dialog card's position calculates with 1280.
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 1400});
        ASSERT_NE(window, nullptr);
        harness.settle();
    }

    // Gives null when no such item exists. Several tests use that to tell removed from hidden.
    QQuickItem* item(const QString& name) { return find(window->contentItem(), name); }
    QQuickItem* item(const char* name) { return item(QString::fromLatin1(name)); }
    QQuickItem* page() { return item("profilePage"); }
    QString text_of(const char* name) {
        QQuickItem* target = item(name);
        return target != nullptr ? target->property("text").toString() : QStringLiteral("<none>");
    }
    QColor colour_of(QQuickItem* target) { return target->property("color").value<QColor>(); }
    void click(QQuickItem* target) {
        // Leaves just this helper on failure, and the test itself continues.
        ASSERT_NE(target, nullptr);
        harness.click_item(target);
        harness.settle();
    }
    void click(const char* name) { click(item(name)); }
    QList<QQuickItem*> cards() {
        QList<QQuickItem*> out;
        QQuickItem* column = item("inventoryCards");
        if (column == nullptr) return out;
        // Filters by name because a column can hold other children than cards, a Repeater for one.
        // The pointers are good until the rows are replaced, so tests fetch them again.
        for (QQuickItem* child : column->childItems())
            if (child->objectName() == "ProfileItemCard") out << child;
        return out;
    }
    // Whether the inventory list shows its vertical scroll bar.
    bool vertical_bar_shown() {
        QQuickItem* scroll = item("inventoryScroll");
        // The bar is recognised by class name, since a type defined in QML has a generated suffix
        // in its name and cannot be cast to here. The first vertical bar decides, and none at all
        // counts as not shown.
        for (QObject* child : scroll->findChildren<QObject*>()) {
            auto* bar = qobject_cast<QQuickItem*>(child);
            if (bar != nullptr && QByteArray(bar->metaObject()->className()).contains("ScrollBar") &&
                bar->property("orientation").toInt() == Qt::Vertical)
                return bar->isVisible();
        }
        return false;
    }
    void show_rows(const QList<InventoryRow>& rows) {
        state.profile().inventory_rows().set_rows(rows);
        // The count is a separate value that does not follow the rows by itself, so both are set
        // together here.
        state.profile().set_inventory_count(static_cast<int>(rows.size()));
        harness.settle();
    }
    // Empties the list as it returns it, so each check sees just what was raised since the
    // previous one.
    QStringList take_raised() { return std::exchange(raised, {}); }

    // Stands before the harness so that it is destroyed later and outlives what the harness
    // loaded.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList raised;
};

TEST_F(ProfileInventory, ListAndPaneShareTheBodyTwoToOneAboveTheListsMinimum) {
    struct Case {
        double section;
        double list;
        double pane;
    };
    // The figures follow from taking 46 off the section and giving the list 50 before the rest is
    // split two to one. For 396 that leaves 350, so the list gets 50 + 200 and the pane 100. For
    // 96 exactly 50 remain, all for the list. For 60 just 14 remain, yet the list keeps its 50 and
    // the pane stays at 0.
    const Case cases[] = {{396, 250, 100}, {96, 50, 0}, {60, 50, 0}};
    QQuickItem* section = item("ProfileInventory");
    ASSERT_NE(section, nullptr);
    for (const Case& c : cases) {
        section->setWidth(c.section);
        // Read right after the width is set, without settling, so the sizes have to follow at
        // once.
        EXPECT_DOUBLE_EQ(item("inventoryListBox")->width(), c.list) << c.section;
        EXPECT_DOUBLE_EQ(item("inventoryDetailPane")->width(), c.pane) << c.section;
        EXPECT_DOUBLE_EQ(item("inventoryListBox")->height(), 180) << c.section;
    }
    // The 226 is made up of the list's fixed 180 and another 46.
    EXPECT_DOUBLE_EQ(section->implicitHeight(), item("inventoryHeader")->height() + 226);
}

TEST_F(ProfileInventory, TheTitleShowsTheCountAndTheScrollBarComesWithTheFourthItem) {
    show_rows({});
    EXPECT_EQ(text_of("inventoryTitle"), QStringLiteral("INVENTÁRIO & ITENS DA CONTA (0)"));
    EXPECT_FALSE(vertical_bar_shown());
    show_rows(rows_of(3));
    EXPECT_EQ(cards().size(), 3);
    EXPECT_FALSE(vertical_bar_shown()) << "three cards fill the 180 exactly";
    show_rows(rows_of(4));
    EXPECT_TRUE(vertical_bar_shown());
    // With cards 56 apart the fourth one starts at 168, which leaves 12 of the visible 180 and
    // forces scrolling.
    EXPECT_DOUBLE_EQ(cards()[1]->y(), 56);

    // Setting just the count shows that the title follows it while the number of cards follows the
    // rows.
    state.profile().set_inventory_count(7);
    harness.settle();
    EXPECT_EQ(text_of("inventoryTitle"), QStringLiteral("INVENTÁRIO & ITENS DA CONTA (7)"));
    EXPECT_EQ(cards().size(), 4);
}

TEST_F(ProfileInventory, CardsShowTheirStateAndIconAndEveryClickRaisesTheirIndex) {
    QList<InventoryRow> rows = rows_of(4);
    // Row 0 gets no icon and row 1 a name without a picture of its own: both must fall back to the
    // package. Rows 2 and 3 keep what the builder chose.
    rows[0].icon = QString();
    rows[1].icon = QStringLiteral("crown");
    show_rows(rows);
    const auto icon_of = [&](int i) {
        // Compares the file name only, so the test does not depend on where the pictures are
        // stored.
        return find(cards()[i], QStringLiteral("itemIcon"))->property("source").toUrl().fileName();
    };
    EXPECT_EQ(icon_of(0), "package.svg");
    EXPECT_EQ(icon_of(1), "package.svg");
    EXPECT_EQ(icon_of(2), "item-flame.svg");
    EXPECT_EQ(icon_of(3), "item-trophy.svg");
    EXPECT_EQ(find(cards()[3], QStringLiteral("itemRarityLine"))->property("text").toString(),
              QStringLiteral("LENDÁRIO • Skin de Equipamento"));

    // The selection is set through the state because the click handler only records and would
    // select nothing.
    state.profile().set_inventory_selected_index(2);
    harness.settle();
    QQuickItem* selected = cards()[2];
    // Backgrounds here and below are polled because they may take time to reach their final
    // colour. The border is a grouped property and is read through its own object.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(selected) == QColor("#222222"); }, 2000));
    EXPECT_EQ(selected->property("border").value<QObject*>()->property("width").toInt(), 2);
    EXPECT_EQ(selected->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#a855f7"));
    EXPECT_EQ(colour_of(cards()[0]), QColor("#151515"));
    harness.hover(centre_of(cards()[0]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(cards()[0]) == QColor("#1b1b1b"); }, 2000));
    // Hovering changes the background but must not thicken the border, which is what marks the
    // selected card.
    EXPECT_EQ(cards()[0]->property("border").value<QObject*>()->property("width").toInt(), 1);

    click(cards()[1]);
    // A second click on the same card raises the callback again: repeats are not filtered out.
    click(cards()[1]);
    EXPECT_EQ(take_raised(), (QStringList{"load_inventory 1", "load_inventory 1"}));
}

TEST_F(ProfileInventory, TheDetailPaneFollowsTheChoiceFlag) {
    show_rows(rows_of(2));
    EXPECT_NE(item("ProfileItemDetailEmpty"), nullptr);
    EXPECT_EQ(text_of("itemDetailEmptyText"), QStringLiteral("Selecione um item"));
    state.profile().set_inventory_item_detail(inventory_row("Capa <b>Rara</b>", "rare"));
    // This flag alone switches the pane. The selected index is never set in this test.
    state.profile().set_inventory_detail_open(true);
    harness.settle();
    EXPECT_EQ(item("ProfileItemDetailEmpty"), nullptr);
    EXPECT_EQ(text_of("itemDetailName"), QStringLiteral("Capa <b>Rara</b>"));
    // The text property returns the raw string in any format, so the check above could not tell
    // literal display from markup. The format does.
    EXPECT_EQ(item("itemDetailName")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(text_of("itemDetailRarity"), QStringLiteral("RARO"));
    EXPECT_EQ(item("itemDetailRarity")->property("color").value<QColor>(), QColor("#60a5fa"));
    EXPECT_EQ(text_of("itemDetailDescription"), QStringLiteral("Sobre Capa <b>Rara</b>"));
    // The detail item stays set, and still the empty pane has to come back.
    state.profile().set_inventory_detail_open(false);
    harness.settle();
    EXPECT_NE(item("ProfileItemDetailEmpty"), nullptr);
}

TEST_F(ProfileInventory, TheFounderButtonIsClaimableUntilTheAccountHoldsThePack) {
    QQuickItem* button = item("ProfileFounderBundle");
    ASSERT_NE(button, nullptr);
    QQuickItem* area = item("founderBundleArea");
    EXPECT_EQ(text_of("founderBundleLabel"), QStringLiteral("RESGATAR PACOTE"));
    EXPECT_EQ(colour_of(button), QColor("#f59e0b"));
    EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(item("founderBundleIcon")->property("source").toUrl().fileName(), "gift-box.svg");
    // The button is sized from its label plus a fixed 39, so it changes width with the text. The
    // check after it holds the right edge at the header's end, and is repeated below for the other
    // label.
    EXPECT_DOUBLE_EQ(button->width(), item("founderBundleLabel")->implicitWidth() + 39);
    EXPECT_DOUBLE_EQ(button->x() + button->width(), item("inventoryHeader")->width());
    click(button);
    // Claiming raises the callback but does not change the button: until the state reports the
    // pack as held, each further click raises again.
    click(button);
    EXPECT_EQ(take_raised(), (QStringList{"redeem_founder_pack", "redeem_founder_pack"}));

    state.profile().set_founder_reward_claimed(true);
    harness.settle();
    EXPECT_EQ(text_of("founderBundleLabel"), QStringLiteral("PACOTE RESGATADO"));
    EXPECT_EQ(item("founderBundleLabel")->property("color").value<QColor>(), QColor("#22c55e"));
    EXPECT_EQ(item("founderBundleIcon")->property("source").toUrl().fileName(), "check-mark.svg");
    // The area is disabled, not just restyled, which is why the last click of this test raises
    // nothing.
    EXPECT_FALSE(area->property("enabled").toBool());
    EXPECT_EQ(area->cursor().shape(), Qt::ArrowCursor);
    // The value is read as alpha, red, green, blue: 0x21 is 33 of 255, about 13 percent of the
    // label's green.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_of(button) == QColor::fromRgba(0x2122c55e); }, 2000));
    EXPECT_DOUBLE_EQ(button->x() + button->width(), item("inventoryHeader")->width());
    click(button);
    EXPECT_TRUE(take_raised().isEmpty());
}

class EditProfileDialog : public ProfileInventory {
protected:
    // As the edit button does: the drafts and the profile they were taken from.
    void open_dialog(const QString& name, const QString& bio, const QString& country, const QString& avatar_url) {
        // The names must match the page's properties exactly. setProperty with an unknown name
        // adds a dynamic property instead of failing, and the page would never notice.
        page()->setProperty("edit_draft_user_id", state.profile().profile_user_id());
        page()->setProperty("edit_draft_display_name", name);
        page()->setProperty("edit_draft_bio", bio);
        page()->setProperty("edit_draft_country", country);
        page()->setProperty("edit_draft_avatar_url", avatar_url);
        // Comes last, so the dialog is created with its drafts already in place.
        page()->setProperty("edit_dialog_open", true);
        harness.settle();
        ASSERT_NE(item("EditProfileDialog"), nullptr);
    }
    bool dialog_open() { return page()->property("edit_dialog_open").toBool(); }
    QList<QQuickItem*> chips() {
        QList<QQuickItem*> out;
        // Chips are numbered 0 to 5. A missing one would put null in the list, which the tests use
        // without checking.
        for (int i = 0; i < 6; ++i) out << item(QStringLiteral("countryChip_%1").arg(i));
        return out;
    }
};

TEST_F(EditProfileDialog, SaveHandsOnTheFourDraftsVerbatimThenCloses) {
    open_dialog(QString(), QStringLiteral("  espaços  "), QStringLiteral("Japão"), QStringLiteral("https://a/x.png"));
    // The draft address is filled here and the removal still stays off, because it depends on the
    // account's picture and not on the draft.
    EXPECT_EQ(item("removePhotoLoader")->property("active").toBool(), false) << "no picture, no removal";
    click("editDialogSave");
    // The empty name and the outer spaces arrive unchanged: the dialog neither trims nor
    // validates.
    EXPECT_EQ(take_raised(), QStringList{"save [|  espaços  |Japão|https://a/x.png]"});
    EXPECT_FALSE(dialog_open());
}

// Drafts taken from one profile are never saved into another shown under the open dialog (another
// account's own profile, or someone else's): Save only closes.
TEST_F(EditProfileDialog, SaveRaisesNothingOnceAnotherProfileIsShown) {
    struct Case {
        const char* name;
        bool own;
    };
    // The two cases differ in the own flag only, so a check of that flag alone would miss the
    // first one. The id the drafts were taken from has to be compared.
    for (const Case c : {Case{"another account's own profile", true}, Case{"someone else's profile", false}}) {
        SCOPED_TRACE(c.name);
        // Goes back to the first profile, since the previous round left u-2 in place.
        state.profile().set_profile_user_id(QStringLiteral("u-1"));
        state.profile().set_profile_is_own(true);
        harness.settle();
        open_dialog(QStringLiteral("Nome de Demo"), QStringLiteral("bio"), QStringLiteral("Brasil"), QString());
        // The switch happens under the open dialog, whose drafts still belong to u-1.
        state.profile().set_profile_user_id(QStringLiteral("u-2"));
        state.profile().set_profile_is_own(c.own);
        harness.settle();
        click("editDialogSave");
        EXPECT_TRUE(take_raised().isEmpty());
        EXPECT_FALSE(dialog_open());
    }
}

TEST_F(EditProfileDialog, CancelAndTheCloseIconKeepTheDraftsAndTheBackdropClosesNothing) {
    open_dialog(QStringLiteral("Demo"), QString(), QStringLiteral("Brasil"), QString());
    harness.type(item("editDisplayNameField"), QStringLiteral(" X"));
    // Typing reaches the draft immediately, before any save.
    EXPECT_EQ(page()->property("edit_draft_display_name").toString(), QStringLiteral("Demo X"));
    // The card begins at x 390 in this window, so x 5 lies well outside it on the dimmed area.
    harness.click(QPoint(5, 600));
    harness.settle();
    EXPECT_TRUE(dialog_open()) << "the dimmed area takes the click";
    click("editDialogCancel");
    EXPECT_FALSE(dialog_open());
    EXPECT_EQ(page()->property("edit_draft_display_name").toString(), QStringLiteral("Demo X"));
    EXPECT_TRUE(take_raised().isEmpty());

    // Reopens through the flag alone, with the drafts left as they were.
    page()->setProperty("edit_dialog_open", true);
    harness.settle();
    click("editDialogClose");
    EXPECT_FALSE(dialog_open());
    EXPECT_TRUE(take_raised().isEmpty());
}

TEST_F(EditProfileDialog, RemovePhotoShowsOnlyWithAPictureAndCloses) {
    QImage picture(40, 40, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before use. The dialog only needs some
    // picture to be present.
    picture.fill(Qt::darkCyan);
    state.account().set_avatar_image(ImageCache::shared()->insert(QStringLiteral("test/edit-avatar"), picture));
    open_dialog(QStringLiteral("Demo"), QString(), QStringLiteral("Brasil"), QString());
    ASSERT_NE(item("RemovePhotoButton"), nullptr);
    EXPECT_DOUBLE_EQ(item("RemovePhotoButton")->width(), 130);
    click("RemovePhotoButton");
    EXPECT_EQ(take_raised(), QStringList{"remove_avatar"});
    // The handler leaves the picture in place, so it is the button itself that closes the dialog.
    EXPECT_FALSE(dialog_open());
}

TEST_F(EditProfileDialog, CountryChipsSelectByExactTextAndShareTheRow) {
    struct Case {
        const char* country;
        int selected;
    };
    // Matching is exact: a lower case letter, a trailing space or a missing last letter selects
    // nothing. With -1 no index is equal, so all six chips must be unselected.
    const Case cases[] = {{"Brasil", 0}, {"Portugal", 2}, {"portugal", -1}, {"Portugal ", -1}, {"", -1}, {"Japã", -1}};
    open_dialog(QStringLiteral("Demo"), QString(), QStringLiteral("Brasil"), QString());
    for (const Case& c : cases) {
        page()->setProperty("edit_draft_country", QString::fromUtf8(c.country));
        harness.settle();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(chips()[i]->property("selected").toBool(), i == c.selected) << c.country << " chip " << i;
    }
    click(chips()[4]);
    EXPECT_EQ(page()->property("edit_draft_country").toString(), QStringLiteral("Japão"));
    // The chip writes the draft, and the text field shows the same draft.
    EXPECT_EQ(text_of("editCountryField"), QStringLiteral("Japão"));
    EXPECT_TRUE(chips()[4]->property("selected").toBool());

    // The sum starts with the 30 of the row that the chips do not cover, so the six chips share
    // 452 - 30 = 422.
    double total = 30;
    // Each chip is its natural width plus the same share of the spare room. The first chip gives
    // the reference, and the share must be positive, or the chips would be squeezed.
    const double share = chips()[0]->width() - chips()[0]->implicitWidth();
    for (QQuickItem* chip : chips()) {
        total += chip->width();
        EXPECT_NEAR(chip->width() - chip->implicitWidth(), share, 0.01);
    }
    EXPECT_NEAR(total, 452, 0.01);
    EXPECT_GT(share, 0);
}

TEST_F(EditProfileDialog, TheCardIsCentredInWidePagesAndHugsTheEdgeInNarrowOnes) {
    open_dialog(QStringLiteral("Demo"), QString(), QStringLiteral("Brasil"), QString());
    QQuickItem* card = item("editDialogCard");
    // 24 + (1280 - 548) / 2 is 24 + 366 = 390. With a width of 500 the card ends at 890, which
    // leaves 390 on the right as well.
    EXPECT_DOUBLE_EQ(card->x(), 24 + (1280 - 548) / 2.0);
    EXPECT_DOUBLE_EQ(card->width(), 500);
}

// Adds nothing to the fixture and just gives the report menu a suite name of its own.
class ProfileReportMenu : public ProfileInventory {};

TEST_F(ProfileReportMenu, TheTitleFollowsTheKindAndAReasonReportsThenCloses) {
    struct Case {
        const char* kind;
        const char* title;
    };
    // Only "user" has the profile title. Any other kind tried here, the empty one included, gets
    // the comment title.
    const Case cases[] = {
        {"user", "Denunciar perfil"}, {"profile_comment", "Denunciar comentário"}, {"", "Denunciar comentário"}};
    for (const Case& c : cases) {
        page()->setProperty("report_target_kind", QString::fromLatin1(c.kind));
        // A non-empty id is what opens the menu, so the kind is set first. Clearing the id at the
        // end of the round closes it again.
        page()->setProperty("report_target_id", QStringLiteral("c-9"));
        harness.settle();
        EXPECT_EQ(text_of("report_title"), QString::fromUtf8(c.title)) << c.kind;
        page()->setProperty("report_target_id", QString());
        harness.settle();
    }

    page()->setProperty("report_target_kind", QStringLiteral("profile_comment"));
    page()->setProperty("report_target_id", QStringLiteral("c-9"));
    harness.settle();
    click("reason_scam");
    EXPECT_EQ(take_raised(), QStringList{"send_report profile_comment c-9 scam"});
    // Choosing a reason clears the id, and that removes the menu from the tree.
    EXPECT_EQ(page()->property("report_target_id").toString(), QString());
    EXPECT_EQ(item("ProfileReportMenu"), nullptr);

    for (const char* way : {"report_cancel_area", "report_backdrop_area"}) {
        // The kind is left over from the step above. Setting an id is enough to open the menu
        // again for each way of leaving it.
        page()->setProperty("report_target_id", QStringLiteral("u-2"));
        harness.settle();
        ASSERT_NE(item("ProfileReportMenu"), nullptr) << way;
        // The backdrop is clicked at the left edge of the window, away from the menu that lies
        // over it.
        if (QString(way) == "report_backdrop_area")
            harness.click(QPoint(5, 600));
        else
            click(way);
        harness.settle();
        EXPECT_EQ(item("ProfileReportMenu"), nullptr) << way;
        // Both ways out must close the menu without sending a report.
        EXPECT_TRUE(take_raised().isEmpty()) << way;
    }
}

}  // namespace
