// The text fields of the separate windows by keyboard alone: Tab reaches each of them in reading
// order and goes round, Backtab goes back, and the field that has the focus is in view.

#include "qml_harness.hpp"

#include "account/login_window_state.hpp"
#include "library/game_settings_window_state.hpp"
#include "library/interface/library_folder_item.hpp"
#include "overlay/overlay_window_state.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friends_window_state.hpp"
#include "system/settings_window_state.hpp"
#include "system/setup_wizard_window_state.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using halvenport::ui::testing::find;
using halvenport::ui::testing::QmlHarness;
using halvenport::ui::testing::window_rect;

struct WindowFields {
    const char* name;
    const char* file;
    QSize size;
    std::function<std::unique_ptr<QObject>()> make;
    std::vector<const char*> fields;
};

template <class State>
std::function<std::unique_ptr<QObject>()> state_with(std::function<void(State&)> fill = nullptr) {
    return [fill] {
        auto state = std::make_unique<State>();
        if (fill) fill(*state);
        return state;
    };
}

// Enough folders to push the launch-options field below the fold of the settings column.
void three_folders(halvenport::system::SettingsWindowState& state) {
    halvenport::library::LibraryFolderItem folder;
    folder.label = QStringLiteral("Pasta");
    folder.path = QStringLiteral("/jogos");
    state.library_folders().set_rows({folder, folder, folder});
}

const WindowFields window_fields[] = {
    {"sign-in",
     "qrc:/Halvenport/Account/qml/LoginWindow.qml",
     {480, 570},
     state_with<halvenport::account::LoginWindowState>(),
     {"loginField", "passwordField"}},
    {"registration",
     "qrc:/Halvenport/Account/qml/LoginWindow.qml",
     {480, 570},
     state_with<halvenport::account::LoginWindowState>([](auto& s) { s.set_active_tab(1); }),
     {"usernameField", "emailField", "passwordField", "inviteField"}},
    {"settings",
     "qrc:/Halvenport/System/qml/SettingsWindow.qml",
     {740, 620},
     state_with<halvenport::system::SettingsWindowState>(three_folders),
     {"serverField", "installDirField", "extraArgsField"}},
    {"setup wizard options",
     "qrc:/Halvenport/System/qml/SetupWizardWindow.qml",
     {760, 540},
     state_with<halvenport::system::SetupWizardWindowState>([](auto& s) { s.set_current_step(2); }),
     {"folderField"}},
    {"game properties general",
     "qrc:/Halvenport/Library/qml/GameSettingsWindow.qml",
     {760, 540},
     state_with<halvenport::library::GameSettingsWindowState>(),
     {"launchOptionsField"}},
    {"game properties betas",
     "qrc:/Halvenport/Library/qml/GameSettingsWindow.qml",
     {760, 540},
     state_with<halvenport::library::GameSettingsWindowState>([](auto& s) { s.set_selected_tab(2); }),
     {"codeField"}},
    {"chat",
     "qrc:/Halvenport/Social/qml/ChatWindow.qml",
     {440, 540},
     state_with<halvenport::social::ChatWindowState>(),
     {"message_field"}},
    {"friends",
     "qrc:/Halvenport/Social/qml/FriendsWindow.qml",
     {340, 600},
     state_with<halvenport::social::FriendsWindowState>(),
     {"search_field", "add_friend_field"}},
    {"overlay profile",
     "qrc:/Halvenport/Overlay/qml/OverlayWindow.qml",
     {460, 580},
     state_with<halvenport::overlay::OverlayWindowState>(),
     {"commentField"}},
};

// Whether `item` lies inside the window and inside every clipping item above it.
bool in_view(const QQuickItem* item) {
    const QRectF rect = window_rect(item);
    if (!QRectF(QPointF(0, 0), item->window()->size()).contains(rect)) return false;
    for (const QQuickItem* above = item->parentItem(); above != nullptr; above = above->parentItem()) {
        if (above->clip() && !window_rect(above).contains(rect)) return false;
    }
    return true;
}

TEST(WindowKeyboard, TabReachesEveryTextFieldInOrderGoesRoundAndShowsTheFocusedOne) {
    for (const WindowFields& c : window_fields) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QObject> state = c.make();
        QmlHarness harness;
        QQuickWindow* window = harness.load_window(QString::fromLatin1(c.file), state.get(), c.size);
        ASSERT_NE(window, nullptr);
        const auto focused_field = [&]() -> const char* {
            const QQuickItem* focus = window->activeFocusItem();
            for (const char* name : c.fields) {
                const QQuickItem* field = find(window->contentItem(), QString::fromLatin1(name));
                if (field != nullptr && focus != nullptr && (field == focus || field->isAncestorOf(focus))) {
                    return name;
                }
            }
            return "(no field)";
        };
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(window, key);
            harness.settle();
        };
        // Twice round, so the wrap from the last field to the first is part of the walk.
        for (std::size_t step = 0; step < 2 * c.fields.size(); ++step) {
            press(Qt::Key_Tab);
            const char* expected = c.fields[step % c.fields.size()];
            EXPECT_STREQ(focused_field(), expected) << "Tab " << step + 1;
            EXPECT_TRUE(window->activeFocusItem() != nullptr && in_view(window->activeFocusItem()))
                << expected << " has the focus out of view";
        }
        press(Qt::Key_Backtab);
        EXPECT_STREQ(focused_field(), c.fields[(2 * c.fields.size() - 2) % c.fields.size()]) << "Backtab";
        EXPECT_TRUE(window->activeFocusItem() != nullptr && in_view(window->activeFocusItem()));
    }
}

}  // namespace
