// The stored session's check at start: only the server's refusal of the token signs out. No network, a
// server that never answers or one that fails keeps the session, shown offline with the library, and the
// session is checked again until the server answers.

#include "account/account_state.hpp"
#include "account/login_window_state.hpp"
#include "account/main_window_account.hpp"
#include "api/client_factory.hpp"
#include "api/records/account.hpp"
#include "app/net_bridge/bridge.hpp"
#include "app/session_tasks.hpp"
#include "core/state/account_settings.hpp"
#include "fake_backend.hpp"
#include "json/json.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/session_reports.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "noted_reports.hpp"
#include "qt_wait.hpp"
#include "record_edit.hpp"
#include "recording_toasts.hpp"
#include "social/friends_controller.hpp"
#include "social/interface/friends_window_state.hpp"
#include "social/social_windows.hpp"
#include "social_links_fixture.hpp"
#include "test_env.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

// A loopback port bound by no listener: a connection to it is refused until the socket is closed and a
// server takes the port.
class RefusingPort {
public:
    // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname then
    // reads back. If either call fails m_port stays 0, and the tests assert on that before they
    // use the port.
    RefusingPort() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { release(); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return m_port; }
    // The port number is kept after the socket is closed, so a server can be started on the
    // address the client is already trying. Setting m_fd to -1 makes a second call, such as the
    // destructor's, do nothing.
    void release() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

using testing::NotedReports;

// refused means a refused connection, not a refused token: the token is turned down by
// unauthorized and forbidden.
enum class Answer { refused, stalled, unavailable, unauthorized, forbidden, accepted };

struct StartCase {
    const char* name;
    // What the server does with the check at start, then with the checks after it.
    Answer first;
    Answer later;
    // "Ficar Offline" chosen before the restart.
    bool offline_chosen = false;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the struct's bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

// The rule under test in one place: these two answers end the session, and every other one must
// keep it.
bool signs_out(Answer answer) {
    return answer == Answer::unauthorized || answer == Answer::forbidden;
}

// A launcher without windows over a loopback server, started with a stored session. A test sets
// the server's answer with answer(), calls restart_signed_in() and waits on the counters of
// reports; a later answer() changes what the repeated checks get.
class StoredSessionAtStart : public ::testing::TestWithParam<StartCase> {
protected:
    StoredSessionAtStart() {
        // Comes first because answer() and restart_signed_in() build their replies and the stored
        // user from the demo account returned here.
        demo = testing::install_demo_world(backend);
        services = launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        // A check that gets no answer gives up quickly here; the launcher's own limit is its client's.
        context.api_account = api::api_client_for(backend.base_url(), api::make_http_client({.timeout = 400ms}));
        const launcher::InstalledAreas areas = launcher::install_launcher_services(
            win, services, app::net_bridge::NetBridge::create({}), recorded, testing::launcher_links(context));
        // Empty functions replace the loading of the library, the inbox and the friends, so a
        // restored session starts none of that work here.
        services.library->build_library_model = [] {};
        services.inbox->load_inbox = [] {};
        services.social->spawn_friends_refresh = [] {};
        shown_reports = launcher::make_session_reports(win, services, areas.store);
        areas.account->controller = account::register_account_callbacks(
            win.account(), context.main_window_account(),
            {services.account, services.library, services.inbox, shown_reports, services.social},
            testing::headless_account_windows(login_state));
        // The restore task is given this wrapper. Its counters tell a test that a report has
        // arrived, while the wrapped reports still update the window and the configuration.
        reports = std::make_shared<NotedReports>(shown_reports);
    }

    ~StoredSessionAtStart() override {
        // A stalled request is let go first so that its handler can end. The runtime is stopped
        // next, and the events it had already posted are run while the window and services they
        // refer to still exist, since members are destroyed only after this body.
        hold.release();
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    // Where the session's requests go: the backend, or for a refused start the port nobody listens on.
    std::string session_url() const {
        // Decided by the first answer alone, so the address stays the same for the whole test,
        // even after a server has taken over the refused port.
        return GetParam().first == Answer::refused ? "http://127.0.0.1:" + std::to_string(refusing.port())
                                                   : backend.base_url();
    }

    // The session route's answer from now on; a refused start gets a server on its port.
    void answer(Answer how) {
        testing::FakeBackend* server = &backend;
        // A session address other than the backend's means a refused start. For the case refused
        // then accepted, the first call returns here with the port still closed, and the second
        // starts later_server on that port and gives it the route.
        if (session_url() != backend.base_url()) {
            if (how == Answer::refused) return;
            if (!later_server) {
                // The port must be given up before the server starts, or the server could not bind
                // it.
                refusing.release();
                later_server.emplace(testing::FakeBackend::Options{.port = refusing.port()});
            }
            server = &*later_server;
        }
        switch (how) {
            case Answer::refused:
            case Answer::accepted:
                server->route("GET", "/api/users/me", testing::json_reply(200, demo.user_json));
                break;
            case Answer::stalled: {
                // The reply is complete but held back, so the check ends by the client's 400 ms
                // limit. The hold is let go only in the fixture's destructor.
                testing::ScriptedReply never = testing::json_reply(200, demo.user_json);
                never.hold = hold;
                server->route("GET", "/api/users/me", never);
                break;
            }
            case Answer::unavailable:
                server->route("GET", "/api/users/me", testing::error_reply(503, "Serviço indisponível"));
                break;
            case Answer::unauthorized:
                server->route("GET", "/api/users/me", testing::unauthorized());
                break;
            case Answer::forbidden:
                server->route("GET", "/api/users/me", testing::error_reply(403, "Sessão revogada"));
                break;
        }
    }

    // The configuration a restart reads: signed in to the demo account, its session current.
    void restart_signed_in() {
        // The record is written before the session is made from it below. The offline choice goes
        // into the signed-in account's own settings, so the user is stored ahead of it.
        testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.api_url = session_url();
            s.auth_token = demo.token;
            s.auth_user = json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
            testing::signed_in_values(s).offline_mode = GetParam().offline_chosen;
        });
        session = testing::follow_config_session(context);
        const auto config = context.config->copy();
        // The window shows the stored user before the server has been asked anything, which is
        // what must remain on screen if no answer comes.
        services.account->apply_user_to_main_window(config, !offline_mode(), false);
        app::SessionTaskLinks tasks = context.session_tasks();
        // Short waits between checks, from 20 ms up to 100 ms, let the repeated check arrive well
        // within a test's wait.
        tasks.recheck_first = 20ms;
        tasks.recheck_longest = 100ms;
        app::spawn_session_restore_task(tasks, reports, session);
    }

    std::optional<std::string> stored_token() const {
        return context.config->read([](const core::state::config::LauncherConfig& s) { return s.auth_token; });
    }
    // The choice is kept per account and looked up by the signed-in user's id, so it says
    // something about the demo account only while that account is signed in.
    bool offline_mode() const {
        return context.config->read([](const core::state::config::LauncherConfig& s) {
            return core::state::config::account_settings_of(s, core::state::config::signed_in_user_id(s)).offline_mode;
        });
    }

    // Signing out has to reach the stored configuration, the current session, the login window and
    // the main window alike. Call it after the rejected report has been counted, because the work
    // happens on the way to that report.
    void expect_signed_out() {
        EXPECT_EQ(stored_token(), std::nullopt);
        EXPECT_FALSE(context.config->read([](const auto& s) { return s.auth_user.has_value(); }));
        EXPECT_EQ(context.sessions->current(), nullptr);
        EXPECT_NE(login_state, nullptr) << "the login window is shown";
        EXPECT_FALSE(win.account().signed_in());
    }

    // Declared first so that the variable is set before any other member is built and restored
    // after the last one is gone.
    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    testing::FakeBackend backend;
    RefusingPort refusing;
    std::optional<testing::FakeBackend> later_server;
    // Shared with the stalled reply, so releasing this one frees the request that waits on it.
    testing::ReplyHold hold;
    testing::DemoSession demo;
    // Built before the window and the handles that use it, and so destroyed after them; the
    // destructor's body has already stopped it by then.
    base::Runtime runtime;
    launcher::MainWindowState win{launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    testing::LoopbackHandles context;
    // Filled when the account code asks for a sign-in, so null means that no login window was
    // shown.
    std::unique_ptr<account::LoginWindowState> login_state;
    // Has to stand before recorded, whose initializer uses it.
    std::vector<ui::Toast> toasts;
    std::shared_ptr<testing::RecordingToasts> recorded = std::make_shared<testing::RecordingToasts>(toasts);
    std::shared_ptr<app::SessionReportLinks> shown_reports;
    std::shared_ptr<NotedReports> reports;
    // Kept to compare by pointer: the current session must be this very object, not an equal one
    // opened anew.
    std::shared_ptr<const app::Session> session;
};

// Each case runs in two stages. The first answer either signs out, which ends the test, or leaves
// the session offline; then the server changes its answer and the launcher's own repeated check
// must pick that up without any new call from the test.
TEST_P(StoredSessionAtStart, OnlyTheServersRefusalSignsOut) {
    const StartCase& c = GetParam();
    ASSERT_NE(refusing.port(), 0);
    // Set before the restart, because the first check goes out as soon as the restore task runs.
    answer(c.first);
    restart_signed_in();

    if (signs_out(c.first)) {
        ASSERT_TRUE(wait_until([&] { return reports->rejected == 1; }));
        expect_signed_out();
        return;
    }

    // Kept, offline, with the library: no sign-in asked for and nothing of the session dropped.
    ASSERT_TRUE(wait_until([&] { return reports->unchecked == 1 || reports->rejected > 0; }));
    // The wait above also ends on a rejection, so a wrong sign-out fails here at once with its own
    // message instead of running into the wait's time limit.
    ASSERT_EQ(reports->rejected, 0) << "a failure that is not a refusal signed out";
    EXPECT_EQ(stored_token(), demo.token);
    EXPECT_TRUE(context.config->read([](const auto& s) { return s.auth_user.has_value(); }));
    EXPECT_EQ(offline_mode(), c.offline_chosen) << "the network's failure is not the user's choice";
    EXPECT_EQ(context.sessions->current(), session);
    EXPECT_EQ(login_state, nullptr) << "a sign-in was asked for";
    EXPECT_TRUE(win.account().signed_in());
    EXPECT_EQ(win.account().presence_status(), QStringLiteral("offline"));
    // Keeping the session isn't the same as confirming it: restored is counted only when the
    // server has accepted the token.
    EXPECT_EQ(reports->restored, 0);

    // The server answers again: the session is checked once more and its answer applies.
    answer(c.later);
    // ServiceUnavailableThenRefused comes this way: the 503 kept the session, and the later
    // refusal of the token still ends it.
    if (signs_out(c.later)) {
        ASSERT_TRUE(wait_until([&] { return reports->rejected == 1; }));
        expect_signed_out();
        return;
    }
    ASSERT_TRUE(wait_until([&] { return reports->restored == 1; }));
    EXPECT_EQ(stored_token(), demo.token);
    EXPECT_EQ(offline_mode(), c.offline_chosen);
    // A confirmed session goes online only if the user had not chosen otherwise.
    // ConnectionRefusedInOfflineMode is restored and stays "offline", while ConnectionRefused
    // turns "online".
    EXPECT_EQ(win.account().presence_status(), c.offline_chosen ? QStringLiteral("offline") : QStringLiteral("online"));
    EXPECT_EQ(login_state, nullptr);
    // Several checks may have failed before the server changed its answer, yet the count must
    // still be 1.
    EXPECT_EQ(reports->unchecked, 1) << "the offline state is told once";
}

// The reports of a signed-out start's store catalogue, as they arrive on the UI thread.
class CatalogueReports final : public app::SessionReportLinks {
public:
    // Only the number of games is kept, which is enough to tell a filled catalogue from an empty
    // one.
    void catalog_loaded(std::vector<api::StoreGame> games, std::vector<std::string>) override {
        loaded = static_cast<int>(games.size());
    }
    void catalog_failed(const std::string& message) override { failures.push_back(message); }
    // The interface asks for these, but the test starts only the catalogue task, so they have
    // nothing to note.
    void user_refreshed(const core::state::config::LauncherConfig&) override {}
    void profile_loaded(const api::FullProfileData&) override {}
    void profile_failed(const std::string&) override {}
    void inventory_loaded(const std::vector<api::InventoryItem>&) override {}
    void session_restored(const core::state::config::LauncherConfig&) override {}
    void restore_finished(const app::SessionTaskLinks&, std::shared_ptr<const app::Session>) override {}
    void session_rejected(const core::state::config::LauncherConfig&) override {}
    void session_unchecked(const core::state::config::LauncherConfig&) override {}

    std::vector<std::string> failures;
    // -1 until a catalogue arrives, so that an empty one, 0, can be told apart from none.
    int loaded = -1;
};

// Without the server a signed-out start's store says it could not be loaded, in the user's words, and
// loads by itself once the server answers.
TEST(SignedOutStart, TheStoreSaysItCouldNotLoadAndLoadsOnceTheServerAnswers) {
    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    base::Runtime runtime;
    launcher::MainWindowState win{launcher::make_main_window_pages()};
    testing::LoopbackHandles context =
        testing::loopback_handles_over(win, runtime, "http://127.0.0.1:" + std::to_string(refusing.port()));
    app::SessionTaskLinks tasks = context.session_tasks();
    tasks.recheck_first = 20ms;
    tasks.recheck_longest = 100ms;
    const auto reports = std::make_shared<CatalogueReports>();
    app::spawn_catalog_task(tasks, reports);
    // The port is still bound without a listener, so the first attempt must fail before the server
    // is brought up below.
    ASSERT_TRUE(wait_until([&] { return !reports->failures.empty(); }));
    EXPECT_EQ(reports->failures.front(), "Não foi possível conectar à loja Orvek Studios");

    // The socket is closed first so that the server can bind the same port. The task is not
    // started again: the games have to come from its own next attempt.
    refusing.release();
    testing::FakeBackend later(testing::FakeBackend::Options{.port = refusing.port()});
    testing::install_demo_world(later);
    ASSERT_TRUE(wait_until([&] { return reports->loaded > 0; }));
    // Stopped while the server, the reports and the window are still alive, since tasks on the
    // runtime may use them.
    runtime.shutdown(2s);
}

// The launcher's services over a server that refuses every connection until `refusing` is released.
class OfflineNotice : public ::testing::Test {
protected:
    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    RefusingPort refusing;
    // Built from refusing, so it must be declared after it; the address stays valid for the server
    // that later takes the port.
    const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port());
    base::Runtime runtime;
    launcher::MainWindowState win{launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    testing::LoopbackHandles context = testing::loopback_handles_over(win, runtime, url);
    const std::shared_ptr<testing::RecordingToasts> toasts = std::make_shared<testing::RecordingToasts>();
    // Last, because its initializer uses the window, the services, the toasts and the handles
    // above.
    const launcher::InstalledAreas areas = launcher::install_launcher_services(
        win, services, app::net_bridge::NetBridge::create({}), toasts, testing::launcher_links(context));
};

// While the session's server cannot be reached the main window says so, once; the server back, the notice
// goes by itself, and it never stays on for the next account.
TEST_F(OfflineNotice, SaysWhileTheServerCannotBeReached) {
    ASSERT_NE(refusing.port(), 0);
    // Opens a session for the closed port and makes it the current one in place of the session
    // before it. Called twice, it stands for a change of account.
    const auto open = [&] {
        auto session = services.account->open_session(context.session_open(), {url, "tok", "u-1"}, "online");
        context.sessions->replace(session);
        return session;
    };
    open();
    EXPECT_FALSE(win.server_unreachable()) << "not before an attempt failed";
    ASSERT_TRUE(wait_until([&] { return win.server_unreachable(); }));

    // The next account's connection speaks for itself.
    open();
    // The notice raised by the first session must be gone as soon as the second replaces it, and
    // comes back only when the new connection has failed too.
    EXPECT_FALSE(win.server_unreachable());
    ASSERT_TRUE(wait_until([&] { return win.server_unreachable(); }));

    // The server back: the next attempt is up, and the notice goes.
    refusing.release();
    testing::FakeBackend later(testing::FakeBackend::Options{.port = refusing.port()});
    ASSERT_TRUE(wait_until([&] { return !win.server_unreachable(); }));
    // A handshake seen by the server shows that the notice went because a connection was made.
    EXPECT_GE(later.realtime_handshakes(), 1u);
    // The session is dropped before the runtime is stopped, with the server still there to see its
    // connection end.
    context.sessions->clear();
    runtime.shutdown(2s);
}

// The friends window says so too: opened while the server cannot be reached, and as the server comes back.
TEST_F(OfflineNotice, TheFriendsWindowSaysWhileTheServerCannotBeReached) {
    ASSERT_NE(refusing.port(), 0);
    *areas.social_links = testing::social_links(context);
    // The stored user has the same id, u-1, as the session opened below, so the friends window and
    // the session belong to one account.
    testing::change_record(context.config, [](core::state::config::LauncherConfig& s) {
        s.auth_user = api::AuthUserInfo{.id = "u-1", .username = "demo", .email = "demo@x"};
    });
    std::unique_ptr<social::FriendsWindowState> shown;
    social::FriendsWindowLinks host;
    // The test owns the window and the controller gets a bare pointer. shown is declared before
    // the controller and so outlives it.
    host.create = [&](std::string&) {
        shown = std::make_unique<social::FriendsWindowState>();
        return shown.get();
    };
    // The window exists only as state here, so showing, hiding and minimizing it do nothing.
    host.show = [](social::FriendsWindowState&) {};
    host.hide = [](social::FriendsWindowState&) {};
    host.minimize = [](social::FriendsWindowState&) {};
    host.restore_launcher = [] {};
    const auto controller = launcher::make_friends_controller(
        win, *areas.social_links, context.game_session(), services, toasts, std::move(host),
        std::make_shared<social::SocialWindows>(), areas.conversations, areas.social_account);
    context.sessions->replace(services.account->open_session(context.session_open(), {url, "tok", "u-1"}, "online"));
    // The failure is known before the window exists, so the window can't learn of it from a later
    // change.
    ASSERT_TRUE(wait_until([&] { return win.server_unreachable(); }));

    controller->show_friends_window();
    ASSERT_NE(shown, nullptr);
    // Checked without waiting: the window has to take over the present state as it opens.
    EXPECT_TRUE(shown->server_unreachable());

    refusing.release();
    testing::FakeBackend later(testing::FakeBackend::Options{.port = refusing.port()});
    // An expectation, not an assertion, so that the session and the runtime are still shut down
    // when it fails.
    EXPECT_TRUE(wait_until([&] { return !shown->server_unreachable(); }));
    context.sessions->clear();
    runtime.shutdown(2s);
}

// Where the first answer already signs out, the test returns before it reads the second, so those
// cases merely repeat it. The names become part of the test names, so they must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Answers, StoredSessionAtStart,
    ::testing::Values(StartCase{"ConnectionRefused", Answer::refused, Answer::accepted},
                      StartCase{"ConnectionRefusedInOfflineMode", Answer::refused, Answer::accepted, true},
                      StartCase{"NeverAnswered", Answer::stalled, Answer::accepted},
                      StartCase{"ServiceUnavailable", Answer::unavailable, Answer::accepted},
                      StartCase{"ServiceUnavailableThenRefused", Answer::unavailable, Answer::unauthorized},
                      StartCase{"Unauthorized", Answer::unauthorized, Answer::unauthorized},
                      StartCase{"UnauthorizedInOfflineMode", Answer::unauthorized, Answer::unauthorized, true},
                      StartCase{"Forbidden", Answer::forbidden, Answer::forbidden}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace halvenport
