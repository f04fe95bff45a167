// The profile page off-screen in the main window: which blocks exist for whom, what the header, the
// comments and the side cards show, and which callbacks a user's clicks raise.
#include "binding_loop_watch.hpp"
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "profile/interface/profile_comment_item.hpp"
#include "profile/profile_rows.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "social/interface/friend_item.hpp"
#include "ui/image_cache.hpp"

#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using namespace halvenport::ui;
using halvenport::social::FriendItem;
using namespace halvenport::profile;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// One name fills both the user name and the display name, and its first character, upper-cased,
// becomes the avatar letter: "nico" gives "N". Tests that need the two names to differ must set
// them on the row themselves.
FriendItem friend_row(const QString& id, const QString& name, const QString& status) {
    FriendItem row;
    row.user_id = id;
    row.username = name;
    row.display_name = name;
    row.avatar_letter = name.left(1).toUpper();
    row.status = status;
    return row;
}

// The author's id is built from the name, so author "amiga" gets the id "u-amiga". The click on
// the author line in the comments test expects exactly that id, so a change to the prefix here has
// to be made there too.
ProfileCommentItem comment_row(const QString& id, const QString& author, const QString& content, bool can_delete) {
    ProfileCommentItem row;
    row.id = id;
    row.author_id = QStringLiteral("u-") + author;
    row.author_username = author;
    row.author_display_name = author;
    row.author_avatar_letter = author.left(1).toUpper();
    row.content = content;
    row.created_text = QStringLiteral("há 3 h");
    row.can_delete = can_delete;
    return row;
}

// SetUp() fills the state but loads no window, so a test can still seed more state before it calls
// open(). The helpers below that look up items go through `window` and therefore need open()
// first. User callbacks end up as text in `raised`, in the order they were raised, and
// take_raised() reads and clears them.
class ProfilePage : public ::testing::Test {
protected:
    void SetUp() override {
        auto& profile = state.profile();
        auto& account = state.account();
        auto& friends = state.friends();
        // Each handler appends one line to `raised`, the argument after the callback's name, so an
        // expected value reads "open_profile u-9". The handlers do nothing else: whatever a test
        // sees change on the page after a click was done without an answer from here.
        profile.on_open_profile().set_handler([this](const QString& id) { raised << "open_profile " + id; });
        profile.on_refresh_profile().set_handler([this] { raised << QStringLiteral("refresh_profile"); });
        profile.on_change_avatar().set_handler([this] { raised << QStringLiteral("change_avatar"); });
        // The brackets keep blank text visible in a failed comparison: three spaces are recorded
        // as "submit [   ]".
        profile.on_submit_profile_comment().set_handler(
            [this](const QString& text) { raised << "submit [" + text + "]"; });
        profile.on_delete_profile_comment().set_handler([this](const QString& id) { raised << "delete " + id; });
        account.on_open_account_dialog().set_handler([this] { raised << QStringLiteral("open_account_dialog"); });
        account.on_switch_account().set_handler([this] { raised << QStringLiteral("switch_account"); });
        account.on_sign_out().set_handler([this] { raised << QStringLiteral("sign_out"); });
        // Bracketed for the same reason: a chat opened with an empty id records "open_chat []",
        // which the report test checks.
        friends.on_open_chat().set_handler([this](const QString& id) { raised << "open_chat [" + id + "]"; });
        friends.on_copy_friend_code().set_handler([this] { raised << QStringLiteral("copy_friend_code"); });
        friends.on_open_friends_window().set_handler([this] { raised << QStringLiteral("open_friends_window"); });

        // The account's values come first, then the loaded profile's. The two sets agree here on
        // the name and user name, so a test that must tell the sources apart has to change one of
        // them. Ownership is not set: the tests rely on the profile starting out as the user's
        // own.
        account.set_signed_in(true);
        account.set_display_name(QStringLiteral("Demo"));
        account.set_user_name(QStringLiteral("demo"));
        account.set_avatar_letter(QStringLiteral("D"));
        account.set_friend_code(1001);
        account.write_presence_status(QStringLiteral("online"));
        profile.set_profile_user_id(QStringLiteral("u-1"));
        profile.set_profile_user_name(QStringLiteral("demo"));
        profile.set_profile_display_name(QStringLiteral("Demo"));
        profile.set_profile_bio(QStringLiteral("Jogo toda noite."));
        // Page 3 is the one that shows the profile. It is chosen before the window loads, so
        // open() comes up on it directly, and moving to page 1 removes the profile page.
        state.set_current_page(3);
    }

    // ASSERT_NE needs a function that returns void, which is why the window is handed over through
    // the member and not as a result. The default height of 1400 is well above the 640 that the
    // scroll test uses to force scrolling.
    void open(QSize size = {1280, 1400}) {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, size);
        ASSERT_NE(window, nullptr);
        harness.settle();
    }

    // Another user's profile, as the accounts handler applies it.
    void show_amiga() {
        // Only the fields below change. The bio, country, friends and comments keep what the test
        // or SetUp() gave them, and the account stays signed in as "demo", so own and foreign
        // values exist side by side. The settle at the end lets the page follow before the caller
        // checks it.
        auto& profile = state.profile();
        profile.set_profile_is_own(false);
        profile.set_profile_user_id(QStringLiteral("u-2"));
        profile.set_profile_user_name(QStringLiteral("amiga"));
        profile.set_profile_display_name(QStringLiteral("Amiga"));
        profile.set_profile_avatar_letter(QStringLiteral("A"));
        profile.set_profile_avatar_url(QStringLiteral("http://127.0.0.1/a.png"));
        profile.set_profile_presence(QStringLiteral("away"));
        profile.set_profile_account_id(1002);
        harness.settle();
    }

    // A null result is a normal answer, meaning that the block is not there, and many tests
    // compare it with nullptr. An item fetched earlier may belong to a block that has since been
    // taken down, so look it up again after a change that swaps blocks.
    QQuickItem* item(const char* name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* page() { return item("profilePage"); }
    QString text_of(const char* name) {
        QQuickItem* target = item(name);
        return target != nullptr ? target->property("text").toString() : QStringLiteral("<none>");
    }
    // Reads through the page without a null check, so the profile page must be the current one
    // when this is called.
    QVariant page_value(const char* name) { return page()->property(name); }
    // Whether the slot of a block that comes with a later feature holds its condition.
    bool slot_open(const char* loader) {
        // A slot that is missing counts as closed, just like one that is there but inactive. A
        // check for false therefore also passes when the view around the slot is gone.
        QQuickItem* slot = item(loader);
        return slot != nullptr && slot->property("active").toBool();
    }
    void click(const char* name) {
        QQuickItem* target = item(name);
        // The assertion leaves only this helper, not the test that called it. The streamed name
        // tells which item was missing.
        ASSERT_NE(target, nullptr) << name;
        harness.click_item(target);
    }
    // Hands over the list and leaves an empty one behind, so each check sees just the callbacks
    // raised since the previous call. A check for an empty list thus speaks for the steps in
    // between and not for the whole test.
    QStringList take_raised() { return std::exchange(raised, {}); }
    // Records `expression` (over `page`) the moment the page property `property` changes, so a test
    // sees what was already in place when it changed.
    std::unique_ptr<QObject> watch(const char* property, const char* expression) {
        QString name = QString::fromLatin1(property);
        // QML names a change handler after the property with its first letter in upper case:
        // "edit_dialog_open" needs "onEdit_dialog_openChanged". With a lower-case letter the
        // handler would not match the signal.
        name[0] = name[0].toUpper();
        QQmlComponent component(&harness.engine());
        // Both arguments go into one arg() call, so a percent sign and digit inside the expression
        // could not be taken for a placeholder. The replacement turns "page.report_target_kind"
        // into "w.page.report_target_kind", because the handler reaches the page through the
        // watcher's own property.
        component.setData(QStringLiteral("import QtQuick\nQtObject {\n id: w\n property var page\n"
                                         " property string seen\n property Connections c: Connections {\n"
                                         "  target: w.page\n  function on%1Changed() { w.seen = %2 }\n }\n}\n")
                              .arg(name, QString::fromLatin1(expression).replace("page.", "w.page."))
                              .toUtf8(),
                          QUrl());
        // The page is passed as an initial property, so the connection has its target from the
        // start. The watcher follows the page that exists now; one built later by leaving and
        // returning would not be seen. The caller owns the result and must keep it until the
        // change has happened, or `seen` can no longer be read.
        std::unique_ptr<QObject> watcher(
            component.createWithInitialProperties({{"page", QVariant::fromValue(page())}}));
        // Creation fails with a null result when the generated QML does not compile, for example
        // after a typing error in `expression`. The error string then says where.
        EXPECT_NE(watcher, nullptr) << qPrintable(component.errorString());
        return watcher;
    }

    // Declared before the harness on purpose of lifetime: members are destroyed in reverse order,
    // so the harness, which was given a pointer to this state, goes first. Swapping the two would
    // leave it with a dangling pointer during teardown.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QStringList raised;
};

TEST_F(ProfilePage, ChildrenFollowTheSessionAndTheirOwnPageState) {
    struct Case {
        bool signed_in;
        bool edit_open;
        const char* report_id;
    };
    // The first two rows are signed out, the second with the dialog and the report both set. They
    // show that the two slots depend on the page's own properties and not on the session, while
    // prompt and view depend on the session alone.
    const Case cases[] = {{false, false, ""}, {false, true, "u-2"}, {true, false, ""},
                          {true, true, ""},   {true, false, "c-1"}, {true, true, "u-2"}};
    open();
    // Kept to compare after the loop. A page rebuilt on sign-in or sign-out would lose its
    // properties, such as a comment draft.
    QQuickItem* const first_page = page();
    for (const auto& c : cases) {
        state.account().set_signed_in(c.signed_in);
        // Written straight to the page, in place of the clicks that normally set these. That
        // allows combinations no click could reach, such as an open edit dialog while signed out.
        page()->setProperty("edit_dialog_open", c.edit_open);
        page()->setProperty("report_target_id", QString::fromLatin1(c.report_id));
        harness.settle();
        const std::string label = std::string(c.signed_in ? "signed in" : "signed out") + " edit " +
                                  (c.edit_open ? "open" : "closed") + " report [" + c.report_id + "]";
        EXPECT_EQ(item("ProfileLoginPrompt") != nullptr, !c.signed_in) << label;
        EXPECT_EQ(item("ProfileView") != nullptr, c.signed_in) << label;
        EXPECT_EQ(slot_open("editProfileDialogLoader"), c.edit_open) << label;
        EXPECT_EQ(slot_open("profileReportMenuLoader"), c.report_id[0] != '\0') << label;
    }
    EXPECT_EQ(page(), first_page) << "signing in and out swaps the children, not the page";

    // Only the id opens the menu; the kind alone does not.
    page()->setProperty("report_target_id", QString());
    page()->setProperty("report_target_kind", QStringLiteral("user"));
    harness.settle();
    EXPECT_FALSE(slot_open("profileReportMenuLoader"));
}

TEST_F(ProfilePage, AHalfWrittenCommentSurvivesTheViewButNotLeavingThePage) {
    open();
    harness.type(item("profileCommentField"), QStringLiteral("quase"));
    EXPECT_EQ(page_value("comment_text").toString(), "quase");
    // Signing out removes the view and with it the text field, so the field found after signing in
    // again is a new one. It can show "quase" only by taking it from the page's comment_text.
    state.account().set_signed_in(false);
    harness.settle();
    state.account().set_signed_in(true);
    harness.settle();
    EXPECT_EQ(text_of("profileCommentField"), "quase") << "the draft lives on the page";

    state.set_current_page(1);
    harness.settle();
    // The page itself is gone here, so page_value() must not be called until page 3 is back.
    EXPECT_EQ(page(), nullptr);
    state.set_current_page(3);
    harness.settle();
    EXPECT_EQ(text_of("profileCommentField"), "");
    // Nothing in this test pressed the edit button, so "Brasil" is the value a fresh page starts
    // with and not a draft copied from the profile.
    EXPECT_EQ(page_value("edit_draft_country").toString(), "Brasil");
}

TEST_F(ProfilePage, ShownValuesAreTheUsersOwnLiveOnesOrTheLoadedProfiles) {
    const QImage picture = [] {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        return image;
    }();
    // The picture goes into the shared cache and the account gets the handle, so the own avatar
    // has an image without any download.
    state.account().set_avatar_image(ImageCache::shared()->insert(QStringLiteral("test/own-avatar"), picture));
    // Decoys on the loaded profile: 555 differs from the account's 1001, and a URL is present. If
    // the page read the profile's fields for the user's own form, the checks on the code and the
    // URL would fail.
    state.profile().set_profile_account_id(555);
    state.profile().set_profile_avatar_url(QStringLiteral("http://127.0.0.1/own.png"));
    open();

    EXPECT_EQ(page_value("shown_display_name").toString(), "Demo");
    EXPECT_EQ(page_value("shown_username").toString(), "demo");
    EXPECT_EQ(page_value("shown_status").toString(), "online");
    EXPECT_EQ(page_value("shown_avatar_letter").toString(), "D");
    EXPECT_EQ(page_value("shown_avatar_url").toString(), "") << "never the own URL";
    EXPECT_EQ(page_value("friend_code").toInt(), 1001) << "the user's own code, not the loaded profile's";
    EXPECT_NE(item("ProfileAvatarImage"), nullptr);
    EXPECT_EQ(item("ProfileAvatarLetter"), nullptr);

    // Only the account is renamed; the profile's display name is still "Demo". The header can show
    // the new name only by reading the account.
    state.account().set_display_name(QStringLiteral("Demolidor"));
    harness.settle();
    EXPECT_EQ(text_of("profileDisplayName"), "Demolidor") << "a rename shows at once";

    // The same page properties now have to come from the profile. The account still holds its own
    // picture, so this also checks that the user's own image does not appear on somebody else's
    // profile.
    show_amiga();
    EXPECT_EQ(page_value("shown_display_name").toString(), "Amiga");
    EXPECT_EQ(page_value("shown_username").toString(), "amiga");
    EXPECT_EQ(page_value("shown_status").toString(), "away");
    EXPECT_EQ(page_value("shown_avatar_letter").toString(), "A");
    EXPECT_EQ(page_value("shown_avatar_url").toString(), "http://127.0.0.1/a.png");
    EXPECT_EQ(page_value("friend_code").toInt(), 1002);
    EXPECT_EQ(item("ProfileAvatarImage"), nullptr) << "amiga's picture has not arrived";
    EXPECT_EQ(text_of("profileAvatarLetterText"), "A");
    EXPECT_EQ(text_of("profileBannerMessage"), "Você está visualizando o perfil público de @amiga");

    // The fallback applies to the large name only; the line with the "@" shows the user name in
    // either case.
    state.profile().set_profile_display_name(QString());
    harness.settle();
    EXPECT_EQ(text_of("profileDisplayName"), "amiga") << "no display name shows the user name";
    EXPECT_EQ(text_of("profileUserName"), "@amiga");
}

TEST_F(ProfilePage, OwnAndPublicFormsHaveTheirOwnBlocks) {
    state.profile().set_profile_friends_count(1);
    state.profile().profile_friend_rows().set_rows({friend_row("u-2", "amiga", "online")});
    open();
    const char* own_only[] = {"ProfileFriendsViewAll", "ProfileAccountActions", "ProfileEditButton", "ProfileCopyCode"};
    const char* public_only[] = {"ProfilePublicBanner", "ProfileMutualFriends", "ProfileMessageButton",
                                 "ProfileReportButton"};
    // Only the ownership flag changes, in the same open window, with the user id and the friend
    // row left as they were. The blocks must therefore follow the flag and not, say, a comparison
    // of ids.
    for (bool own : {true, false}) {
        state.profile().set_profile_is_own(own);
        harness.settle();
        for (const char* name : own_only) EXPECT_EQ(item(name) != nullptr, own) << name << " own " << own;
        for (const char* name : public_only) EXPECT_EQ(item(name) != nullptr, !own) << name << " own " << own;
        EXPECT_EQ(slot_open("profileInventoryLoader"), own) << "the inventory's slot";
        EXPECT_NE(item("profileCommentsCard"), nullptr);
        EXPECT_NE(item("profileComposer"), nullptr) << "every viewer may comment";
    }
}

TEST_F(ProfilePage, TheContentKeepsItsMarginsAndStaysCentredInWideWindows) {
    struct Case {
        int width;
        double margin;
        double content;
    };
    // The content stops growing at 1232 and keeps at least 24 on each side. At 1000 that gives
    // 1000 - 2 * 24 = 952. At 1600 the rest is split evenly, (1600 - 1232) / 2 = 184, and at 1920
    // it is (1920 - 1232) / 2 = 344.
    for (const Case& c : {Case{1000, 24, 952}, Case{1600, 184, 1232}, Case{1920, 344, 1232}}) {
        // Each width gets its own state and window, and the fixture's are left unopened. The state
        // is declared before the harness so that it outlives it, as in the fixture.
        MainWindowState sized{halvenport::launcher::make_main_window_pages()};
        sized.account().set_signed_in(true);
        // The public form is needed because the banner, one of the three measured blocks, exists
        // only there.
        sized.profile().set_profile_is_own(false);
        sized.set_current_page(3);
        QmlHarness own_harness;
        QQuickWindow* shown = own_harness.load_window(QStringLiteral("MainWindow.qml"), &sized, {c.width, 1400});
        ASSERT_NE(shown, nullptr);
        own_harness.settle();
        for (const char* name : {"profileHeaderCard", "ProfilePublicBanner", "profileColumns"}) {
            QQuickItem* block = find(shown->contentItem(), QString::fromLatin1(name));
            ASSERT_NE(block, nullptr) << name;
            const QRectF at = window_rect(block);
            EXPECT_DOUBLE_EQ(at.x(), c.margin) << name << " at " << c.width;
            EXPECT_DOUBLE_EQ(at.width(), c.content) << name << " at " << c.width;
        }
        // The columns share the row 7 : 3.
        const QRectF right = window_rect(find(shown->contentItem(), QStringLiteral("profileRightColumn")));
        // The gap of 20 between the columns comes off before the split: at a content width of 952
        // the right column is (952 - 20) * 0.3 = 279.6 wide, at 1232 it is 363.6. Half a pixel of
        // tolerance leaves room for rounding in the layout.
        EXPECT_NEAR(right.width(), (c.content - 20) * 0.3, 0.5) << c.width;
    }
}

TEST_F(ProfilePage, PresenceLooksInTheHeaderAndTheStatusCard) {
    struct Case {
        const char* key;
        const char* header_text;
        const char* ring;
        const char* header_colour;
        const char* status_text;
        const char* status_colour;
    };
    // The last three rows show that the key is matched exactly: "Online" with a capital, an empty
    // key and "invisible" all look offline. The ring and the text have separate colours for
    // "online" and for offline, and the offline grey of the status card is lighter than that of
    // the header, so one colour cannot stand in for another.
    const Case cases[] = {
        {"in_game", "Em jogo", "#22c55e", "#22c55e", "Em jogo agora", "#22c55e"},
        {"online", "Disponível", "#3b82f6", "#60a5fa", "Online no Halvenport", "#60a5fa"},
        {"away", "Ausente", "#f59e0b", "#f59e0b", "Ausente", "#f59e0b"},
        {"offline", "Offline", "#383838", "#6f6f6f", "Offline", "#a3a3a3"},
        {"invisible", "Offline", "#383838", "#6f6f6f", "Offline", "#a3a3a3"},
        {"Online", "Offline", "#383838", "#6f6f6f", "Offline", "#a3a3a3"},
        {"", "Offline", "#383838", "#6f6f6f", "Offline", "#a3a3a3"},
    };
    open();
    for (const auto& c : cases) {
        // Written to the account, since the own profile shows the live presence and not the one
        // stored with the loaded profile.
        state.account().write_presence_status(QString::fromLatin1(c.key));
        harness.settle();
        // The expected texts hold accented letters such as the "í" in "Disponível", so they are
        // read as UTF-8. As Latin-1 each of those letters would turn into two wrong ones.
        EXPECT_EQ(text_of("profilePresenceText"), QString::fromUtf8(c.header_text)) << c.key;
        EXPECT_EQ(colour_of(item("profilePresenceText")), QColor(c.header_colour)) << c.key;
        EXPECT_EQ(colour_of(item("profileAvatarFrame"), "border.color"), QColor(c.ring)) << c.key;
        EXPECT_EQ(colour_of(item("profileAvatarDot")), QColor(c.ring)) << c.key;
        EXPECT_EQ(colour_of(item("profilePresenceDot")), QColor(c.ring)) << c.key;
        EXPECT_EQ(text_of("profileStatusText"), QString::fromUtf8(c.status_text)) << c.key;
        EXPECT_EQ(colour_of(item("profileStatusText")), QColor(c.status_colour)) << c.key;
        EXPECT_EQ(colour_of(item("profileStatusDot")), QColor(c.ring)) << c.key;
    }
}

TEST_F(ProfilePage, TheBioShowsAsTypedAndItsPlaceholderOnlyWhenEmpty) {
    struct Case {
        const char* bio;
        const char* shown;
        bool italic;
        const char* colour;
    };
    // Just the empty string brings up the placeholder. Three spaces are a bio like any other,
    // neither trimmed nor set in italics.
    const Case cases[] = {{"", "Nenhuma informação adicional fornecida no perfil.", true, "#6f6f6f"},
                          {"   ", "   ", false, "#d9d9d9"},
                          {"<b>x</b>", "<b>x</b>", false, "#d9d9d9"}};
    open();
    for (const auto& c : cases) {
        state.profile().set_profile_bio(QString::fromLatin1(c.bio));
        harness.settle();
        QQuickItem* bio = item("profileBio");
        EXPECT_EQ(bio->property("text").toString(), QString::fromUtf8(c.shown)) << c.bio;
        EXPECT_EQ(bio->property("font").value<QFont>().italic(), c.italic) << c.bio;
        EXPECT_EQ(colour_of(bio), QColor(c.colour)) << c.bio;
        EXPECT_EQ(bio->property("textFormat").toInt(), Qt::PlainText) << "markup shows as typed";
    }
}

TEST_F(ProfilePage, TheAvatarChangesThePictureOnlyOnTheOwnProfileAndNotDuringAnUpload) {
    open();
    QQuickItem* area = item("profileAvatarArea");
    EXPECT_EQ(item("ProfileAvatarUpload"), nullptr) << "no veil without the pointer";
    // The veil shows when the pointer is over the avatar or an upload runs, and in both cases only
    // on the own profile. Each step below changes one of these conditions.
    harness.hover(centre_of(area));
    EXPECT_EQ(text_of("profileAvatarUploadLabel"), "ALTERAR\nFOTO");
    EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);
    harness.click_item(area);
    EXPECT_EQ(take_raised(), QStringList{"change_avatar"});

    // The upload runs: the veil stays without the pointer and the avatar ignores clicks.
    state.profile().set_profile_upload_busy(true);
    // Moves the pointer to the window's corner, so that the running upload alone must keep the
    // veil up.
    harness.hover(QPoint(5, 5));
    EXPECT_EQ(text_of("profileAvatarUploadLabel"), "ENVIANDO...");
    harness.click_item(area);
    EXPECT_TRUE(take_raised().isEmpty());

    // Another profile during the upload: no veil, no click; back on the own one the veil returns.
    show_amiga();
    EXPECT_EQ(item("ProfileAvatarUpload"), nullptr);
    EXPECT_EQ(area->cursor().shape(), Qt::ArrowCursor);
    // With the upload over and the pointer back on the avatar, the foreign profile is the one
    // thing left that can hold back the veil and the click.
    state.profile().set_profile_upload_busy(false);
    harness.settle();
    harness.hover(centre_of(area));
    EXPECT_EQ(item("ProfileAvatarUpload"), nullptr);
    harness.click_item(area);
    EXPECT_TRUE(take_raised().isEmpty());
    // The upload flag is set before the profile becomes the own one again, and the pointer has not
    // left the avatar. The label must read as sending, which shows that the upload wins over the
    // hover text.
    state.profile().set_profile_upload_busy(true);
    state.profile().set_profile_is_own(true);
    harness.settle();
    EXPECT_EQ(text_of("profileAvatarUploadLabel"), "ENVIANDO...");
}

TEST_F(ProfilePage, TheCountryBadgeAndTheRegionLineHaveTheFlagOnlyForBrasil) {
    struct Case {
        const char* country;
        bool badge;
        bool badge_flag;
    };
    // The flag needs the exact word: a lower-case "brasil" or a trailing space loses it. The badge
    // needs just a country that is not empty, so a single space still gets one.
    const Case cases[] = {{"Brasil", true, true}, {"brasil", true, false}, {"Brasil ", true, false},
                          {"Japão", true, false}, {" ", true, false},      {"", false, false}};
    open();
    for (const auto& c : cases) {
        const QString country = QString::fromUtf8(c.country);
        state.profile().set_profile_country(country);
        harness.settle();
        EXPECT_EQ(item("ProfileCountry") != nullptr, c.badge) << c.country;
        EXPECT_EQ(item("ProfileCountryFlag") != nullptr, c.badge_flag) << c.country;
        EXPECT_EQ(item("ProfileRegion") != nullptr, c.badge) << c.country;
        // Without a country the labels measured below do not exist, and reading x() or width()
        // from them would dereference null.
        if (!c.badge) continue;
        EXPECT_EQ(text_of("profileCountryLabel"), country);
        EXPECT_EQ(text_of("profileRegionText"), QStringLiteral("Região: ") + country);
        EXPECT_EQ(item("profileRegionFlag") != nullptr, c.badge_flag) << c.country;
        // The flag pushes the region text 18 to the right; without one the text starts at 0 and no
        // gap is kept.
        EXPECT_EQ(item("profileRegionText")->x(), c.badge_flag ? 18 : 0) << c.country;
        // The label's width depends on the font, so it is taken from the item. Around it the badge
        // adds 16, and 16 more when there is a flag.
        EXPECT_EQ(item("ProfileCountry")->width(), (c.badge_flag ? 32 : 16) + item("profileCountryLabel")->width());
    }
}

TEST_F(ProfilePage, TheFriendCodeShowsInFullAndLabelsTheCopyButton) {
    struct Case {
        int code;
        const char* line;
        const char* copy_label;
    };
    // The largest int must show all its digits, with no grouping and no exponent. Zero and
    // negative numbers count as no code: the line disappears, while the copy button stays and
    // falls back to its general label.
    const Case cases[] = {{2147483647, "•  Código: #2147483647", "#2147483647"},
                          {1234, "•  Código: #1234", "#1234"},
                          {0, "<none>", "Copiar Código"},
                          {-5, "<none>", "Copiar Código"}};
    open();
    for (const auto& c : cases) {
        state.account().set_friend_code(c.code);
        harness.settle();
        EXPECT_EQ(text_of("ProfileFriendCode"), QString::fromUtf8(c.line)) << c.code;
        EXPECT_EQ(item("ProfileCopyCode")->property("label").toString(), QString::fromUtf8(c.copy_label)) << c.code;
    }
    // The loop ended on -5, so this click also shows that the button raises its callback when
    // there is no code to display.
    click("ProfileCopyCode");
    EXPECT_EQ(take_raised(), QStringList{"copy_friend_code"});
}

TEST_F(ProfilePage, TheEditButtonFillsTheFourDraftsBeforeItOpensTheDialog) {
    state.profile().set_profile_country(QString());
    open();
    // A leftover draft from an earlier edit. The button has to overwrite it, or the dialog would
    // open with stale text.
    page()->setProperty("edit_draft_bio", QStringLiteral("rascunho antigo"));
    // Joins the four drafts as they stand when the dialog flag changes. A draft filled in after
    // the flag would show its old value here, although a check after the click would find it
    // correct.
    auto seen = watch("edit_dialog_open",
                      "[page.edit_draft_display_name, page.edit_draft_bio, page.edit_draft_country, "
                      "page.edit_draft_avatar_url].join('|')");
    click("ProfileEditButton");
    // Four fields with three separators: the part after the last one is the avatar URL, empty for
    // the own profile.
    EXPECT_EQ(seen->property("seen").toString(), "Demo|Jogo toda noite.|Brasil|")
        << "an empty country drafts as Brasil, the own profile hands no URL, all before the dialog opens";
    EXPECT_TRUE(page_value("edit_dialog_open").toBool());
    EXPECT_TRUE(slot_open("editProfileDialogLoader"));

    state.profile().set_profile_country(QStringLiteral("Portugal"));
    // The flag must go back to false first, since the second click is to open the dialog anew.
    // This time the country is set, so it is copied as it is and the default stays out.
    page()->setProperty("edit_dialog_open", false);
    harness.settle();
    click("ProfileEditButton");
    EXPECT_EQ(page_value("edit_draft_country").toString(), "Portugal");
}

TEST_F(ProfilePage, TheProfileReportSetsTheKindBeforeTheIdAndAnEmptyIdOpensNothing) {
    open();
    show_amiga();
    // The id alone opens the menu, so the kind has to be in place when the id changes. In the
    // other order the menu would open with the kind of the previous report.
    auto seen = watch("report_target_id", "page.report_target_kind + ' ' + page.report_target_id");
    click("profileReportIcon");
    EXPECT_EQ(seen->property("seen").toString(), "user u-2");
    EXPECT_TRUE(slot_open("profileReportMenuLoader"));

    // Clearing the target closes the menu opened above. Only then can the next click, with no user
    // id on the profile, show that the slot stays closed.
    page()->setProperty("report_target_id", QString());
    state.profile().set_profile_user_id(QString());
    harness.settle();
    click("profileReportIcon");
    EXPECT_FALSE(slot_open("profileReportMenuLoader")) << "an empty id opens nothing";
    // The kind is still "user" from the first click on the icon. It is emptied so that a label
    // that reacted would leave a trace, even though an empty id opens no menu.
    page()->setProperty("report_target_kind", QString());
    click("profileReportLabel");
    EXPECT_EQ(page_value("report_target_kind").toString(), "") << "only the icon reacts";

    click("ProfileMessageButton");
    EXPECT_EQ(take_raised(), QStringList{"open_chat []"}) << "an empty id is passed on as it is";
}

TEST_F(ProfilePage, TheComposerPostsWhatWasTypedAndEmptiesAtOnce) {
    open();
    QQuickItem* field = item("profileCommentField");
    QQuickItem* publish = item("profilePublishArea");
    // The button follows the field: with no text it is disabled and grey, and after posting it
    // must return to this state.
    EXPECT_FALSE(publish->property("enabled").toBool());
    EXPECT_EQ(colour_of(item("profilePublishButton")), QColor("#222222"));
    // The click gives the field the focus. keyClick() sends the key to the window, which passes it
    // on to the focused item.
    harness.click_item(field);
    QTest::keyClick(window, Qt::Key_Return);
    harness.settle();
    EXPECT_TRUE(take_raised().isEmpty()) << "Enter on an empty field raises nothing";

    harness.keys(QStringLiteral("   "));
    EXPECT_TRUE(publish->property("enabled").toBool()) << "spaces count as text";
    EXPECT_EQ(colour_of(item("profilePublishButton"), "border.color"), QColor("#3b82f6"));
    harness.click_item(publish);
    EXPECT_EQ(take_raised(), QStringList{"submit [   ]"});
    // The handler above only records the text, so the field is emptied by the page itself without
    // waiting for the comment to be accepted. The draft on the page goes too, or it would come
    // back when the view is rebuilt.
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_EQ(page_value("comment_text").toString(), "");
    EXPECT_FALSE(publish->property("enabled").toBool());

    // The second way to post: Enter in the field must raise the same callback and clear the text
    // just like the button.
    harness.type(field, QStringLiteral("oi"));
    QTest::keyClick(window, Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(take_raised(), QStringList{"submit [oi]"});
    EXPECT_EQ(field->property("text").toString(), "");
}

TEST_F(ProfilePage, CommentRowsAndTheEmptyNoticeFollowTheRowsAndTheCount) {
    open();
    EXPECT_EQ(text_of("profileCommentsTitle"), "COMENTÁRIOS DO PERFIL (0)");
    EXPECT_NE(item("ProfileCommentsEmpty"), nullptr);
    EXPECT_EQ(item("ProfileCommentsEmpty")->height(), 70);

    // Rows and count are set separately. The rows make the list, while the title and the empty
    // notice read the count, so setting one without the other leaves the card half updated.
    state.profile().profile_comment_rows().set_rows(
        {comment_row(QStringLiteral("c-1"), QStringLiteral("amiga"), QStringLiteral("oi"), false)});
    state.profile().set_profile_comment_count(1);
    harness.settle();
    EXPECT_EQ(text_of("profileCommentsTitle"), "COMENTÁRIOS DO PERFIL (1)");
    EXPECT_EQ(item("ProfileCommentsEmpty"), nullptr);
    QQuickItem* row = item("ProfileCommentRow");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(item("ProfileCommentDeleteButton"), nullptr);
    // Without the delete button no gap is kept: the report button follows the author line.
    const QRectF author = window_rect(item("profileCommentAuthorLine"));
    const QRectF report = window_rect(item("profileCommentReport"));
    EXPECT_DOUBLE_EQ(report.x(), author.right());
    EXPECT_EQ(text_of("profileCommentUserName"), "@amiga");
    EXPECT_EQ(text_of("profileCommentAge"), "• há 3 h");
    EXPECT_GE(row->height(), 60);

    click("profileCommentAuthorArea");
    // The id is passed on, not the name: the row's author "amiga" carries the id "u-amiga".
    EXPECT_EQ(take_raised(), QStringList{"open_profile u-amiga"});
    click("profileCommentReport");
    EXPECT_EQ(page_value("report_target_kind").toString(), "profile_comment");
    EXPECT_EQ(page_value("report_target_id").toString(), "c-1");
    // The report menu it opened covers the page: close it.
    page()->setProperty("report_target_id", QString());

    // The viewer's own comment, long enough to wrap: delete at the column's right edge, report midway.
    const QString long_text = QStringLiteral("palavra ").repeated(80);
    state.profile().profile_comment_rows().set_rows(
        {comment_row(QStringLiteral("c-2"), QStringLiteral("demo"), long_text, true)});
    // The count stays at 1 while the row is replaced, since there is still one comment.
    harness.settle();
    QQuickItem* remove = item("ProfileCommentDeleteButton");
    ASSERT_NE(remove, nullptr);
    const QRectF card = window_rect(item("ProfileCommentRow"));
    // The row keeps 12 of padding on the right, and the delete button ends exactly there however
    // long the text is.
    EXPECT_DOUBLE_EQ(window_rect(remove).right(), card.right() - 12);
    EXPECT_GT(item("profileCommentText")->height(), 20) << "the text wraps";
    EXPECT_EQ(item("profileCommentText")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(item("ProfileCommentsEmpty"), nullptr) << "the notice follows the count only";
    harness.click_item(remove);
    EXPECT_EQ(take_raised(), QStringList{"delete c-2"});
}

TEST_F(ProfilePage, RecentGamesShowTheirLinesOrTheNotice) {
    open();
    EXPECT_NE(item("ProfileRecentGamesEmpty"), nullptr);
    // With no play time text there is no total at all, not a total of zero.
    EXPECT_EQ(item("ProfileGamesTotal"), nullptr);
    RecentGameItem game;
    game.game_id = QStringLiteral("emberfold");
    game.title = QStringLiteral("Emberfold");
    game.playtime = QStringLiteral("2 min");
    game.last_played = QString();  // the date did not parse
    // Unlike the comments and friends, this card has no separate count here: adding the row is
    // enough to remove the notice.
    state.profile().profile_recent_games().set_rows({game});
    state.profile().set_profile_playtime_text(QStringLiteral("12,5 h"));
    harness.settle();
    EXPECT_EQ(item("ProfileRecentGamesEmpty"), nullptr);
    EXPECT_EQ(text_of("ProfileGamesTotal"), "12,5 h no total");
    EXPECT_EQ(text_of("profileRecentGameTitle"), "Emberfold");
    // The separator stays even when the date is empty, so the line ends in a bullet with spaces
    // around it.
    EXPECT_EQ(text_of("profileRecentGameMeta"), "2 min registradas  •  ");
    EXPECT_EQ(item("ProfileRecentGameRow")->height(), 34);
}

// A profile opened with its play time known lays the recent games' header out without a loop.
TEST_F(ProfilePage, RecentGamesHeaderOpenedWithATotalHasNoBindingLoop) {
    RecentGameItem game;
    game.game_id = QStringLiteral("emberfold");
    game.title = QStringLiteral("Emberfold");
    game.playtime = QStringLiteral("2 min");
    // Rows and total are both set before open(), so that the header's first layout already
    // includes the total. Setting them afterwards, as the test above does, would exercise an
    // update of an existing layout instead.
    state.profile().profile_recent_games().set_rows({game});
    state.profile().set_profile_playtime_text(QStringLiteral("12,5 h"));
    open();
    EXPECT_EQ(text_of("ProfileGamesTotal"), "12,5 h no total");
    // Read after open(), because loading and settling the window is when a loop would be reported.
    // The joined list in the message names the bindings involved.
    const QStringList loops = take_binding_loops();
    EXPECT_TRUE(loops.isEmpty()) << loops.join(u'\n').toStdString();
}

// A list that could not be loaded says so, with no count, and never calls itself empty.
TEST_F(ProfilePage, AFriendListThatCouldNotLoadSaysSoInsteadOfEmpty) {
    // The count is still 0 here, so the failure flag must win over the empty notice. Once the flag
    // is cleared below, the same 0 brings back both the notice and the number in the title.
    state.profile().set_profile_friends_failed(true);
    open();
    EXPECT_EQ(item("ProfileFriendsEmpty"), nullptr);
    EXPECT_EQ(text_of("ProfileFriendsFailed"), "Não foi possível carregar a lista de amigos.");
    EXPECT_EQ(text_of("profileFriendsTitle"), "AMIGOS");

    state.profile().set_profile_friends_failed(false);
    harness.settle();
    EXPECT_EQ(item("ProfileFriendsFailed"), nullptr);
    EXPECT_EQ(text_of("ProfileFriendsEmpty"), "Nenhum amigo adicionado ainda.");
    EXPECT_EQ(text_of("profileFriendsTitle"), "AMIGOS (0)");
}

TEST_F(ProfilePage, FriendsFollowTheCountForTheNoticeAndTheRowsForTheTiles) {
    open();
    QList<FriendItem> five;
    for (int i = 0; i < 5; ++i)
        five << friend_row(QStringLiteral("u-%1").arg(i), QStringLiteral("f%1").arg(i), "online");
    state.profile().profile_friend_rows().set_rows(five);
    // Twelve against five rows on purpose: a title that counted the rows would show 5, and a list
    // that followed the count would not have 5 tiles.
    state.profile().set_profile_friends_count(12);
    harness.settle();
    EXPECT_EQ(text_of("profileFriendsTitle"), "AMIGOS (12)");
    EXPECT_EQ(item("ProfileFriendsEmpty"), nullptr);
    auto tiles = [&] {
        int n = 0;
        // Counts the direct children of the stack by object name, because item() returns a single
        // match. Each comparison adds 0 or 1, and other children of the stack are passed over.
        for (QQuickItem* child : item("profileFriendsStack")->childItems())
            n += child->objectName() == "ProfileFriendTile";
        return n;
    };
    EXPECT_EQ(tiles(), 5);

    // The opposite mismatch: a count of 0 shows the notice although five rows remain, and the
    // tiles stay next to it.
    state.profile().set_profile_friends_count(0);
    harness.settle();
    EXPECT_EQ(text_of("profileFriendsTitle"), "AMIGOS (0)");
    EXPECT_NE(item("ProfileFriendsEmpty"), nullptr);
    EXPECT_EQ(tiles(), 5);

    struct Case {
        const char* status;
        const char* text;
        const char* colour;
        const char* edge;
    };
    // A tile knows two states besides offline. "away" shows as "Offline" here, although the header
    // of a profile has its own text and colour for it.
    const Case cases[] = {{"in_game", "Em jogo", "#22c55e", "#22c55e"},
                          {"online", "Online", "#60a5fa", "#3b82f6"},
                          {"away", "Offline", "#6f6f6f", "#383838"},
                          {"busy", "Offline", "#6f6f6f", "#383838"}};
    for (const auto& c : cases) {
        // One row replaces the previous list, so the lookups by name below can find no tile but
        // this one.
        state.profile().profile_friend_rows().set_rows(
            {friend_row(QStringLiteral("u-9"), QStringLiteral("nico"), QString::fromLatin1(c.status))});
        harness.settle();
        EXPECT_EQ(text_of("profileFriendPresence"), QString::fromLatin1(c.text)) << c.status;
        EXPECT_EQ(colour_of(item("profileFriendPresence")), QColor(c.colour)) << c.status;
        EXPECT_EQ(colour_of(item("profileFriendAvatar"), "border.color"), QColor(c.edge)) << c.status;
    }
    click("ProfileFriendTile");
    EXPECT_EQ(take_raised(), QStringList{"open_profile u-9"});
    click("profileFriendsViewAllArea");
    EXPECT_EQ(take_raised(), QStringList{"open_friends_window"});
}

TEST_F(ProfilePage, TheMutualFriendsCardListsTheFriendsInCommon) {
    open();
    show_amiga();
    EXPECT_EQ(text_of("profileMutualTitle"), "AMIGOS EM COMUM (0)");
    EXPECT_NE(item("ProfileMutualFriendsEmpty"), nullptr);
    // The friends in common have their own rows and count, apart from those of the friends card.
    // The title and the notice change with both set.
    state.profile().profile_mutual_friend_rows().set_rows({friend_row("u-7", "bia", "in_game")});
    state.profile().set_profile_mutual_friend_count(1);
    harness.settle();
    EXPECT_EQ(text_of("profileMutualTitle"), "AMIGOS EM COMUM (1)");
    EXPECT_EQ(item("ProfileMutualFriendsEmpty"), nullptr);
    // The search starts at the mutual friends card because the friends card uses the same object
    // name for its tiles. A search over the whole window could return a tile from the wrong card.
    QQuickItem* tile = find(item("ProfileMutualFriends"), QStringLiteral("ProfileFriendTile"));
    ASSERT_NE(tile, nullptr);
    harness.click_item(tile);
    EXPECT_EQ(take_raised(), QStringList{"open_profile u-7"});
}

TEST_F(ProfilePage, TheButtonsRaiseTheirCallbacks) {
    open();
    click("profileSwitchAccountArea");
    click("profileSignOutArea");
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the list would split it into two macro arguments. The list also fixes the order of
    // the two callbacks.
    EXPECT_EQ(take_raised(), (QStringList{"switch_account", "sign_out"}));

    show_amiga();
    click("profileBannerButtonArea");
    click("ProfileMessageButton");
    EXPECT_EQ(take_raised(), (QStringList{"refresh_profile", "open_chat [u-2]"}));
    EXPECT_TRUE(state.friends().friends_panel_open()) << "the conversation opens in the friends panel";
    state.friends().set_friends_panel_open(false);

    // Signed out while another user's profile is loaded: the login prompt takes the page over in
    // that case too.
    state.account().set_signed_in(false);
    harness.settle();
    EXPECT_EQ(text_of("profileLoginTitle"), "FAÇA LOGIN PARA VISUALIZAR SEU PERFIL");
    EXPECT_EQ(window_rect(item("profileLoginIcon")).x(), 0) << "the icon keeps to the left edge";
    click("profileLoginButtonArea");
    EXPECT_EQ(take_raised(), QStringList{"open_account_dialog"});
}

}  // namespace

// A profile opened from the one shown (a friend's tile) starts at its top, its header in view; the same
// profile applied again (after a comment, a refresh) stays where the user scrolled to.
TEST(ProfilePageScroll, AnotherProfileStartsAtTheTopAndTheSameOneKeepsItsPlace) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    state.account().set_signed_in(true);
    state.profile().set_profile_user_id(QStringLiteral("u-1"));
    state.profile().set_profile_display_name(QStringLiteral("Demo"));
    state.set_current_page(3);
    QmlHarness harness;
    // A window only 640 high makes the profile taller than its view, which the check on `bottom`
    // confirms before anything depends on it.
    QQuickWindow* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1040, 640});
    ASSERT_NE(window, nullptr);
    harness.settle();
    // The scroll position belongs to the flickable inside the scroll view, reached through its
    // contentItem property. The outer item has no contentY of its own to read.
    auto* view =
        find(window->contentItem(), QStringLiteral("profileScroll"))->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(view, nullptr);
    // The largest contentY at which the view still shows content: 900 of content in a view 600
    // high would give 300. At 100 or less the test stops, since a reset to the top would hardly
    // differ from staying.
    const double bottom = view->property("contentHeight").toDouble() - view->height();
    ASSERT_GT(bottom, 100) << "the profile scrolls at this size";
    const auto content_y = [view] { return view->property("contentY").toDouble(); };

    view->setProperty("contentY", bottom);
    // The user id is still "u-1", so this is new data for the same profile and the position must
    // not move.
    state.profile().set_profile_display_name(QStringLiteral("Demo (editado)"));
    harness.settle();
    EXPECT_EQ(content_y(), bottom) << "the same profile again";

    // The fields change one after the other, as for a newly loaded profile, and the position is
    // read only after settling. The view was left at the bottom, so 0 can only come from a reset.
    state.profile().set_profile_is_own(false);
    state.profile().set_profile_user_id(QStringLiteral("u-2"));
    state.profile().set_profile_display_name(QStringLiteral("Amiga"));
    harness.settle();
    EXPECT_EQ(content_y(), 0) << "another profile";
}
