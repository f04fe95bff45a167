// The icon the launcher's windows show. The X11 window system is sent each icon a window shows drawn at
// several sizes, and Qt keeps those drawings under the icon's own key for the rest of the run: however
// many windows are made (a new login window for every account switch), they show one icon.
#include "qml_harness.hpp"

#include "account/login_window_state.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friends_window_state.hpp"
#include "system/about_window_state.hpp"
#include "ui/windows.hpp"

#include <QIcon>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using halvenport::ui::testing::QmlHarness;

// The icon of a window made with its state as the launcher makes account windows, then deleted as an
// ended account's are; 0 when the window could not be made or shows none.
template <class State>
qint64 icon_of_a_window_made(QQmlEngine& engine, const char* url) {
    auto made = halvenport::ui::create_state_window<State>(&engine, QString::fromLatin1(url));
    if (!made) {
        ADD_FAILURE() << url << ": " << made.error();
        return 0;
    }
    const std::unique_ptr<State> state(*made);
    const std::unique_ptr<QQuickWindow> window(state->window());
    return window->icon().isNull() ? 0 : window->icon().cacheKey();
}

TEST(WindowIcon, EveryWindowMadeAgainAndAgainShowsTheOneProgramIcon) {
    QmlHarness harness;
    // A window kept open while the others come and go.
    halvenport::system::AboutWindowState about;
    const auto kept = halvenport::ui::create_window(
        harness.engine(), QStringLiteral("qrc:/Halvenport/System/qml/AboutWindow.qml"), &about);
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_FALSE((*kept)->icon().isNull()) << "the window shows no icon";
    std::set<qint64> icons = {(*kept)->icon().cacheKey()};
    for (int made = 0; made < 4; ++made) {
        SCOPED_TRACE("round " + std::to_string(made));
        icons.insert(icon_of_a_window_made<halvenport::account::LoginWindowState>(
            harness.engine(), "qrc:/Halvenport/Account/qml/LoginWindow.qml"));
        icons.insert(icon_of_a_window_made<halvenport::social::FriendsWindowState>(
            harness.engine(), "qrc:/Halvenport/Social/qml/FriendsWindow.qml"));
        icons.insert(icon_of_a_window_made<halvenport::social::ChatWindowState>(
            harness.engine(), "qrc:/Halvenport/Social/qml/ChatWindow.qml"));
    }
    EXPECT_FALSE(icons.contains(0)) << "a window shows no icon";
    EXPECT_EQ(icons.size(), 1u) << "windows made one after another show icons of their own";
}

}  // namespace
