// Where the launcher's windows open, on an off-screen desktop larger than every window: a window shown
// for the first time is centred on its screen (or on the window it belongs to), and one shown again
// comes back where it was.
#include "qml_harness.hpp"

#include "account/login_window_state.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "library/game_settings_window_state.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friends_window_state.hpp"
#include "system/about_window_state.hpp"
#include "system/settings_window_state.hpp"
#include "system/setup_wizard_window_state.hpp"
#include "system/system_info_window_state.hpp"
#include "system/updater_window_state.hpp"
#include "ui/window_raise.hpp"
#include "ui/windows.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using halvenport::ui::testing::QmlHarness;

QRect desktop() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QPoint centred_in(const QRect& area, const QSize& size) {
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

// The screen the tests run on is the one the test's environment configures, larger than every window.
class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(desktop().width(), 1600) << "run with the off-screen platform's desktop-screen configuration";
        ASSERT_GE(desktop().height(), 900);
    }

    // A window of `url` bound to `state`, as the launcher makes it: hidden until something shows it.
    std::unique_ptr<QQuickWindow> make(const QString& url, QObject* state, const QVariantMap& properties = {}) {
        auto window = halvenport::ui::create_window(harness.engine(), url, state, properties);
        if (!window) {
            ADD_FAILURE() << url.toStdString() << ": " << window.error();
            return nullptr;
        }
        return std::move(*window);
    }

    static void show(QQuickWindow& window) {
        halvenport::ui::bring_to_front(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QmlHarness harness;
};

TEST_F(WindowPlacement, EveryWindowOpensCentredOnTheScreen) {
    struct Case {
        const char* url;
        std::function<std::unique_ptr<QObject>()> state;
    };
    const Case cases[] = {
        {"qrc:/Halvenport/System/qml/SettingsWindow.qml",
         [] { return std::make_unique<halvenport::system::SettingsWindowState>(); }},
        {"qrc:/Halvenport/Social/qml/FriendsWindow.qml",
         [] { return std::make_unique<halvenport::social::FriendsWindowState>(); }},
        {"qrc:/Halvenport/Account/qml/LoginWindow.qml",
         [] { return std::make_unique<halvenport::account::LoginWindowState>(); }},
        {"qrc:/Halvenport/Social/qml/ChatWindow.qml",
         [] { return std::make_unique<halvenport::social::ChatWindowState>(); }},
        {"qrc:/Halvenport/Library/qml/GameSettingsWindow.qml",
         [] { return std::make_unique<halvenport::library::GameSettingsWindowState>(); }},
        {"qrc:/Halvenport/System/qml/SetupWizardWindow.qml",
         [] { return std::make_unique<halvenport::system::SetupWizardWindowState>(); }},
        {"qrc:/Halvenport/System/qml/AboutWindow.qml",
         [] { return std::make_unique<halvenport::system::AboutWindowState>(); }},
        {"qrc:/Halvenport/System/qml/SystemInfoWindow.qml",
         [] { return std::make_unique<halvenport::system::SystemInfoWindowState>(); }},
        {"qrc:/Halvenport/System/qml/UpdaterWindow.qml",
         [] { return std::make_unique<halvenport::system::UpdaterWindowState>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::unique_ptr<QObject> state = c.state();
        const auto window = make(QString::fromLatin1(c.url), state.get());
        ASSERT_NE(window, nullptr);
        show(*window);
        EXPECT_EQ(window->position(), centred_in(desktop(), window->size()));
    }
}

// The main window opens centred; moved by the user, then hidden for the setup wizard's or another
// account's sign-in and shown again, it comes back where the user left it.
TEST_F(WindowPlacement, TheMainWindowOpensCentredAndComesBackWhereItWasLeft) {
    halvenport::launcher::MainWindowState state{halvenport::launcher::make_main_window_pages()};
    const auto window =
        make(halvenport::launcher::window_url(QStringLiteral("MainWindow.qml")), &state, state.page_properties());
    ASSERT_NE(window, nullptr);
    show(*window);
    EXPECT_EQ(window->position(), centred_in(desktop(), window->size()));

    const QPoint left_at(140, 96);
    window->setPosition(left_at);
    for (const char* hidden_for : {"the setup wizard", "an account switch"}) {
        SCOPED_TRACE(hidden_for);
        window->hide();
        // The login window takes the screen meanwhile.
        halvenport::account::LoginWindowState login_state;
        const auto login = make(QStringLiteral("qrc:/Halvenport/Account/qml/LoginWindow.qml"), &login_state);
        ASSERT_NE(login, nullptr);
        show(*login);
        login->hide();
        show(*window);
        EXPECT_EQ(window->position(), left_at);
    }
}

// A window that belongs to another opens centred on it, wherever that one is.
TEST_F(WindowPlacement, AWindowThatBelongsToAnotherOpensCentredOnIt) {
    halvenport::system::AboutWindowState parent_state;
    const auto parent = make(QStringLiteral("qrc:/Halvenport/System/qml/AboutWindow.qml"), &parent_state);
    ASSERT_NE(parent, nullptr);
    parent->resize(900, 700);
    show(*parent);
    parent->setPosition(60, 40);

    halvenport::system::UpdaterWindowState state;
    const auto window = make(QStringLiteral("qrc:/Halvenport/System/qml/UpdaterWindow.qml"), &state);
    ASSERT_NE(window, nullptr);
    window->setTransientParent(parent.get());
    show(*window);
    EXPECT_EQ(window->position(), centred_in(parent->frameGeometry(), window->size()));
}

}  // namespace
