// Every scroll view of the launcher's windows, in the windows and pages as they show: a control drawn in a
// view's last pixels, along its bottom and along its right edge, takes its click, whether the view has
// something to scroll or not; a bar that is there lies beside the content, in a strip of its own. And the
// QML sources make no scroll view or scroll bar but the kit's, so a new list cannot bring back the strip
// that an idle bar lays over the edge of what it scrolls.

#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_rows.hpp"
#include "account/account_state.hpp"
#include "account/login_window_state.hpp"
#include "build_paths.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/downloads_state.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "overlay/overlay_window_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friends_window_state.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "system/settings_window_state.hpp"
#include "system/system_info_row.hpp"
#include "system/system_info_window_state.hpp"

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Derives each shown field from `id`, so two rows with different ids stay apart in all of them:
// "a" gives friendship id "f-a", display name "A" and avatar letter "A".
halvenport::social::FriendItem edge_friend_row(const QString& id) {
    halvenport::social::FriendItem row;
    row.user_id = id;
    row.friendship_id = QStringLiteral("f-") + id;
    row.friendship_status = QStringLiteral("accepted");
    row.status = QStringLiteral("online");
    row.username = id;
    row.display_name = id.toUpper();
    row.avatar_letter = id.left(1).toUpper();
    return row;
}

// A window as a user opens it, with the state it binds kept alive by `keep`.
using Show = std::function<QQuickWindow*(QmlHarness&, std::shared_ptr<void>& keep)>;

// One row of the table that the first test walks: a label for failure messages, the views expected
// on screen, and the function that opens the window.
struct EdgeScene {
    const char* where;
    // The scroll views it shows, by object name: every one it shows.
    std::vector<const char*> views;
    // Runs once per scene, with a harness made for that scene. It may return null, which the test
    // asserts on before it touches the window.
    Show show;
};

// Only builds the closure; state and window come into being when the test calls it. `fill` runs
// after the sign-in defaults, so a scene can override them, and before the load, so the QML binds
// to a state that is already filled.
Show edge_main_window(std::function<void(MainWindowState&)> fill) {
    return [fill](QmlHarness& harness, std::shared_ptr<void>& keep) {
        auto state = std::make_shared<MainWindowState>(halvenport::launcher::make_main_window_pages());
        state->account().set_signed_in(true);
        state->account().set_display_name(QStringLiteral("Demo"));
        fill(*state);
        // The window gets a plain pointer, and the local `state` ends with this call, so the
        // caller's `keep` must hold the object for as long as the window lives. `shared_ptr<void>`
        // still destroys it as the type it was made with.
        keep = state;
        return harness.load_window(QStringLiteral("MainWindow.qml"), state.get(), {1040, 640});
    };
}

// `State` has to be named at the call, since it cannot be deduced from a lambda passed as
// `std::function`, and it needs a default constructor. `file` is captured as a pointer, so pass a
// string literal or something else that outlives the closure.
template <class State>
Show edge_window(const char* file, QSize size, std::function<void(State&)> fill) {
    return [file, size, fill](QmlHarness& harness, std::shared_ptr<void>& keep) {
        auto state = std::make_shared<State>();
        fill(*state);
        keep = state;
        return harness.load_window(QString::fromLatin1(file), state.get(), size);
    };
}

std::vector<EdgeScene> edge_scenes() {
    using namespace halvenport;
    // The names in `views` stand in the order in which collect_scroll_views meets them, because
    // the two lists are compared as they are. The scenes use page 0 for the store, 1 for the
    // library, 2 for the community, 3 for the profile and 4 for the downloads; within the store,
    // view 1 is the game page and 2 the wishlist.
    return {
        {"store front", {"storeFront"}, edge_main_window([](MainWindowState& s) {
             store::StoreGameItem game;
             game.id = QStringLiteral("emberfold");
             game.title = QStringLiteral("Emberfold");
             s.store().store_games().set_rows({game, game});
             s.set_current_page(0);
         })},
        {"store game page", {"storeGamePage"}, edge_main_window([](MainWindowState& s) {
             store::StoreGameItem game;
             game.id = QStringLiteral("emberfold");
             game.title = QStringLiteral("Emberfold");
             s.set_current_page(0);
             s.store().set_store_game_detail(game);
             s.store().set_store_view(1);
         })},
        {"wishlist", {"wishlistPage"}, edge_main_window([](MainWindowState& s) {
             s.set_current_page(0);
             s.store().set_store_view(2);
         })},
        {"community page", {"communityScroll"}, edge_main_window([](MainWindowState& s) { s.set_current_page(2); })},
        {"game detail", {"scroll"}, edge_main_window([](MainWindowState& s) {
             library::LibraryGameItem row;
             row.id = QStringLiteral("emberfold");
             row.title = QStringLiteral("Emberfold");
             row.available = true;
             row.selected = true;
             // The row, the flag that there are games and the selected id and title are all
             // written here, so the scene does not count on one of them following from another.
             s.library().library_games().set_rows({row});
             s.library().set_library_has_games(true);
             s.library().set_selected_game_id(row.id);
             s.library().set_selected_game_title(row.title);
             s.set_current_page(1);
         })},
        {"downloads page", {"scroll"}, edge_main_window([](MainWindowState& s) { s.set_current_page(4); })},
        {"profile page with its inventory",
         {"profileScroll", "inventoryScroll"},
         edge_main_window([](MainWindowState& s) {
             s.profile().set_profile_user_id(QStringLiteral("u-1"));
             s.profile().set_profile_is_own(true);
             s.profile().profile_friend_rows().set_rows({edge_friend_row(QStringLiteral("a"))});
             s.set_current_page(3);
         })},
        {"friends panel", {"friendListArea"}, edge_main_window([](MainWindowState& s) {
             s.friends().friend_rows().set_rows(
                 {edge_friend_row(QStringLiteral("a")), edge_friend_row(QStringLiteral("b"))});
             s.friends().set_friends_panel_open(true);
             // The library page lies behind the panel with no games set. The scene lists the
             // panel's view alone, so a scroll view that this page came to show without games
             // would fail the comparison of names.
             s.set_current_page(1);
         })},
        {"friends panel conversation", {"chatViewMessageArea"}, edge_main_window([](MainWindowState& s) {
             s.friends().set_chat_peer_id(QStringLiteral("a"));
             s.friends().set_chat_peer_name(QStringLiteral("A"));
             s.friends().set_friends_panel_view(1);
             s.friends().set_friends_panel_open(true);
             s.set_current_page(1);
         })},
        {"account switcher", {"backdropScroller"}, edge_main_window([](MainWindowState& s) {
             s.set_current_page(1);
             s.account().set_account_dialog_mode(0);
             s.account().set_account_dialog_open(true);
         })},
        {"chat window",
         {"message_list"},
         edge_window<social::ChatWindowState>("qrc:/Halvenport/Social/qml/ChatWindow.qml", {440, 540},
                                              [](social::ChatWindowState& s) {
                                                  social::ChatMessageItem message;
                                                  message.content = QStringLiteral("oi");
                                                  s.messages().set_rows({message});
                                              })},
        {"friends window",
         {"friend_list"},
         edge_window<social::FriendsWindowState>(
             "qrc:/Halvenport/Social/qml/FriendsWindow.qml", {340, 600},
             [](social::FriendsWindowState& s) { s.friends().set_rows({edge_friend_row(QStringLiteral("a"))}); })},
        {"overlay profile window",
         {"contentArea"},
         edge_window<overlay::OverlayWindowState>("qrc:/Halvenport/Overlay/qml/OverlayWindow.qml", {460, 580},
                                                  [](overlay::OverlayWindowState&) {})},
        {"account chooser",
         {"accountList"},
         edge_window<account::LoginWindowState>("qrc:/Halvenport/Account/qml/LoginWindow.qml", {480, 570},
                                                [](account::LoginWindowState& s) {
                                                    account::SavedAccountRow row;
                                                    row.user_id = QStringLiteral("u-1");
                                                    row.display_name = QStringLiteral("Demo");
                                                    row.email = QStringLiteral("demo@example.com");
                                                    s.set_has_saved_accounts(true);
                                                    s.saved_accounts().set_rows({row});
                                                })},
        {"settings window",
         {"scrollArea"},
         edge_window<system::SettingsWindowState>("qrc:/Halvenport/System/qml/SettingsWindow.qml", {740, 620},
                                                  [](system::SettingsWindowState&) {})},
        {"system information window",
         {"reportScroll"},
         edge_window<system::SystemInfoWindowState>("qrc:/Halvenport/System/qml/SystemInfoWindow.qml", {700, 600},
                                                    [](system::SystemInfoWindowState& s) {
                                                        system::SystemInfoRow row;
                                                        row.label = QStringLiteral("Sistema");
                                                        row.value = QStringLiteral("Linux");
                                                        s.rows().set_rows({row});
                                                        s.set_loading(false);
                                                    })},
    };
}

// Walks the visual children, parent before child. An item that is not visible ends its branch,
// since nothing below it is shown either. The class is matched by name along the whole inheritance
// chain, so a QML type built on ScrollView counts too. A view without an object name still adds an
// entry and so cannot slip past the comparison.
void collect_scroll_views(QQuickItem* item, QStringList& out) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickScrollView")) out << item->objectName();
    for (QQuickItem* child : item->childItems()) collect_scroll_views(child, out);
}

// The bar of `view` that scrolls in `orientation`: the view places its bars as its own children.
QQuickItem* bar_of(QQuickItem* view, Qt::Orientation orientation) {
    // Hidden bars are found as well, because the caller checks that an idle bar is there but not
    // visible. Null means that the view has no bar for this direction at all.
    for (QQuickItem* child : view->childItems())
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == orientation) return child;
    return nullptr;
}

// A control over all the content `flickable` shows, above everything in it; counts the clicks it takes.
QQuickItem* add_click_probe(QmlHarness& harness, QQuickItem* flickable) {
    // The component may go at the end of this function; the item it created does not depend on it.
    // The high `z` lifts the probe above its siblings in the content only, so a bar or another
    // item outside the content can still cover it, which is what the clicks are there to find out.
    QQmlComponent component(&harness.engine());
    component.setData("import QtQuick\nMouseArea { property int clicks: 0; z: 1000000; onClicked: clicks += 1 }",
                      QUrl());
    auto* probe = qobject_cast<QQuickItem*>(component.create());
    if (probe == nullptr) return nullptr;
    // The QObject parent owns the probe, so it goes with the flickable if a check ends the run
    // early. The visual parent is the item that moves when scrolling, so the probe is placed in
    // content coordinates: with contentY at 40, its y of 40 is the top of what shows.
    probe->setParent(flickable);
    probe->setParentItem(flickable->property("contentItem").value<QQuickItem*>());
    probe->setPosition({flickable->property("contentX").toReal(), flickable->property("contentY").toReal()});
    probe->setSize(flickable->size());
    return probe;
}

// Gives `view` content as large as what it shows, or 300 px more in each way that is to scroll, in place of
// what its own bindings say (an assignment in QML replaces a binding, a write from C++ does not). A bar that
// comes takes its strip from what the view shows, so the sizes are set again until they hold.
void size_scroll_content(QmlHarness& harness, QQuickItem* view, bool down, bool sideways) {
    // Both sizes are assigned each time, with 0 extra where nothing is to scroll, so a call undoes
    // what the previous state left behind.
    const QString script = QStringLiteral("contentWidth = availableWidth + %1; contentHeight = availableHeight + %2")
                               .arg(sideways ? 300 : 0)
                               .arg(down ? 300 : 0);
    // An assignment stores a number that does not follow later changes. Say a view 400 px wide
    // gets a vertical bar of 10 px: the first round sets contentWidth to 400, the bar then leaves
    // 390 available, and the second round sets 390. Without it the spare 10 px would count as
    // something to scroll sideways.
    for (int round = 0; round < 4; ++round) {
        QQmlExpression assignment(qmlContext(view), view, script);
        assignment.evaluate();
        // The error is known only after evaluate(). A failure here leaves this helper alone; the
        // caller goes on to its own checks.
        ASSERT_FALSE(assignment.hasError()) << assignment.error().toString().toStdString();
        harness.settle();
    }
}

// Where `item` is drawn in its window: its rectangle, less what the items around it clip away.
QRectF drawn_rect(const QQuickItem* item) {
    // Ancestors that do not clip are passed over, since their children may be drawn outside them.
    // An item reaching to x = 500 inside a clipping parent that ends at 440 gives a rectangle
    // ending at 440.
    QRectF drawn = window_rect(item);
    for (const QQuickItem* around = item->parentItem(); around != nullptr; around = around->parentItem())
        if (around->clip()) drawn &= window_rect(around);
    return drawn;
}

// Takes one view through four states in turn. Each state sizes the content, compares the places of
// content and bars, then lays a probe over the content and clicks along its bottom and right
// edges. The view keeps its last sizes afterwards.
void expect_edges_take_clicks(QmlHarness& harness, QQuickItem* view, const std::string& where) {
    auto* flickable = view->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr) << where;
    const struct {
        const char* name;
        bool down;
        bool sideways;
    } ways[] = {{"nothing to scroll", false, false},
                {"scrolling down", true, false},
                {"scrolling sideways", false, true},
                {"scrolling both ways", true, true}};
    for (const auto& way : ways) {
        const std::string at = where + ", " + way.name;
        size_scroll_content(harness, view, way.down, way.sideways);
        // `whole` is the view's full rectangle and `shown` the part left after clipping. Bars are
        // measured against the first, content without a bar beside it against the second.
        const QRectF whole = window_rect(view);
        const QRectF shown = drawn_rect(view);
        const QRectF content = drawn_rect(flickable);
        QQuickItem* vertical = bar_of(view, Qt::Vertical);
        QQuickItem* horizontal = bar_of(view, Qt::Horizontal);
        // Both bars must exist even while idle, as the lines below read them without a further
        // check.
        ASSERT_NE(vertical, nullptr) << at;
        ASSERT_NE(horizontal, nullptr) << at;
        // A bar is there exactly while its way scrolls, in a strip of its own at the view's edge.
        EXPECT_EQ(vertical->isVisible(), way.down) << at;
        EXPECT_EQ(horizontal->isVisible(), way.sideways) << at;
        // QRectF's right() is x plus width, so edges that touch are equal: a bar starting at x =
        // 430 asks for content ending at 430. The comparison is exact and lets no gap or overlap
        // through, not even part of a pixel.
        EXPECT_EQ(content.right(), way.down ? window_rect(vertical).left() : shown.right()) << at;
        EXPECT_EQ(content.bottom(), way.sideways ? window_rect(horizontal).top() : shown.bottom()) << at;
        // Where a bar sits matters only while it shows, so the outer edge of a hidden one is not
        // looked at.
        if (way.down) {
            EXPECT_EQ(window_rect(vertical).right(), whole.right()) << at;
        }
        if (way.sideways) {
            EXPECT_EQ(window_rect(horizontal).bottom(), whole.bottom()) << at;
        }

        // Made after the sizing, because the probe copies the flickable's size and position once
        // and does not follow them. The settle after it lets the scene take up the new item before
        // the first click.
        QQuickItem* probe = add_click_probe(harness, flickable);
        ASSERT_NE(probe, nullptr) << at;
        harness.settle();
        // A frameless window's resize border lies over its own last pixels, above all it shows, on purpose.
        const QQuickItem* border = find(view->window()->contentItem(), QStringLiteral("resizeRight"));
        // No border, or a disabled one, takes nothing off. The width of the right border is used
        // for the bottom as well.
        const int frame = border != nullptr && border->isEnabled() ? static_cast<int>(border->width()) : 0;
        // The border counts only where the content reaches it. In a window 640 px high with a
        // border of 6, content ending at 640 is probed from 634 upwards, while content ending at
        // 500 keeps 500.
        const int right = std::min(static_cast<int>(content.right()), view->window()->width() - frame);
        const int bottom = std::min(static_cast<int>(content.bottom()), view->window()->height() - frame);
        const int middle_x = static_cast<int>(content.center().x());
        const int middle_y = static_cast<int>(content.center().y());
        QStringList lost;
        // `right` and `bottom` are the first pixels past the content, so 1 px inside is its last
        // one: 439 for an edge at 440. Each distance is tried at the middle and near the end of
        // the bottom edge, at the middle of the right edge, and in the corner, 16 clicks for each
        // state.
        for (const int inside : {1, 3, 6, 9}) {
            for (const QPoint point : {QPoint(middle_x, bottom - inside), QPoint(right - 20, bottom - inside),
                                       QPoint(right - inside, middle_y), QPoint(right - inside, bottom - inside)}) {
                // The count is compared around each click, so one point's miss cannot be hidden by
                // another, and a click counted twice is reported too. The missed points are
                // gathered to give a single message with all of them.
                const int before = probe->property("clicks").toInt();
                harness.click(point);
                if (probe->property("clicks").toInt() != before + 1)
                    lost << QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
            }
        }
        EXPECT_EQ(lost.join(QLatin1Char(' ')).toStdString(), "")
            << at << ": controls drawn 1 to 9 px inside the edges of the content at (" << right << ", " << bottom
            << ") lost their clicks";
        // Deleted at once, so that the next state is sized and clicked without an old probe of the
        // former size in the content.
        delete probe;
        harness.settle();
    }
}

TEST(ScrollEdges, EveryScrollViewLetsAControlInItsLastPixelsTakeItsClickWithAndWithoutSomethingToScroll) {
    for (const EdgeScene& scene : edge_scenes()) {
        // Declared before the harness and so destroyed after it: the state is still there while
        // the harness is torn down.
        std::shared_ptr<void> keep;
        QmlHarness harness;
        QQuickWindow* shown = scene.show(harness, keep);
        ASSERT_NE(shown, nullptr) << scene.where;
        harness.settle();
        QStringList names;
        // Taken before any view is resized, so the list is that of the window as it opened. A
        // scroll view added to one of these pages has to be named in its scene, at its place in
        // the walk.
        collect_scroll_views(shown->contentItem(), names);
        QStringList expected;
        for (const char* name : scene.views) expected << QString::fromLatin1(name);
        EXPECT_EQ(names, expected) << scene.where << ": the scroll views it shows";
        for (const char* name : scene.views) {
            QQuickItem* view = find(shown->contentItem(), QString::fromLatin1(name));
            // Ends the whole test, later scenes included. A fatal check inside
            // expect_edges_take_clicks ends just that call, and the loop goes on with the next
            // view.
            ASSERT_NE(view, nullptr) << scene.where << ": " << name;
            expect_edges_take_clicks(harness, view, std::string(scene.where) + ": " + name);
        }
    }
}

// Only the kit's scroll view makes scroll bars: a view, a bar or a bar's placing of its own lays the idle
// bar's strip over what a list shows again.
TEST(ScrollEdges, NoQmlFileButTheKitsMakesAScrollViewOrAScrollBar) {
    // Three forms are caught: a ScrollView or ScrollBar being made, a bar attached as in
    // `ScrollBar.vertical:`, and an attached bar's place, size or visibility as in
    // `ScrollBar.vertical.width:`. `HpScrollView {` passes, because there is no word boundary
    // between the p and the S, and so does `ScrollBar.vertical.policy:`, which is not in the list.
    const QRegularExpression own(
        QStringLiteral(R"(\b(ScrollView|ScrollBar)\s*\{|)"
                       R"(\bScrollBar\.(vertical|horizontal)\s*:|)"
                       R"(\bScrollBar\.(vertical|horizontal)\.(visible|parent|x|y|width|height)\s*:)"));
    const QString root = QString::fromLatin1(halvenport::test::build::source_dir);
    int files = 0;
    for (const char* folder : {"/src", "/ui"}) {
        QDirIterator it(root + QString::fromLatin1(folder), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The paths come with forward slashes on every platform. The kit's two files are
            // skipped before the count, so they do not add to `files`.
            if (path.endsWith(QLatin1String("/ui/widgets/HpScrollView.qml")) ||
                path.endsWith(QLatin1String("/ui/widgets/HpScrollBar.qml")))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            // Each line is matched alone, so a type name with its brace on the next line is not
            // seen, while a match inside a comment counts. The report numbers lines from 1.
            for (qsizetype i = 0; i < lines.size(); ++i)
                EXPECT_FALSE(own.match(lines[i]).hasMatch())
                    << path.toStdString() << ":" << i + 1 << ": " << lines[i].trimmed().toStdString()
                    << " (use HpScrollView)";
        }
    }
    // With a wrong root or a moved folder the iterators would find nothing and the loops would
    // pass without checking a line. At least 51 files must have been read for the result to count.
    EXPECT_GT(files, 50);
}

}  // namespace
