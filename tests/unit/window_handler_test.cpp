/*
 * Fires the main window state's signals and checks what the registered handlers do in answer. The
 * fixture supplies the window frame's links as closures that append their actions to one shared
 * list, so a test compares both what ran and in what order. Time is under the tests' control:
 * title bar presses read a clock they set, and the toast countdown is stepped by invoking its
 * timer's timeout directly. The links must be registered before the first signal, and the handlers
 * act only on the thread those links name.
 */
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_handles.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "ui/toasts.hpp"
#include "ui/web_links.hpp"
#include "ui/window_raise.hpp"

#include "launcher/frame/main_window_state.hpp"

#include "core/state/config_file.hpp"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using halvenport::launcher::MainWindowState;
namespace launcher = halvenport::launcher;

// Timers need an application object; the handler's tests share one.
void ensure_core_application() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // being static they do.
    static int argc = 1;
    static char name[] = "hp_app_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is kept. This one is never
    // deleted, as later tests go on using it.
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

class WindowHandler : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_core_application();
        launcher::WindowFrameLinks deps;
        deps.ui_thread = QThread::currentThread();
        deps.now = [this] { return clock; };
        deps.on_main_window_closed = [this] { calls.push_back("background"); };
        deps.request_shutdown = [this](std::string_view reason) { calls.push_back("quit: " + std::string(reason)); };
        deps.hide_window = [this] { calls.push_back("hide"); };
        deps.minimize = [this] { calls.push_back("minimize"); };
        deps.is_maximized = [this] { return maximized; };
        deps.set_maximized = [this](bool value) {
            maximized = value;
            calls.push_back(value ? "maximize" : "restore");
        };
        deps.reload_store_page = [this] { calls.push_back("reload store"); };
        deps.rebuild_library_list = [this] { calls.push_back("rebuild library"); };
        deps.reload_profile_page = [this] { calls.push_back("reload profile"); };
        deps.clear_pending_game_invite = [this] { calls.push_back("drop invite"); };
        deps.open_url = [this](const std::string& url) { calls.push_back("open " + url); };
        launcher::register_window_callbacks(state, std::move(deps));
    }

    // Takes a time and not a gap, so a test can also set the clock back.
    void press_title_bar_at(std::chrono::milliseconds at) {
        clock = std::chrono::steady_clock::time_point(at);
        state.title_bar_pressed();
    }
    void tick() {
        // Direct invocation runs the handler before the call returns, without an event loop and
        // even while the timer is stopped. The timer is found as the state's first QTimer child.
        auto* timer = state.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }

    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    std::chrono::steady_clock::time_point clock{};
    bool maximized = false;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(WindowHandler, CloseHidesTheWindowAndKeepsTheLauncherInTheBackground) {
    state.close_main_window();
    EXPECT_EQ(calls, (Calls{"hide", "background"}));
}

TEST_F(WindowHandler, QuitFromTheProductMenuAsksForShutdownWithItsReason) {
    state.quit_launcher();
    EXPECT_EQ(calls, (Calls{"quit: exit chosen from Halvenport menu"}));
}

TEST_F(WindowHandler, MaximizeTogglesTheWindowAndMirrorsTheNewState) {
    state.toggle_maximize_window();
    EXPECT_TRUE(state.window_maximized());
    state.toggle_maximize_window();
    EXPECT_FALSE(state.window_maximized());
    state.minimize_window();
    EXPECT_EQ(calls, (Calls{"maximize", "restore", "minimize"}));
}

// The limit is inclusive: 1450 - 1000 = 450 ms still counts as a double press, while 5451 - 5000 =
// 451 ms does not.
TEST_F(WindowHandler, SecondTitleBarPressWithin450MsTogglesMaximizeOnce) {
    press_title_bar_at(1000ms);
    press_title_bar_at(1450ms);
    EXPECT_EQ(calls, (Calls{"maximize"}));
    // The double press was forgotten: a third press right after is a first press again.
    press_title_bar_at(1460ms);
    EXPECT_EQ(calls.size(), 1u);
    // 451 ms later is two single presses.
    press_title_bar_at(5000ms);
    // The late press becomes a first press itself, which the next step builds on.
    press_title_bar_at(5451ms);
    EXPECT_EQ(calls.size(), 1u);
    // A clock that went backwards counts as no time elapsed.
    press_title_bar_at(5000ms);
    // 5000 after 5451 would be -451 ms; taken as zero it is within the limit, so the pair restores
    // the window.
    EXPECT_EQ(calls, (Calls{"maximize", "restore"}));
    EXPECT_FALSE(state.window_maximized());
}

TEST_F(WindowHandler, RefreshAllSwitchesThePageAndReloadsWhatItShows) {
    const struct {
        int page;
        Calls reloads;
    } cases[] = {{0, {"reload store"}}, {1, {"rebuild library"}}, {2, {}}, {3, {"reload profile"}}, {4, {}}, {7, {}}};
    for (const auto& c : cases) {
        calls.clear();
        state.refresh_all(c.page);
        // The page number is taken even where nothing is reloaded, as with 2, 4 and 7.
        EXPECT_EQ(state.current_page(), c.page);
        EXPECT_EQ(calls, c.reloads) << c.page;
    }
}

TEST_F(WindowHandler, ToastCountdownHidesOnTheSixtyFirstTickAndDropsThePendingInvite) {
    EXPECT_EQ(state.findChild<QTimer*>()->interval(), 200);
    tick();  // nothing shown, nothing happens
    EXPECT_TRUE(calls.empty());

    state.set_toast_visible(true);
    state.set_toast_opacity(1.0);
    int ticks = 0;
    // The bound of 100 ends the loop if the toast never expires.
    while (state.toast_visible() && ticks < 100) {
        tick();
        ++ticks;
    }
    // At 200 ms a tick, 61 ticks keep a toast up for about 12.2 s.
    EXPECT_EQ(ticks, 61);
    EXPECT_DOUBLE_EQ(state.toast_opacity(), 1.0);
    EXPECT_EQ(calls, (Calls{"drop invite"}));
}

TEST_F(WindowHandler, ToastCountdownRunsOnlyWhileAToastIsShown) {
    auto* timer = state.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    state.set_toast_visible(true);
    EXPECT_TRUE(timer->isActive());
    // A dismissed toast and an expired one both stop it.
    state.set_toast_visible(false);
    EXPECT_FALSE(timer->isActive());
    state.set_toast_visible(true);
    // One tick takes 1/60, so this toast is on its last one.
    state.set_toast_opacity(1.0 / 60.0);
    tick();
    EXPECT_FALSE(state.toast_visible());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(WindowHandler, ANewToastGetsTheFullTimeAgain) {
    state.set_toast_visible(true);
    for (int i = 0; i < 25; ++i) tick();
    // 25 ticks take 25/60, leaving about 0.5833; the tolerance covers the rounding of repeated
    // subtraction.
    EXPECT_NEAR(state.toast_opacity(), 1.0 - 25.0 / 60.0, 1e-5);
    state.set_toast_opacity(1.0);  // what showing a toast writes
    int ticks = 0;
    while (state.toast_visible()) {
        tick();
        ++ticks;
    }
    // Counted from the rewrite: the 25 ticks before it take nothing off the new toast's time.
    EXPECT_EQ(ticks, 61);
}

// A toast the user must see counts down only while the main window shows it, and starts whole when the
// window shows again; any other toast goes by itself as before, seen or not.
TEST(ToastCountdown, AToastThatMustBeSeenCountsDownOnlyWhileTheWindowShowsIt) {
    const struct {
        const char* name;
        std::function<void(QQuickWindow&)> leave;
    } ways[] = {
        {"closed to the background", [](QQuickWindow& w) { w.hide(); }},
        {"minimised", [](QQuickWindow& w) { w.showMinimized(); }},
    };
    halvenport::ui::Toast marked{"info", "i", "BACKUP", "Seus saves antigos foram guardados", "", {}, {}};
    // The failure row waits without this flag, so its error kind is enough; here the flag makes an
    // info toast wait.
    marked.must_be_seen = true;
    const struct {
        const char* name;
        halvenport::ui::Toast toast;
        bool waits;
    } toasts[] = {
        {"a failure", {"error", "!", "FALHA NO DOWNLOAD", "Sem espaço em disco", "", {}, {}}, true},
        {"one marked as to be seen", marked, true},
        {"an ordinary one", {"success", "✓", "PRONTO", "Jogo instalado", "", {}, {}}, false},
    };
    for (const auto& way : ways) {
        for (const auto& c : toasts) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.name);
            MainWindowState state{halvenport::launcher::make_main_window_pages()};
            QQuickWindow window;
            state.attach_window(&window);
            launcher::WindowFrameLinks deps;
            deps.ui_thread = QThread::currentThread();
            // Expiry drops the pending invitation, so this link must be callable even though the
            // test has no invitation to drop.
            deps.clear_pending_game_invite = [] {};
            launcher::register_window_callbacks(state, std::move(deps));
            auto* countdown = state.findChild<QTimer*>();
            ASSERT_NE(countdown, nullptr);
            int ticks = 0;
            const auto tick = [&] {
                QMetaObject::invokeMethod(countdown, "timeout", Qt::DirectConnection);
                ++ticks;
            };
            const auto tick_until_gone = [&] {
                while (state.toast_visible() && ticks < 200) tick();
            };
            window.show();
            ASSERT_TRUE(halvenport::test::wait_until([&] { return halvenport::ui::on_screen(window); }));

            state.toasts().show(c.toast, false);
            for (int i = 0; i < 30; ++i) tick();
            EXPECT_NEAR(state.toast_opacity(), 0.5, 1e-5);
            way.leave(window);
            ASSERT_FALSE(halvenport::ui::on_screen(window));
            if (!c.waits) {
                tick_until_gone();
                // The 30 ticks before leaving count too: 31 more while out of sight make 61.
                EXPECT_EQ(ticks, 61);
                continue;
            }
            EXPECT_FALSE(countdown->isActive()) << "the UI thread sleeps meanwhile";
            // More than the 61 that would end a toast, and forced past the stopped timer, so the
            // handler itself must hold the count while the window is away.
            for (int i = 0; i < 100; ++i) tick();
            EXPECT_TRUE(state.toast_visible());
            EXPECT_NEAR(state.toast_opacity(), 0.5, 1e-5);

            window.showNormal();
            ASSERT_TRUE(halvenport::ui::on_screen(window));
            EXPECT_DOUBLE_EQ(state.toast_opacity(), 1.0) << "its whole time again";
            EXPECT_TRUE(countdown->isActive());
            // Counted anew, since the 30 ticks before leaving no longer matter and the toast gets
            // all 61 again.
            ticks = 0;
            tick_until_gone();
            EXPECT_EQ(ticks, 61);
        }
    }
}

// The check is strict: the scheme is matched in lower case only, and white space includes the
// no-break space, the line separator and the ideographic space as well as the tab.
TEST_F(WindowHandler, StoreLinksOpenOnlyHttpsAddressesWithoutWhiteSpace) {
    const struct {
        const char16_t* address;
        bool opened;
    } cases[] = {
        {u"https://orvek.example/game", true},
        {u"http://orvek.example/game", false},
        {u"https://orvek.example/a b", false},
        {u"https://orvek.example/\ta", false},
        {u"https://orvek.example/\u00a0", false},
        {u"https://orvek.example/\u2028", false},
        {u"https://orvek.example/\u3000", false},
        {u"HTTPS://orvek.example", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        calls.clear();
        state.open_link(QString::fromUtf16(c.address));
        EXPECT_EQ(calls.size(), c.opened ? 1u : 0u) << QString::fromUtf16(c.address).toStdString();
    }
}

TEST(WindowLinks, AboutKeysMapToTheStorePages) {
    const std::string base(halvenport::ui::kWebStoreBase);
    EXPECT_EQ(halvenport::ui::about_link_address("about"), base + "/sobre");
    EXPECT_EQ(halvenport::ui::about_link_address("support"), base + "/suporte");
    EXPECT_EQ(halvenport::ui::about_link_address("site"), base);
    EXPECT_TRUE(base.starts_with("https://"));
    // The page paths begin with a slash, so a base ending in one would give a double slash, as in
    // //sobre.
    EXPECT_FALSE(base.ends_with("/"));
}

TEST_F(WindowHandler, CallbacksOffTheUiThreadOrAfterTheWindowIsGoneDoNothing) {
    QThread other;
    bool ran = false;
    // Connected without a context object, the closure runs in the thread that emits started, which
    // is the new one; that is what puts both calls off the UI thread.
    QObject::connect(&other, &QThread::started, [&] {
        state.close_main_window();
        state.refresh_all(0);
        ran = true;
        // Ends the thread's event loop, without which wait() below would never return.
        other.quit();
    });
    other.start();
    // The thread is finished before `ran` and `calls` are read, so the two threads never touch
    // them at once.
    other.wait();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(calls.empty());
    // Page 1 is where the state starts; refresh_all(0) would have moved it to 0.
    EXPECT_EQ(state.current_page(), 1);
}

// The launcher's registration: the countdown drops the pending invitation, and the library page
// is rebuilt from the shared state through the library's service.
TEST(MainWindowCallbacks, ExpiringToastDropsTheInvitationAndTheLibraryPageRebuilds) {
    namespace hc = halvenport::core;
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    halvenport::launcher::LauncherServices services = halvenport::launcher::LauncherServices{};
    int rebuilt = 0;
    // Replaces the service's rebuild with a counter, so the test sees the call reach the shared
    // library object.
    services.library->build_library_model = [&] { ++rebuilt; };
    halvenport::testing::LoopbackHandles context;
    context.ui_thread = QThread::currentThread();
    context.window_lifetime = &state;
    context.config = std::make_shared<const hc::state::ConfigFile>();
    const auto account = std::make_shared<halvenport::social::SocialAccount>();
    // Something must be pending, or the empty list at the end would prove nothing.
    account->offer_invite(halvenport::app::PendingGameInvite{.from_user_id = "u2"});
    launcher::register_main_window_callbacks(state, halvenport::testing::window_callbacks(context),
                                             {std::make_shared<halvenport::testing::RecordingToasts>(),
                                              services.library,
                                              services.bridge,
                                              halvenport::launcher::make_session_reports(state, services, nullptr),
                                              {},
                                              account});

    state.refresh_all(1);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(state.current_page(), 1);

    state.set_toast_visible(true);
    state.set_toast_opacity(1.0 / 60.0);
    auto* timer = state.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_FALSE(state.toast_visible());
    EXPECT_TRUE(account->pending_invites.copy().empty());
}

}  // namespace
