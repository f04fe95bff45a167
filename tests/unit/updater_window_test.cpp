// The updater window, the update commands with the launcher-update button, and the About window, on
// real off-screen windows; the install run and the version check are stand-ins the cases script.

#include "system/updater_window.hpp"
#include "app/updater.hpp"
#include "base/runtime.hpp"
#include "base/version.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/main_window_pages.hpp"
#include "poll.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "run_task.hpp"
#include "system/about_controller.hpp"
#include "system/launcher_update.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"
#include "ui/web_links.hpp"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>

#include <atomic>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>

namespace {

namespace fs = std::filesystem;
namespace hc = halvenport::core;
namespace sy = halvenport::system;
namespace up = halvenport::app::updater;
using halvenport::api::RequestError;
using halvenport::system::AboutWindowState;
using halvenport::system::UpdaterWindowState;
using halvenport::test::wait_until;

using InstallResult = std::expected<void, RequestError>;

// The state of the updater's current window, or null.
UpdaterWindowState* current_state(const up::Updater& updater) {
    // The cast gives null both when no window is open and when the open one is some other
    // implementation of the window interface, so callers need just one null check.
    const auto* view = dynamic_cast<sy::UpdaterWindow*>(updater.current_window());
    return view == nullptr ? nullptr : view->state();
}

// Runs the real updater and real Qt windows around a scripted install. The install runs on the
// runtime's threads while the test body and the windows stay on the UI thread, so results show up
// only as wait_until polls for them, and data shared with the install goes through `mutex`.
class UpdaterWindowTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns with main_window still null, so a derived fixture must check
    // HasFatalFailure before it touches the window.
    void SetUp() override {
        halvenport::ui::prepare_ui_engine(engine);
        auto created = halvenport::launcher::MainWindow::create(engine, halvenport::launcher::make_main_window_pages());
        ASSERT_TRUE(created.has_value()) << created.error();
        main_window = std::move(*created);
        main_window->window().show();
    }

    void TearDown() override {
        // A held install blocks a runtime thread inside held_run.wait(), so it has to be let go
        // before the runtime is shut down. The promise takes a value only once, so a test must not
        // set it itself: the second call would throw.
        release.set_value();
        runtime.shutdown();
        // Handles what is still queued for the UI thread while the fixture's members exist.
        QCoreApplication::processEvents();
    }

    // The updater with a scripted install: each run reports half of 24 MB, then ends with the next
    // queued outcome (success when none is queued), after `release` when `hold` is set.
    up::UpdaterLinks env(bool with_main_window = true) {
        up::UpdaterLinks made;
        made.ui_thread = QThread::currentThread();
        made.runtime = &runtime;
        // Left empty, the pointer tells the updater that it has no main window to go back to. The
        // window factory below uses the fixture's main window either way.
        if (with_main_window) made.main_window = QPointer<QQuickWindow>(&main_window->window());
        made.create_window = [this](up::Updater& owner) {
            return sy::create_updater_window(&main_window->window(), owner);
        };
        made.install = [this](hc::desktop::updater::RunToken token, hc::desktop::LauncherUpdate requested,
                              std::vector<std::string> extra,
                              std::function<void(const hc::desktop::updater::Progress&)> progress)
            -> boost::asio::awaitable<InstallResult> {
            // The token stays in the coroutine until the run ends, including the time it spends
            // waiting for `release`.
            const auto held = std::move(token);
            std::optional<InstallResult> outcome;
            {
                // The lock covers just the bookkeeping and ends before the wait below. Held across
                // that wait, it would block run_count() for as long as the run is held.
                std::lock_guard lock(mutex);
                runs.push_back(requested.version);
                extra_args.push_back(extra);
                // With an empty queue the outcome stays unset and becomes a success at the end, so
                // a test queues only the failures it wants, in the order of the runs.
                if (!outcomes.empty()) {
                    outcome = outcomes.front();
                    outcomes.pop_front();
                }
            }
            // Reported before the run ends, whatever the outcome, so a failing run also leaves 50%
            // behind in the window.
            if (progress) progress({0.5f, "12.0 MB", "24.0 MB"});
            // This blocks the thread instead of suspending the coroutine, which keeps the run in
            // progress until TearDown.
            if (hold) held_run.wait();
            co_return outcome.value_or(InstallResult{});
        };
        // Only the reason is recorded, so the test process lives on after a "restart". The view is
        // copied into a string because its text need not outlive the call.
        made.request_shutdown = [this](std::string_view reason) { shutdowns.emplace_back(reason); };
        made.show_primary_window = [this] { ++primary_windows; };
        return made;
    }

    std::size_t run_count() {
        std::lock_guard lock(mutex);
        return runs.size();
    }

    // Declared before the main window, which is created from it, so that the engine is destroyed
    // after the window.
    QQmlEngine engine;
    std::unique_ptr<halvenport::launcher::MainWindow> main_window;
    halvenport::base::Runtime runtime;
    std::mutex mutex;
    std::vector<std::string> runs;
    std::vector<std::vector<std::string>> extra_args;
    std::deque<InstallResult> outcomes;
    std::promise<void> release;
    // Initialised from `release`, so it must stay declared after it. Being shared, it lets more
    // than one run wait for the same signal.
    std::shared_future<void> held_run = release.get_future().share();
    bool hold = false;
    std::vector<std::string> shutdowns;
    int primary_windows = 0;
    const hc::desktop::LauncherUpdate update{.version = "0.4.0", .url = "https://x/y", .platform = "linux_x86_64"};
};

// Follows one window through two runs: the first fails on the hash, the retry succeeds and asks
// for the restart.
TEST_F(UpdaterWindowTest, StartProgressFailureRetryAndRestart) {
    up::Updater updater(env());
    {
        std::lock_guard lock(mutex);
        // One failure is queued for two runs, so the retry finds the queue empty and succeeds.
        outcomes.push_back(std::unexpected(RequestError("hash SHA-256 não confere")));
    }
    // The main window starts hidden so that the last check can show that a successful update never
    // brings it back.
    main_window->window().hide();
    updater.open_updater_window(update);
    UpdaterWindowState* w = current_state(updater);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(updater.updater_window_open());
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_EQ(w->update_version(), "0.4.0");
    EXPECT_EQ(w->heading_text(), "Atualizando o Halvenport");
    // The opening state is checked before the test waits for anything, so the run's 50% report has
    // not reached the window yet.
    EXPECT_EQ(w->download_status_text(), "Iniciando download dos arquivos da nova versão...");
    EXPECT_EQ(w->restart_notice(), "O launcher será reiniciado automaticamente após a instalação.");
    EXPECT_EQ(w->download_progress(), 0.0);
    EXPECT_FALSE(w->update_failed());

    ASSERT_TRUE(wait_until([&] { return w->update_failed(); }));
    EXPECT_EQ(w->error_text(), "Erro ao atualizar: hash SHA-256 não confere");
    // The failure keeps the last progress text.
    EXPECT_EQ(w->download_status_text(), "Baixando atualização: 12.0 MB de 24.0 MB (50%)");
    EXPECT_EQ(w->download_progress(), 0.5);
    EXPECT_TRUE(shutdowns.empty());

    w->retry_update();
    EXPECT_FALSE(w->update_failed());
    EXPECT_EQ(w->download_progress(), 0.0);
    EXPECT_EQ(w->download_status_text(), "Reiniciando download...");
    // A retry clears the failed flag but not the message, so update_failed(), not the error text,
    // tells whether the window is in its error state.
    EXPECT_EQ(w->error_text(), "Erro ao atualizar: hash SHA-256 não confere");
    ASSERT_TRUE(wait_until([&] { return !shutdowns.empty(); }));
    EXPECT_EQ(shutdowns, std::vector<std::string>{"launcher update applied; restarting"});
    // The two runs are the failed one and the retry. The first got no extra arguments, unlike a
    // background install, which passes "--silent".
    EXPECT_EQ(run_count(), 2u);
    EXPECT_EQ(extra_args.front(), std::vector<std::string>{});
    EXPECT_FALSE(main_window->window().isVisible());
}

// Leaving the updater shows exactly one thing: the main window when it exists and it was the one
// that asked for the update, otherwise the primary window through its callback.
TEST_F(UpdaterWindowTest, LeavingBringsTheMainWindowBackOrThePrimaryWindow) {
    struct Case {
        const char* name;
        bool with_main_window;
        bool by_close_button;
        bool from_main_window;  // else opened by a restore from the tray, which the main window did not ask for
    };
    for (const Case& c :
         {Case{"main window, ABRIR LAUNCHER", true, false, true}, Case{"main window, close button", true, true, true},
          Case{"no main window", false, false, true}, Case{"restored from the tray", true, false, false}}) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so what the previous case recorded is cleared before a new
        // updater is made.
        primary_windows = 0;
        shutdowns.clear();
        up::Updater updater(env(c.with_main_window));
        main_window->window().hide();
        updater.open_updater_window(update, c.from_main_window);
        // Leaving may destroy the window together with its state. The QPointer then turns null,
        // and the check below accepts either a destroyed window or a hidden one.
        const QPointer<UpdaterWindowState> w = current_state(updater);
        ASSERT_FALSE(w.isNull());
        if (c.by_close_button)
            w->close_requested();
        else
            w->open_launcher();
        EXPECT_FALSE(updater.updater_window_open());
        EXPECT_TRUE(w.isNull() || !w->window()->isVisible());
        // Both conditions are needed. For "restored from the tray" they are true and false, so the
        // main window stays hidden and primary_windows becomes 1.
        const bool back_to_main = c.with_main_window && c.from_main_window;
        EXPECT_EQ(main_window->window().isVisible(), back_to_main);
        EXPECT_EQ(primary_windows, back_to_main ? 0 : 1);
        // Leaving does not stop the run: the launcher still restarts.
        ASSERT_TRUE(wait_until([&] { return !shutdowns.empty(); }));
    }
}

// The window is made before the install starts, so when the factory fails nothing is downloaded,
// the reason is logged and the user gets the main window back.
TEST_F(UpdaterWindowTest, AWindowThatCannotBeMadeBringsTheMainWindowBack) {
    auto broken = env();
    broken.create_window = [](up::Updater&) {
        return std::expected<std::unique_ptr<up::UpdaterWindowLinks>, std::string>(std::unexpected("no engine"));
    };
    up::Updater updater(std::move(broken));
    halvenport::test::LogCapture logs;
    // Hidden first, so that finding it visible afterwards proves the updater showed it.
    main_window->window().hide();
    updater.open_updater_window(update);
    EXPECT_FALSE(updater.updater_window_open());
    EXPECT_TRUE(main_window->window().isVisible());
    EXPECT_EQ(run_count(), 0u);
    EXPECT_EQ(logs.count("Falha ao criar UpdaterWindow: no engine"), 1u);
}

TEST_F(UpdaterWindowTest, ASecondRequestWhileARunGoesOnStartsNothing) {
    // Keeps the first run going for the whole test, as `release` is not set before TearDown.
    hold = true;
    up::Updater updater(env());
    updater.open_updater_window(update);
    UpdaterWindowState* first = current_state(updater);
    // The install starts on a runtime thread, so the second request waits until the first run has
    // really begun.
    ASSERT_TRUE(wait_until([&] { return run_count() == 1; }));
    // The newer version is dropped, not queued: the same window stays and still shows 0.4.0.
    updater.open_updater_window(hc::desktop::LauncherUpdate{.version = "0.5.0"});
    EXPECT_EQ(current_state(updater), first);
    EXPECT_EQ(first->update_version(), "0.4.0");

    // The window was left, but its run goes on: a new request brings the main window back.
    first->open_launcher();
    // open_launcher() has just shown the main window, so it is hidden again to see whether the
    // next request brings it back.
    main_window->window().hide();
    updater.open_updater_window(hc::desktop::LauncherUpdate{.version = "0.5.0"});
    EXPECT_FALSE(updater.updater_window_open());
    EXPECT_TRUE(main_window->window().isVisible());
    EXPECT_EQ(run_count(), 1u);

    // So does the background install.
    auto refused = halvenport::testing::run_task(runtime, updater.install_in_background(update));
    // The refusal comes back as an error at once. The first run is still held here, so a call that
    // waited for it would not return.
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(run_count(), 1u);
}

// The background path runs the same install with no window and tells the restarted launcher to
// stay silent.
TEST_F(UpdaterWindowTest, BackgroundInstallRestartsSilently) {
    up::Updater updater(env());
    auto done = halvenport::testing::run_task(runtime, updater.install_in_background(update));
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(extra_args, (std::vector<std::vector<std::string>>{{"--silent"}}));
    // The task's result can arrive before the shutdown request does, so the request is waited for
    // separately.
    ASSERT_TRUE(wait_until([&] { return !shutdowns.empty(); }));
    EXPECT_EQ(shutdowns, std::vector<std::string>{"launcher update applied in background; restarting"});
    EXPECT_FALSE(updater.updater_window_open());
}

// 0.125 is exact in binary, so 12.5 is a true tie: it must give 13, where rounding half to even
// would give 12. The 1.2 case shows that a fraction above 1 is not capped at 100%.
TEST(UpdaterStatusText, RoundsThePercentageHalfAwayFromZero) {
    struct Case {
        float fraction;
        const char* expected;
    };
    for (const Case& c : {Case{0.125f, "(13%)"}, Case{0.12f, "(12%)"}, Case{1.2f, "(120%)"}, Case{0.5f, "(50%)"}}) {
        const std::string text = up::download_status_text({c.fraction, "1 B", "2 B"});
        EXPECT_EQ(text, std::string("Baixando atualização: 1 B de 2 B ") + c.expected) << c.fraction;
    }
}

// ---------------------------------------------------------------------------------------------------

// The main window's toast as the commands see it.
using halvenport::testing::RecordingToasts;

// Tests the commands without an updater: opening its window is only recorded, and the version
// check returns whatever `check_answer` holds when it runs.
class UpdateCommandsTest : public UpdaterWindowTest {
protected:
    void SetUp() override {
        UpdaterWindowTest::SetUp();
        // The base's failed ASSERT leaves only the base SetUp. Going on would reach for the top
        // bar of a main window that was never made.
        if (HasFatalFailure()) return;
        update_services->check_launcher_version =
            [this]() -> boost::asio::awaitable<halvenport::app::VersionCheckResult> {
            // The check is a coroutine that can run on a runtime thread while the test polls the
            // count, hence the atomic.
            ++checks;
            co_return check_answer;
        };
        // The flag must be true because the commands hide the main window before opening the
        // updater. With false, leaving the updater would not bring that window back.
        update_services->open_updater_window = [this](const hc::desktop::LauncherUpdate& u, bool from_main_window) {
            opened.push_back(u.version);
            EXPECT_TRUE(from_main_window) << "the commands hid the main window";
        };
        links.update = update_services;
        links.game_or_download_active = [this] { return busy; };
        links.record_update_check_time = [this] { ++recorded; };
        // Long enough for the polling test to see the "Launcher Atualizado" label before it is
        // reset. The opening delay below is kept short because the tests only wait it out.
        links.label_reset_delay = std::chrono::milliseconds(1500);
        links.open_delay = std::chrono::milliseconds(10);
        commands = std::make_shared<sy::LauncherUpdateCommands>(win().top_bar(), &main_window->window(), recorder,
                                                                pending_update, &runtime, links);
    }

    halvenport::launcher::MainWindowState& win() { return main_window->state(); }
    std::string label() { return win().top_bar().launcher_update_label().toStdString(); }

    // One slot shared by the commands, which store the update a check finds, and the About window,
    // which reads it.
    hc::state::SharedSlot<hc::desktop::LauncherUpdate> pending_update =
        std::make_shared<hc::state::Slot<hc::desktop::LauncherUpdate>>();
    std::shared_ptr<halvenport::app::UpdateServices> update_services =
        std::make_shared<halvenport::app::UpdateServices>();
    sy::LauncherUpdateLinks links;
    RecordingToasts recorder;
    // Refers to the recorder's own list, so it must be declared after `recorder`, and clearing it
    // clears the recorder.
    std::vector<halvenport::ui::Toast>& toasts = recorder.shown;
    std::shared_ptr<sy::LauncherUpdateCommands> commands;
    std::vector<std::string> opened;
    std::atomic<int> checks{0};
    std::atomic<int> recorded{0};
    // The default is a successful check that found nothing, which is not the same as a failed
    // check.
    halvenport::app::VersionCheckResult check_answer = std::optional<hc::desktop::LauncherUpdate>{};
    bool busy = false;
};

// Covers the branches of update_now(): refused while busy, straight to the updater when an update
// is pending, and otherwise a check that ends with nothing, an error or a find.
TEST_F(UpdateCommandsTest, UpdateNowMovesTheButtonThroughItsStates) {
    const hc::desktop::LauncherUpdate found{.version = "0.4.0", .url = "https://x/y", .platform = "linux_x86_64"};
    struct Case {
        const char* name;
        bool busy;
        std::optional<hc::desktop::LauncherUpdate> pending;
        halvenport::app::VersionCheckResult answer;
        std::vector<std::string> toast_messages;
        int checks;
        std::vector<std::string> opened;
        // Becomes true only when a check finds an update. A pending one opens the updater without
        // touching this flag, which each case sets to false beforehand.
        bool available;
        std::string settled_label;  // the label once the check has answered
    };
    const std::vector<Case> cases{
        {"a game or download runs",
         true,
         found,
         std::optional<hc::desktop::LauncherUpdate>{},
         {"Não é possível atualizar agora."},
         0,
         {},
         false,
         "Atualizar Launcher"},
        {"pending update",
         false,
         found,
         std::optional<hc::desktop::LauncherUpdate>{},
         {},
         0,
         {"0.4.0"},
         false,
         "Atualizar Launcher"},
        {"nothing newer",
         false,
         std::nullopt,
         std::optional<hc::desktop::LauncherUpdate>{},
         {},
         1,
         {},
         false,
         "Launcher Atualizado"},
        {"check fails",
         false,
         std::nullopt,
         std::unexpected(RequestError("offline")),
         {},
         1,
         {},
         false,
         "Launcher Atualizado"},
        {"check finds one", false, std::nullopt, found, {}, 1, {"0.4.0"}, true, "Atualizar (v0.4.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        opened.clear();
        checks = 0;
        busy = c.busy;
        check_answer = c.answer;
        // An empty optional clears the slot, so an update left by an earlier case cannot turn a
        // check case into a pending one.
        pending_update->with([&](auto& slot) { slot = c.pending; });
        win().top_bar().set_launcher_update_label(QStringLiteral("Atualizar Launcher"));
        win().top_bar().set_launcher_update_available(false);
        main_window->window().show();

        commands->update_now();
        // Being busy wins over a pending update: the first case has both and yields only the
        // toast, with no check and nothing opened.
        const bool checking = !c.busy && !c.pending;
        // Set before update_now() returns, so it is checked without waiting.
        EXPECT_EQ(win().top_bar().launcher_update_busy(), checking);
        if (checking) {
            EXPECT_EQ(label(), "Verificando...");
        }
        ASSERT_TRUE(wait_until([&] {
            // The parts change at different moments: the updater opens only after open_delay, so
            // an idle button alone does not mean the command has finished. The label is waited for
            // only when a check ran.
            return checks == c.checks && opened.size() == c.opened.size() && !win().top_bar().launcher_update_busy() &&
                   (!checking || label() == c.settled_label);
        })) << label();
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(win().top_bar().launcher_update_available(), c.available);
        std::vector<std::string> messages;
        for (const auto& t : toasts) messages.push_back(t.message);
        EXPECT_EQ(messages, c.toast_messages);
        // The main window is hidden exactly when the updater was opened, so a refusal or a check
        // without a find leaves it on screen.
        EXPECT_EQ(main_window->window().isVisible(), c.opened.empty());
        if (c.settled_label == "Launcher Atualizado") {
            // Waiting for the reset also keeps this case's delayed label change from landing in
            // the next case.
            EXPECT_TRUE(wait_until([&] { return label() == "Atualizar Launcher"; }));
        }
        if (c.checks > 0) {
            EXPECT_TRUE(wait_until([&] { return recorded.load() > 0; }));
        }
    }
    // The update the check found waits in the slot.
    EXPECT_EQ(pending_update->copy(), found);
}

// Unlike the button, the manual check reports a failure and an up-to-date launcher differently,
// and it answers in toasts: one at once and one with the result.
TEST_F(UpdateCommandsTest, TheManualCheckAnswersWithToasts) {
    const hc::desktop::LauncherUpdate found{.version = "0.4.0", .url = "https://x/y", .platform = "linux_x86_64"};
    struct Case {
        const char* name;
        halvenport::app::VersionCheckResult answer;
        halvenport::ui::Toast second;
        bool opens;
    };
    const std::vector<Case> cases{
        {"up to date",
         std::optional<hc::desktop::LauncherUpdate>{},
         {.kind = "success",
          .icon = "H",
          .title = "Halvenport",
          .message = "O Halvenport já está na versão mais recente.",
          .detail = "Versão instalada: v0.3.19"},
         false},
        {"failed",
         std::unexpected(RequestError("Servidor de atualização retornou status 503 Service Unavailable")),
         {.kind = "warning",
          .icon = "H",
          .title = "Halvenport",
          .message = "Não foi possível verificar atualizações.",
          .detail = "Verifique sua conexão: Servidor de atualização retornou status 503 Service Unavailable"},
         false},
        {"found",
         found,
         {.kind = "success",
          .icon = "H",
          .title = "Atualização Disponível",
          .message = "Nova versão v0.4.0 encontrada!",
          .detail = "Iniciando o atualizador..."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        opened.clear();
        check_answer = c.answer;
        main_window->window().show();
        commands->check();
        // The first toast is shown inside check() itself, so it is expected before any waiting.
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].kind, "info");
        EXPECT_EQ(toasts[0].message, "Verificando se há atualizações...");
        EXPECT_EQ(toasts[0].detail, "Consultando servidores da Orvek Studios...");
        // In the "found" case the updater opens after a delay, so both the second toast and the
        // opening are waited for.
        ASSERT_TRUE(wait_until([&] { return toasts.size() == 2 && opened.size() == (c.opens ? 1u : 0u); }));
        EXPECT_EQ(toasts[1].kind, c.second.kind);
        EXPECT_EQ(toasts[1].icon, c.second.icon);
        EXPECT_EQ(toasts[1].title, c.second.title);
        EXPECT_EQ(toasts[1].message, c.second.message);
        EXPECT_EQ(toasts[1].detail, c.second.detail);
        EXPECT_EQ(main_window->window().isVisible(), !c.opens);
        // The manual check leaves the button alone.
        EXPECT_FALSE(win().top_bar().launcher_update_busy());
    }
    EXPECT_EQ(pending_update->copy(), found);
}

// ---------------------------------------------------------------------------------------------------

class AboutWindowTest : public UpdateCommandsTest {
protected:
    // Puts a script named xdg-open first on PATH, so links go through the real desktop-opening
    // code but end up in a file instead of a browser.
    void SetUp() override {
        UpdateCommandsTest::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(dir / "bin");
        // The script appends its first argument as one line to `opened`. The temporary stream
        // closes the file at the end of the statement, before anything tries to run it.
        std::ofstream(dir / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir / "opened").string() << "'\n";
        // A file made by a stream is not executable, and the PATH search needs it to be.
        fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
        // The script's directory goes in front so that it is found before an installed xdg-open,
        // and the rest of PATH stays usable.
        path.emplace("PATH", ((dir / "bin").string() + ":" + std::getenv("PATH")).c_str());
        about = std::make_shared<sy::AboutController>(
            &engine, pending_update,
            sy::AboutLinks{.commands = commands,
                           .open_system_info = [this] { win().open_system_info(); },
                           .open_url =
                               [](const std::string& address) {
                                   halvenport::ui::open_on_desktop(nullptr, nullptr,
                                                                   {halvenport::ui::DesktopItem::web_page, address});
                               }});
    }

    AboutWindowState* open() {
        about->open();
        return about->window();
    }

    // Declared before `path`, so PATH is restored before the directory it points to is removed.
    halvenport::test::TempDir dir;
    std::optional<halvenport::test::ScopedEnv> path;
    std::shared_ptr<sy::AboutController> about;
};

TEST_F(AboutWindowTest, ShowsTheUpdateStateOfEachOpening) {
    // The local name hides the fixture's controller of the same name. open() is a member, so it
    // still goes through the controller.
    AboutWindowState* about = open();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->window()->isVisible());
    EXPECT_EQ(about->version_text(), "0.3.19");
    EXPECT_EQ(about->platform_text(), "Linux x86_64");
    EXPECT_FALSE(about->update_available());
    EXPECT_EQ(about->update_status_text(), "Nenhuma atualização pendente");

    about->close_window();
    EXPECT_FALSE(about->window()->isVisible());
    // Changed while the window is closed: the next opening must read the slot again instead of
    // showing what it read the first time.
    pending_update->with([](auto& slot) { slot = hc::desktop::LauncherUpdate{.version = "1.4.0"}; });
    // Closing only hides the window, and the controller shows the same one again, so the pointer
    // stays good across openings.
    EXPECT_EQ(open(), about);
    EXPECT_TRUE(about->window()->isVisible());
    EXPECT_TRUE(about->update_available());
    EXPECT_EQ(about->update_status_text(), "Nova versão disponível: v1.4.0");
}

TEST_F(AboutWindowTest, LinksOpenTheStorePagesWithXdgOpen) {
    AboutWindowState* about = open();
    ASSERT_NE(about, nullptr);
    // Besides the three known keys, an empty and an unknown one are tried. Both fall back to the
    // store's front page, which is why it is expected three times.
    for (const char* key : {"site", "about", "support", "", "other"}) about->open_link(QString::fromUtf8(key));
    const std::vector<std::string> expected{"https://store.orvekstudios.com", "https://store.orvekstudios.com/sobre",
                                            "https://store.orvekstudios.com/suporte", "https://store.orvekstudios.com",
                                            "https://store.orvekstudios.com"};
    std::vector<std::string> lines;
    // Each link starts a process of its own, so the file may be absent or incomplete at first. It
    // is read from the start on each try, and the lines are cleared so that none is counted twice.
    ASSERT_TRUE(halvenport::test::poll_until([&] {
        lines.clear();
        std::istringstream in(halvenport::test::read_text(dir / "opened"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines.size() >= expected.size();
    }));
    // The processes can finish in any order, so both lists are sorted. Sorting keeps duplicates,
    // so the three front-page lines still have to match.
    std::ranges::sort(lines);
    auto sorted = expected;
    std::ranges::sort(sorted);
    EXPECT_EQ(lines, sorted);
}

TEST_F(AboutWindowTest, UpdateNowHidesTheWindowAndSystemInfoRaisesTheMainWindowsEntry) {
    int system_info = 0;
    win().on_open_system_info().set_handler([&] { ++system_info; });
    // With an update pending, update_now() goes straight to the updater and needs no version
    // check.
    pending_update->with([](auto& slot) { slot = hc::desktop::LauncherUpdate{.version = "1.4.0"}; });
    AboutWindowState* about = open();
    ASSERT_NE(about, nullptr);
    about->open_system_info();
    EXPECT_EQ(system_info, 1);
    // Opening the system information leaves the About window up, while updating hides it.
    EXPECT_TRUE(about->window()->isVisible());

    busy = true;
    about->update_now();
    // The window hides even when the update is refused, since the answer is a toast that belongs
    // to the main window.
    EXPECT_FALSE(about->window()->isVisible());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "Não é possível atualizar agora.");

    busy = false;
    // The refusal hid the window, so it is shown again to prove that the next update hides it too.
    open();
    about->update_now();
    EXPECT_FALSE(about->window()->isVisible());
    ASSERT_TRUE(wait_until([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.front(), "1.4.0");
}

TEST_F(AboutWindowTest, AWindowThatCannotBeMadeIsLogged) {
    // Replaces the fixture's controller with one that has no engine. open() then uses this one and
    // returns null, as no window was made.
    about = std::make_shared<sy::AboutController>(nullptr, pending_update, sy::AboutLinks{});
    halvenport::test::LogCapture logs;
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(logs.count("Falha ao criar AboutWindow: no QML engine"), 1u);
}

}  // namespace
