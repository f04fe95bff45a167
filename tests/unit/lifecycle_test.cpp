#include "app/lifecycle.hpp"
#include "record_edit.hpp"

#include "api/api_client.hpp"
#include "api/client_factory.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/window_callbacks.hpp"
#include "library/library_state.hpp"
#include "qt_wait.hpp"
#include "recording_connection.hpp"
#include "recording_toasts.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace hc = halvenport::core;
using halvenport::app::Lifecycle;
using namespace std::chrono_literals;

namespace {

using halvenport::test::wait_until;

using halvenport::testing::RecordingToasts;

class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest() : services(halvenport::launcher::LauncherServices{}) {
        services.update->check_launcher_version =
            [this]() -> boost::asio::awaitable<halvenport::app::VersionCheckResult> {
            ++checks;
            co_return std::optional<hc::desktop::LauncherUpdate>{};
        };
        services.update->updater_window_open = [] { return false; };
        services.update->open_updater_window = [](const hc::desktop::LauncherUpdate&, bool) {};
        services.update->install_launcher_update =
            [](hc::desktop::LauncherUpdate,
               bool) -> boost::asio::awaitable<std::expected<void, halvenport::api::RequestError>> {
            co_return std::unexpected(halvenport::api::RequestError("not in this test"));
        };
        halvenport::testing::change_record(config_file,
                                           [](hc::state::config::LauncherConfig& state) { state.auto_update = true; });
    }

    // Tasks and posted jobs of the lifecycle must end while everything they touch still exists.
    ~LifecycleTest() override {
        runtime.shutdown();
        QCoreApplication::processEvents();
    }

    Lifecycle& make(Lifecycle::Context ctx) {
        lives.push_back(std::make_unique<Lifecycle>(std::move(ctx)));
        return *lives.back();
    }

    Lifecycle::Context context(bool has_tray) {
        return {.ui_thread = QThread::currentThread(),
                .main_qwindow = &window,
                .config = config_file,
                .realtime = realtime,
                .sessions = sessions,
                .pending_update = pending,
                .content_activity = activity,
                .games = games,
                .has_tray = has_tray,
                .runtime = &runtime,
                .toasts = std::make_shared<RecordingToasts>(toasts),
                .update = services.update,
                .sign_in_wanted = [this] { ++login_windows; },
                .quit_begun = [this] { ++social_windows_hidden; },
                .content_busy = [this] { return content_busy; },
                .launch_requested =
                    [this](const std::string& game_id) {
                        selected.push_back(game_id);
                        return true;
                    },
                .run_game_action = [this](const std::string& game_id) { actions.push_back(game_id); },
                .update_offered = halvenport::launcher::show_update_offer(state),
                .stop_event_loop = [this] { ++stops; },
                .now = [this] { return now; },
                .realtime_grace = 10ms,
                .launch_delay = 1ms};
    }

    halvenport::base::Runtime runtime{halvenport::base::Runtime::Options{.worker_threads = 1}};
    halvenport::launcher::LauncherServices services;
    halvenport::launcher::MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QQuickWindow window;
    std::shared_ptr<const hc::state::ConfigFile> config_file = std::make_shared<const hc::state::ConfigFile>();
    hc::state::SharedSlot<hc::realtime::RealtimeConnectionPtr> realtime =
        std::make_shared<hc::state::Slot<hc::realtime::RealtimeConnectionPtr>>();
    std::shared_ptr<halvenport::app::SessionSource> sessions =
        std::make_shared<halvenport::app::SessionSource>(realtime);

    // The account the configuration names is signed in.
    void sign_in() {
        sessions->replace(std::make_shared<halvenport::app::Session>(
            halvenport::app::SessionAccount{"http://127.0.0.1:9", "t", "u"}, halvenport::app::SessionClients{}));
    }
    hc::state::SharedSlot<hc::desktop::LauncherUpdate> pending =
        std::make_shared<hc::state::Slot<hc::desktop::LauncherUpdate>>();
    std::shared_ptr<hc::content::ContentActivity> activity = std::make_shared<hc::content::ContentActivity>();
    std::shared_ptr<halvenport::app::game_session::GameActivity> games =
        std::make_shared<halvenport::app::game_session::GameActivity>();
    bool content_busy = false;
    std::vector<halvenport::ui::Toast> toasts;
    int login_windows = 0;
    int social_windows_hidden = 0;
    // What launch requests asked: the games selected and the actions run.
    std::vector<std::string> selected;
    std::vector<std::string> actions;
    std::atomic<int> checks = 0;
    std::atomic<int> stops = 0;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 24h;
    std::vector<std::unique_ptr<Lifecycle>> lives;
};

}  // namespace

TEST_F(LifecycleTest, TwoQuitRequestsShutDownOnce) {
    auto connection = std::make_shared<halvenport::testing::RecordingConnection>();
    realtime->with([&](auto& slot) { slot = connection; });
    auto download = std::make_shared<halvenport::api::DownloadHandle>(halvenport::api::new_downloader());
    auto ticket = activity->begin_download("g", {download->cancel, download->pause});
    ASSERT_TRUE(ticket);
    window.show();

    Lifecycle& life = make(context(false));
    life.request_shutdown("exit chosen from tray menu");
    life.request_shutdown("Halvenport menu");
    EXPECT_TRUE(life.quitting());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(download->pause->load());
    EXPECT_EQ(std::ranges::count(connection->calls(), std::string("disconnect")), 1);
    ASSERT_TRUE(wait_until([&] { return stops > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stops, 1);
}

// Long work hears the quit at its request, while the loop still runs the quit's own grace (the realtime
// goodbye), not only once the loop has stopped.
TEST_F(LifecycleTest, TheQuitsStopIsRaisedAtTheRequestBeforeTheLoopStops) {
    auto connection = std::make_shared<halvenport::testing::RecordingConnection>();
    realtime->with([&](auto& slot) { slot = connection; });
    Lifecycle& life = make(context(false));
    EXPECT_FALSE(runtime.quit_token().stop_requested());
    life.request_shutdown("SIGTERM");
    EXPECT_TRUE(runtime.quit_token().stop_requested());
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(runtime.stopping());
    ASSERT_TRUE(wait_until([&] { return stops > 0; }));
}

TEST_F(LifecycleTest, BackgroundNoticeShowsOnceAndNeverWithATray) {
    Lifecycle& without_tray = make(context(false));
    without_tray.on_main_window_closed();
    without_tray.on_main_window_closed();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "O Halvenport continua em execução em segundo plano.");
    EXPECT_EQ(toasts[0].detail, "Para encerrar, use \"Sair\" no menu Halvenport.");
    EXPECT_EQ(toasts[0].kind, "info");

    Lifecycle& with_tray = make(context(true));
    with_tray.on_main_window_closed();
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(LifecycleTest, ClosingWithAPendingUpdateInstallsItQuietlyWhenAllowed) {
    int installs = 0;
    services.update->install_launcher_update =
        [&](hc::desktop::LauncherUpdate,
            bool silent) -> boost::asio::awaitable<std::expected<void, halvenport::api::RequestError>> {
        EXPECT_TRUE(silent);
        ++installs;
        co_return std::unexpected(halvenport::api::RequestError("disk full"));
    };
    pending->with([](auto& slot) { slot = hc::desktop::LauncherUpdate{.version = "0.4.0"}; });
    window.hide();
    Lifecycle& life = make(context(true));
    life.on_main_window_closed();
    EXPECT_TRUE(toasts.empty());
    ASSERT_TRUE(wait_until([&] { return installs == 1 && !life.background_install_running(); }));
    // The failed installation may be tried again by the next close.
    life.on_main_window_closed();
    EXPECT_TRUE(wait_until([&] { return installs == 2; }));
}

TEST_F(LifecycleTest, AutoInstallIsRefusedWhileBusyOrOff) {
    Lifecycle& life = make(context(true));
    EXPECT_TRUE(life.can_auto_install_update());
    content_busy = true;
    EXPECT_FALSE(life.can_auto_install_update());
    content_busy = false;
    games->set_running({.game_id = "g"});
    EXPECT_FALSE(life.can_auto_install_update());
    // A game still starting (its cloud saves syncing) holds the update back as well.
    games->end();
    ASSERT_TRUE(games->begin_launch("g"));
    EXPECT_FALSE(life.can_auto_install_update());
    games->end();
    halvenport::testing::change_record(config_file,
                                       [](hc::state::config::LauncherConfig& s) { s.auto_update = false; });
    EXPECT_FALSE(life.can_auto_install_update());
    halvenport::testing::change_record(config_file, [](hc::state::config::LauncherConfig& s) { s.auto_update = true; });

    auto after_update = context(true);
    after_update.started_after_update = true;
    EXPECT_FALSE(Lifecycle(after_update).can_auto_install_update());
}

TEST_F(LifecycleTest, RestoreChecksForUpdatesOnlyWhenTheLastCheckIsTenMinutesOld) {
    halvenport::testing::change_record(config_file, [](hc::state::config::LauncherConfig& s) {
        s.auth_token = "t";
        s.auth_user = halvenport::api::AuthUserInfo{.id = "u"};
    });
    sign_in();
    Lifecycle& life = make(context(false));
    life.record_update_check_time();
    now += 5min;
    life.restore_from_tray(std::nullopt);
    EXPECT_TRUE(window.isVisible());
    now += 5min;
    life.restore_from_tray(std::nullopt);
    // The runtime's one worker takes its tasks in turn: a check either restore started has run before this.
    halvenport::testing::run_task(runtime, []() -> boost::asio::awaitable<void> { co_return; }());
    EXPECT_EQ(checks, 1);
}

TEST_F(LifecycleTest, RestoreDoesNothingWhileTheUpdaterWindowIsOpenOrWhenQuitting) {
    services.update->updater_window_open = [] { return true; };
    Lifecycle& life = make(context(false));
    life.restore_from_tray(std::nullopt);
    EXPECT_EQ(login_windows, 0);
    services.update->updater_window_open = [] { return false; };
    life.request_shutdown("test");
    life.restore_from_tray("game");
    EXPECT_EQ(login_windows, 0);
    // The loop's stop arrives later; let it land while this test's counters still exist.
    EXPECT_TRUE(wait_until([&] { return stops > 0; }));
}

// A second start's command is taken while the launcher runs (PING shows nothing), and refused from the
// moment its quit begins: the start then waits to run itself instead of handing over to an ending loop.
TEST_F(LifecycleTest, ASecondStartsCommandIsTakenUntilTheQuitBegins) {
    Lifecycle& life = make(context(false));
    EXPECT_TRUE(life.take_instance_command(std::nullopt, false));
    EXPECT_EQ(login_windows, 0);
    EXPECT_TRUE(life.take_instance_command(std::nullopt, true));
    EXPECT_EQ(login_windows, 1) << "signed out, SHOW brings the login window";
    life.request_shutdown("test");
    EXPECT_FALSE(life.take_instance_command(std::nullopt, true));
    EXPECT_FALSE(life.take_instance_command("the-gloam", true));
    EXPECT_FALSE(life.take_instance_command(std::nullopt, false));
    EXPECT_EQ(login_windows, 1);
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(wait_until([&] { return stops > 0; }));
}

TEST_F(LifecycleTest, RestoreWithAPendingUpdateOpensTheUpdaterWhenAutoUpdateIsOn) {
    std::vector<std::string> opened;
    services.update->open_updater_window = [&](const hc::desktop::LauncherUpdate& u, bool from_main_window) {
        opened.push_back(u.version);
        // Leaving it shows the primary window: the login window to a user who is signed out by then.
        EXPECT_FALSE(from_main_window);
    };
    pending->with([](auto& slot) { slot = hc::desktop::LauncherUpdate{.version = "0.4.0"}; });
    halvenport::testing::change_record(config_file, [](hc::state::config::LauncherConfig& s) {
        s.auth_token = "t";
        s.auth_user = halvenport::api::AuthUserInfo{.id = "u"};
    });
    sign_in();
    Lifecycle& life = make(context(false));
    life.restore_from_tray(std::nullopt);
    EXPECT_EQ(opened, std::vector<std::string>{"0.4.0"});
    EXPECT_FALSE(window.isVisible());

    halvenport::testing::change_record(config_file,
                                       [](hc::state::config::LauncherConfig& s) { s.auto_update = false; });
    life.restore_from_tray(std::nullopt);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(LifecycleTest, ShowingThePrimaryWindowSignedOutOpensTheLoginWindow) {
    Lifecycle& life = make(context(false));
    life.show_primary_window("star-fall");
    EXPECT_EQ(login_windows, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(LifecycleTest, ALaunchIdSelectsTheGameAndRunsItsActionShortlyAfter) {
    halvenport::testing::change_record(config_file, [](hc::state::config::LauncherConfig& s) {
        s.auth_token = "t";
        s.auth_user = halvenport::api::AuthUserInfo{.id = "u"};
    });
    sign_in();
    Lifecycle& life = make(context(false));
    life.show_primary_window("star-fall");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(selected, std::vector<std::string>{"star-fall"});
    ASSERT_TRUE(wait_until([&] { return !actions.empty(); }));
    EXPECT_EQ(actions, std::vector<std::string>{"star-fall"});
}

// A launch request is the account signed in when it came: a sign-out or a switch during its delay drops it,
// and the next account's library never runs it.
TEST_F(LifecycleTest, ALaunchRequestIsDroppedWhenItsSessionEndsDuringTheDelay) {
    halvenport::test::LogCapture logs;
    halvenport::testing::change_record(config_file, [](hc::state::config::LauncherConfig& s) {
        s.auth_token = "t";
        s.auth_user = halvenport::api::AuthUserInfo{.id = "u"};
    });
    for (const bool switched : {true, false}) {
        SCOPED_TRACE(switched ? "switched" : "signed out");
        sign_in();
        Lifecycle& life = make(context(false));
        life.show_primary_window("star-fall");
        // The action is posted to this thread, which runs nothing before the session changes.
        if (switched)
            sessions->replace(std::make_shared<halvenport::app::Session>(
                halvenport::app::SessionAccount{"http://127.0.0.1:9", "t2", "u2"}, halvenport::app::SessionClients{}));
        else
            sessions->clear();
        const std::size_t dropped = switched ? 1 : 2;
        ASSERT_TRUE(wait_until([&] { return logs.count("Launch request dropped: its session ended") == dropped; }));
        EXPECT_TRUE(actions.empty());
    }
}

TEST_F(LifecycleTest, TheSameUpdateVersionIsAnnouncedOnce) {
    Lifecycle& life = make(context(false));
    window.show();
    life.store_pending_launcher_update({.version = "0.4.0"});
    life.store_pending_launcher_update({.version = "0.4.0"});
    ASSERT_TRUE(wait_until([&] { return state.top_bar().launcher_update_available(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(state.top_bar().launcher_update_label(), "Atualizar (v0.4.0)");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Atualização Disponível");
    EXPECT_EQ(toasts[0].message, "Halvenport v0.4.0 está disponível.");
}
