// The overlay end to end: a game linked with orvek-sdk alone, started the way the launcher starts
// games, asks the launcher's SDK server for its overlay host, drives the host's windows, and the
// launcher's game-exit step ends the host. Every process is real; the backend is the fake one.

#include "api/client_factory.hpp"
#include "app/net_bridge/launcher_bridge.hpp"
#include "app/overlay_host/launch.hpp"
#include "app/sdk_server/launcher_sdk.hpp"
#include "app/sdk_server/registry.hpp"
#include "app/sdk_server/server.hpp"
#include "base/runtime.hpp"
#include "build_paths.hpp"
#include "core/content/runner.hpp"
#include "fake_backend.hpp"
#include "launcher/launcher_services.hpp"
#include "orvek/protocol.hpp"
#include "poll.hpp"
#include "qt_wait.hpp"
#include "record_edit.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace halvenport::app::overlay_host {
namespace {

using namespace std::chrono_literals;
using test::process_gone;
using test::wait_until;

// The host is a sanitised build starting Qt on a loaded machine; the game gives up on a step after 60 s.
constexpr auto kScriptLimit = 90s;

// The runtime SDK requests run on; it outlives the detached connection threads of the test binary.
base::Runtime& test_runtime() {
    static auto* runtime = new base::Runtime(base::Runtime::Options{.worker_threads = 2});
    return *runtime;
}

// How a child that has ended did so, leaving it unreaped for the launcher's slot: its exit status, or
// the negated signal; none while it runs.
std::optional<int> ended_status(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return std::nullopt;
    return info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
}

// The `overlay_ui` answers a game printed, in order.
std::vector<orvek::OverlayUi> overlay_answers(const std::string& output) {
    std::vector<orvek::OverlayUi> answers;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(R"({"type":"overlay_ui")")) continue;
        const auto message = orvek::decode_server_message(line);
        if (const auto* answer = message ? std::get_if<orvek::OverlayUi>(&message->value) : nullptr)
            answers.push_back(*answer);
    }
    return answers;
}

// The main window's toast, which these games never reach.
struct NoToasts final : ui::Toasts {
    void show(const ui::Toast&) override {}
};

class OverlayGameTest : public ::testing::Test {
protected:
    OverlayGameTest() {
        app::sdk_server::drop_sdk_connections();
        backend.route("GET", "/api/friends",
                      testing::json_reply(200, R"([{"friendship_id":"f-u2","user_id":"u2","account_id":7,)"
                                               R"("username":"amiga","display_name":"Amiga","avatar_url":"",)"
                                               R"("status":"online","current_game_id":null,"rich_presence":null,)"
                                               R"("friendship_status":"accepted","since":"2025"}])"));
        backend.route("GET", "/api/chat/*", testing::json_reply(200, "[]"));
        backend.route("POST", "/api/chat/*",
                      testing::json_reply(201, R"({"id":"m1","sender_id":"u1","sender_username":"demo",)"
                                               R"("sender_display_name":"Demo","sender_avatar_letter":"D",)"
                                               R"("recipient_id":"u2","content":"oi","is_me":true,)"
                                               R"("created_at":"2025-03-09T18:07:12Z"})"));
        app::sdk_server::install_sdk_services(
            services.game, toasts, services.bridge, [](const std::string&) {}, nullptr);
        // What the realtime connection would carry; typing in a chat window ends up here.
        services.game->send_typing_notice = [this](const std::string& user_id, bool is_typing) {
            const std::lock_guard lock(m_mutex);
            m_typing.push_back(user_id + (is_typing ? " typing" : " stopped"));
        };
        services.game->send_game_invite = [this](const std::string& username, const std::string& game_id,
                                                 const std::string& game_name, const std::string& connect_string) {
            const std::lock_guard lock(m_mutex);
            m_invites.push_back(username + " " + game_id + " " + game_name + " " + connect_string);
            return true;
        };
        // The launcher's wiring, with the built executable as the host's program.
        app::net_bridge::install_bridge_services(*services.bridge, app::net_bridge::NetBridge::create({}),
                                                 services.game);
        install_overlay_host_services(*services.game, {.program = test::build::halvenport_exe,
                                                       .sdk_endpoint = sdk_socket(),
                                                       .endpoint_path = [dir = dir.path()](std::string_view id) {
                                                           return (dir / ("ui-" + std::string(id) + ".sock")).string();
                                                       }});
        halvenport::testing::change_record(config_file, [&](core::state::config::LauncherConfig& state) {
            state.api_url = backend.base_url() + "/";
            state.auth_user = api::AuthUserInfo{.id = "u1", .username = "demo", .display_name = "Demo"};
        });
        sessions->replace(std::make_shared<Session>(SessionAccount{backend.base_url() + "/", "session-token", "u1"},
                                                    SessionClients{}));
        start_session("first-session-token");
        auto listener = app::sdk_server::SdkListener::bind(sdk_socket());
        EXPECT_TRUE(listener.has_value()) << listener.error();
        m_listener = std::move(*listener);
        m_serving = std::thread([this] {
            m_listener->serve({.runtime = test_runtime().executor(),
                               .config = config_file,
                               .sessions = sessions,
                               .games = games,
                               .services = {toasts, services.game, services.bridge},
                               .clients = clients});
        });
    }

    ~OverlayGameTest() override {
        for (auto& game : m_games) {
            if (game.status) continue;
            ::kill(game.pid, SIGKILL);
            ::waitpid(game.pid, nullptr, 0);
        }
        // A host still recorded is killed and reaped, as at a game's exit.
        services.bridge->end_game_networking();
        m_listener->stop();
        m_serving.join();
        app::sdk_server::drop_sdk_connections();
        QCoreApplication::processEvents();
    }

    struct Game {
        pid_t pid = -1;
        std::filesystem::path log_path;
        std::optional<int> status;  // once it has ended and was reaped (-1 when it never started)

        std::string output() const { return test::read_text(log_path); }
        bool ended() {
            int raw = 0;
            if (!status && ::waitpid(pid, &raw, WNOHANG) == pid)
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            return status.has_value();
        }
        // Waits for the line, or for the game to end without it.
        bool printed(const std::string& line) {
            wait_until([&] { return output().find(line + "\n") != std::string::npos || ended(); }, kScriptLimit);
            return output().find(line + "\n") != std::string::npos;
        }
    };

    // The running game session a started game belongs to, as the launcher records it.
    void start_session(const std::string& ipc_token) {
        m_ipc_token = ipc_token;
        games->set_running({.game_id = "emberfold",
                            .ipc_token = ipc_token,
                            .game_name = "Emberfold",
                            .app_id = 1002,
                            .user_id = "u1"});
    }

    // What the launcher does once the game process has exited.
    void end_session() {
        games->end();
        services.bridge->end_game_networking();
    }

    // Starts the test game as the launcher starts games, with the script's steps as its arguments (or
    // another game with its own arguments).
    Game& start_game(std::vector<std::string> steps,
                     const std::filesystem::path& program = std::filesystem::path(test::build::overlay_test_game_exe)) {
        core::content::runner::GameLaunchRequest request;
        request.args = std::move(steps);
        request.env = {{"ORVEK_SDK_ENDPOINT", sdk_socket()},
                       {"ORVEK_LAUNCHER_IPC_TOKEN", m_ipc_token},
                       {"ORVEK_GAME_ID", "emberfold"}};
        request.game_id = "emberfold";
        request.install_dir = program.parent_path();
        request.exec = program.filename().string();
        auto process = core::content::runner::spawn_game_process(request);
        EXPECT_TRUE(process.has_value()) << (process ? "" : process.error().text);
        auto& game = m_games.emplace_back();
        // A game that did not start counts as ended, so nothing waits for or signals its pid.
        game = process ? Game{.pid = process->pid, .log_path = process->log_path} : Game{.status = -1};
        return game;
    }

    // The hosts the launcher started, in order, as its log names them.
    std::vector<pid_t> started_hosts() const {
        std::vector<pid_t> pids;
        const std::string text = logs.text();
        const std::regex started("Overlay UI host started pid=([0-9]+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), started); it != std::sregex_iterator(); ++it)
            pids.push_back(static_cast<pid_t>(std::stol((*it)[1].str())));
        return pids;
    }

    std::string sdk_socket() const { return (dir / "sdk.sock").string(); }

    // What the hosts logged, for a failure's message.
    std::string host_logs() const {
        std::string text;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "logs", ignored))
            if (entry.path().filename().string().starts_with("halvenport")) text += test::read_text(entry.path());
        return text;
    }

    std::vector<std::string> typing_notices() {
        const std::lock_guard lock(m_mutex);
        return m_typing;
    }

    std::vector<std::string> invites() {
        const std::lock_guard lock(m_mutex);
        return m_invites;
    }

    // Checks an answer's endpoint and token as the launcher makes them.
    void expect_well_formed(const orvek::OverlayUi& answer) const {
        const std::filesystem::path endpoint(answer.endpoint);
        EXPECT_EQ(endpoint.parent_path(), dir.path());
        EXPECT_TRUE(std::regex_match(endpoint.filename().string(), std::regex("ui-[0-9a-f]{16}\\.sock")))
            << answer.endpoint;
        EXPECT_TRUE(std::regex_match(answer.token, std::regex("[0-9a-f]{64}"))) << answer.token;
    }

    test::TempDir dir;
    // Game logs and the hosts' own logs go here.
    test::ScopedEnv logs_dir{"HALVENPORT_LOGS_DIR", (dir / "logs").c_str()};
    test::LogCapture logs;
    testing::FakeBackend backend;
    std::shared_ptr<const core::state::ConfigFile> config_file = std::make_shared<const core::state::ConfigFile>();
    std::shared_ptr<app::game_session::GameActivity> games = std::make_shared<app::game_session::GameActivity>();
    std::shared_ptr<SessionSource> sessions = std::make_shared<SessionSource>();
    api::Clients clients = api::make_clients();
    halvenport::launcher::LauncherServices services;
    std::shared_ptr<ui::Toasts> toasts = std::make_shared<NoToasts>();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_typing;
    std::vector<std::string> m_invites;
    std::string m_ipc_token;
    std::list<Game> m_games;  // stable addresses for the references start_game hands out
    std::unique_ptr<app::sdk_server::SdkListener> m_listener;
    std::thread m_serving;
};

TEST_F(OverlayGameTest, AGameOpensFriendsAtItsScaleDrivesThemAndItsHostEndsWhenItLeaves) {
    auto& game = start_game({"ask", "connect=1.5", "open-friends", "await=window_opened", "await=frame",
                             // Once the friend's row shows (its avatar unlike the list's empty background
                             // below it), a click on the row opens the chat with her.
                             "await-drawn=1,38,221,38,450", "click=1,100,230", "await=window_opened",
                             // A message typed into the chat's field and sent with Enter.
                             "click=2,174,505", "type=2,oi", "key=2,enter",
                             // The close button at the right end of the friends window's title bar.
                             "click=1,326,18", "await=window_closed", "leave", "stay"});
    ASSERT_TRUE(game.printed("staying")) << game.output() << host_logs();
    const std::string output = game.output();

    const auto answers = overlay_answers(output);
    ASSERT_EQ(answers.size(), 2u) << output;
    EXPECT_EQ(answers[0].endpoint, answers[1].endpoint);
    EXPECT_EQ(answers[0].token, answers[1].token);
    expect_well_formed(answers[0]);

    EXPECT_NE(output.find(R"({"type":"window_opened","window":1,"title":"Amigos","width":340,"height":600,)"
                          R"("min_width":300,"min_height":480,"drag_height":36,"drag_right_inset":100})"
                          "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("frame window=1 image=510x900 rect=0,0,510x900\n"), std::string::npos) << output;
    EXPECT_NE(output.find(R"({"type":"window_opened","window":2,"title":"Chat - Amiga","width":440,"height":540,)"
                          R"("min_width":380,"min_height":480,"drag_height":60,"drag_right_inset":80})"
                          "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(R"({"type":"window_closed","window":1})"
                          "\n"),
              std::string::npos)
        << output;
    // The host is an SDK client of the game's session: the friend list came from the backend, and the
    // typed message went there through the launcher.
    const auto friends = backend.requests_to("/api/friends");
    ASSERT_FALSE(friends.empty());
    EXPECT_EQ(friends.front().header("authorization"), "Bearer session-token");
    const auto sent_messages = [&] {
        std::vector<std::string> bodies;
        for (const auto& request : backend.requests_to("/api/chat/u2"))
            if (request.method == "POST") bodies.push_back(request.body);
        return bodies;
    };
    ASSERT_TRUE(wait_until([&] { return !sent_messages().empty(); }));
    EXPECT_EQ(sent_messages(), std::vector<std::string>{R"({"content":"oi"})"});
    const auto typing = typing_notices();
    ASSERT_FALSE(typing.empty());
    EXPECT_EQ(typing.front(), "u2 typing");
    EXPECT_EQ(typing.back(), "u2 stopped");

    // The game has left the overlay but still runs: the host ends by itself, and cleanly.
    const auto hosts = started_hosts();
    ASSERT_EQ(hosts.size(), 1u);
    ASSERT_TRUE(wait_until([&] { return ended_status(hosts[0]).has_value(); }, kScriptLimit));
    EXPECT_EQ(ended_status(hosts[0]), 0);
    EXPECT_FALSE(std::filesystem::exists(answers[0].endpoint));
    EXPECT_FALSE(game.ended()) << game.output();
}

TEST_F(OverlayGameTest, AWorldTheGameHostsShowsInTheFriendsWindowAndItsInvitationReachesTheLauncher) {
    auto& game = start_game({"ask", "connect=1", "open-friends", "await=window_opened",
                             // The friend's row, before the game hosts anything.
                             "await-drawn=1,38,221,38,450",
                             // Hosting a world puts "Convidar" on the row of a friend who is online, left
                             // of the profile and chat buttons; its click invites her.
                             "host=127.0.0.1:7777", "await-drawn=1,220,230,180,230", "click=1,220,230", "stay"});
    ASSERT_TRUE(game.printed("staying")) << game.output() << host_logs();
    ASSERT_TRUE(wait_until([&] { return !invites().empty(); }, kScriptLimit)) << game.output() << host_logs();
    EXPECT_EQ(invites(), std::vector<std::string>{"amiga emberfold Emberfold p2p:u1"});
}

TEST_F(OverlayGameTest, TheSdkExampleGameOpensTheFriendsWindowThroughItsOverlayHost) {
    auto& game = start_game({"--wait=90"}, test::build::example_game_exe);
    ASSERT_TRUE(game.printed("done")) << game.output() << host_logs();
    const std::string output = game.output();
    const auto answers = overlay_answers(output);
    ASSERT_EQ(answers.size(), 1u) << output;
    EXPECT_EQ(answers[0].request_id, 3u) << "after the friends and the statistics";
    expect_well_formed(answers[0]);
    // The overlay's lines come from a thread of the game's own, so the launcher's answers may come
    // between them.
    const auto connected = output.find("overlay connected\n");
    EXPECT_NE(connected, std::string::npos) << output;
    EXPECT_NE(output.find(R"({"type":"window_opened","window":1,"title":"Amigos","width":340,"height":600,)"
                          R"("min_width":300,"min_height":480,"drag_height":36,"drag_right_inset":100})"
                          "\n",
                          connected),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("friends window drawn: 340x600 pixels\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("no overlay"), std::string::npos) << output;
    ASSERT_TRUE(wait_until([&] { return game.ended(); }, kScriptLimit));
    EXPECT_EQ(game.status, 0) << output;
}

TEST_F(OverlayGameTest, TheGameExitStepKillsTheHostAndTheNextGameGetsANewOne) {
    // The game asks for its overlay and exits without ever connecting: its host is still waiting for it.
    auto& first = start_game({"ask"});
    ASSERT_TRUE(first.printed("done")) << first.output();
    ASSERT_TRUE(wait_until([&] { return first.ended(); }, kScriptLimit));
    EXPECT_EQ(first.status, 0) << first.output();
    const auto first_answers = overlay_answers(first.output());
    ASSERT_EQ(first_answers.size(), 2u) << first.output();
    EXPECT_EQ(first_answers[0].token, first_answers[1].token);
    const auto hosts = started_hosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_FALSE(ended_status(hosts[0]).has_value());
    EXPECT_TRUE(app::sdk_server::sdk_games_connected());

    end_session();
    EXPECT_TRUE(process_gone(hosts[0])) << "killed and reaped";
    EXPECT_FALSE(app::sdk_server::sdk_games_connected()) << "the exited game's connection is forgotten";

    start_session("second-session-token");
    auto& second = start_game({"ask"});
    ASSERT_TRUE(second.printed("done")) << second.output();
    const auto second_answers = overlay_answers(second.output());
    ASSERT_EQ(second_answers.size(), 2u) << second.output();
    expect_well_formed(second_answers[0]);
    EXPECT_EQ(second_answers[0].token, second_answers[1].token);
    EXPECT_NE(second_answers[0].endpoint, first_answers[0].endpoint);
    EXPECT_NE(second_answers[0].token, first_answers[0].token);
    EXPECT_EQ(started_hosts().size(), 2u);
}

}  // namespace
}  // namespace halvenport::app::overlay_host
