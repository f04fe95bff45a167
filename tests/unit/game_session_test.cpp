#include "app/game_session.hpp"
#include "record_edit.hpp"

#include "account/account_state.hpp"
#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "core/content/cloud_sync.hpp"
#include "core/content/runner.hpp"
#include "core/content/running_record.hpp"
#include "core/state/account_settings.hpp"
#include "fake_backend.hpp"
#include "fake_cloud.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/window_toasts.hpp"
#include "library/library_controller.hpp"
#include "library/library_state.hpp"
#include "library/library_wiring.hpp"
#include "library/session_card.hpp"
#include "qt_wait.hpp"
#include "recording_connection.hpp"
#include "recording_toasts.hpp"
#include "run_task.hpp"
#include "social/presence_controller.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace hc = halvenport::core;
namespace gs = halvenport::app::game_session;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using halvenport::test::wait_until;

// name=value lines as the game wrote them.
std::map<std::string, std::string> read_variables(const fs::path& path) {
    std::map<std::string, std::string> values;
    std::istringstream lines(halvenport::test::read_text(path));
    for (std::string line; std::getline(lines, line);) {
        if (auto eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The first reading is the session's start; every later one is `length` after it.
gs::SessionClock session_of(std::chrono::seconds length) {
    auto start = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    return {.now =
                [start, length] {
                    if (!*start) {
                        *start = std::chrono::steady_clock::time_point(1h);
                        return **start;
                    }
                    return **start + length;
                },
            .sleep = [](const halvenport::base::Runtime&, std::chrono::seconds) { std::this_thread::sleep_for(5ms); }};
}

// The library's card for the session, with the titles the session showed on it, on the UI thread.
struct WatchedCard final : gs::SessionCardServices {
    explicit WatchedCard(std::shared_ptr<gs::SessionCardServices> card) : card(std::move(card)) {}
    void select_game(const std::string& game_id) override { card->select_game(game_id); }
    void show_launch_status(const std::string& game_id, const gs::LaunchStatus& status,
                            const gs::GameActivity& games) override {
        shown_titles.push_back(status.title);
        card->show_launch_status(game_id, status, games);
    }
    void show_last_played(const std::string& game_id, const std::string& playtime) override {
        card->show_last_played(game_id, playtime);
    }

    std::shared_ptr<gs::SessionCardServices> card;
    std::vector<std::string> shown_titles;
};

class GameSessionTest : public ::testing::Test {
protected:
    GameSessionTest() {
        m_backend.route("POST", "/api/users/me/playtime", halvenport::testing::json_reply(200, "{}"));
        // The game writes its arguments and environment, then waits until the test lets it go.
        const fs::path game = m_dir / "game" / "run.sh";
        fs::create_directories(game.parent_path());
        std::ofstream(game) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (m_dir / "args").string() << "'\n"
                            << "env | grep '^ORVEK_' > '" << (m_dir / "env").string() << ".tmp'\n"
                            << "mv '" << (m_dir / "env").string() << ".tmp' '" << (m_dir / "env").string() << "'\n"
                            << "echo $$ > '" << (m_dir / "pid").string() << "'\n"
                            << "while [ ! -e '" << (m_dir / "quit").string() << "' ]; do sleep 0.02; done\n";
        fs::permissions(game, fs::perms(0755));

        m_services.bridge->end_game_networking = [this] { ++m_networking_ends; };
        m_services.bridge->is_hosting_game = [] { return false; };
        m_library = halvenport::library::install_library_services(*m_services.library);
        halvenport::app::game_session::install_game_session_services(*m_services.game, session_services());
        m_links.runtime = &m_runtime;
        m_links.config = m_state;
        m_links.sessions = m_sessions;
        m_links.clients = halvenport::api::make_clients();
        m_links.content_activity = std::make_shared<hc::content::ContentActivity>();
        m_links.game_activity = std::make_shared<gs::GameActivity>();
        m_window.library().set_selected_game_id(QStringLiteral("nebula"));
        halvenport::testing::change_record(m_state, [this](hc::state::config::LauncherConfig& s) {
            s.api_url = m_backend.base_url();
            s.path_override = m_dir / "config.json";
        });
        m_presence = std::make_shared<halvenport::social::PresenceController>(
            halvenport::social::PresenceLinks{
                .sessions = m_sessions,
                .settings = hc::state::PresenceSettingsWriter(m_state),
                .running_game = [activity = m_links.game_activity] { return activity->running_game(); },
                .bridge = m_services.bridge,
                .social = nullptr},
            halvenport::launcher::main_window_presence(m_window), m_recording_toasts);
        m_sync_presence = [presence = m_presence] { presence->sync(); };
    }

    ~GameSessionTest() override {
        std::ofstream(m_dir / "quit") << "";
        // A test that quit has seen its game to the end itself.
        if (!m_runtime.stopping()) {
            wait_until([this] { return !busy(); });
            settle();
            m_runtime.shutdown();
        }
        QCoreApplication::processEvents();
    }

    // Lets the requests that follow a session end before the runtime goes: the cloud upload gives up
    // its place once it is done, and a report already answered finishes at once.
    void settle() {
        auto claim = hc::content::cloud_sync::claim_cloud_sync("u-1", "nebula");
        halvenport::testing::run_task(m_runtime, claim.wait_turn());
        QThread::msleep(50);
    }

    void sign_in(bool offline = false) {
        halvenport::testing::change_record(m_state, [offline](hc::state::config::LauncherConfig& s) {
            s.auth_user = halvenport::api::AuthUserInfo{.id = "u-1", .username = "ana"};
            hc::state::config::account_settings_for(s, "u-1")->offline_mode = offline;
        });
        auto session = std::make_shared<halvenport::app::Session>(
            halvenport::app::SessionAccount{m_backend.base_url(), "session-token", "u-1"},
            halvenport::app::SessionClients{});
        // The session's connection is the recording one the presence is published on.
        session->connect_realtime(
            [this](std::string_view, const halvenport::api::SessionToken&, hc::realtime::RealtimeEventHandler,
                   std::function<void()>) { return hc::realtime::RealtimeConnectionPtr(m_connection); });
        // Up, as after its handshake.
        session->events().link_changed(hc::realtime::LinkState::up);
        m_sessions->replace(std::move(session));
    }

    halvenport::app::GameSessionRequest request() const {
        return {.game_id = "nebula",
                .game_name = "Nebula Drift",
                .install_dir = (m_dir / "game").string(),
                .exec = "run.sh",
                .session_args = {"+connect", "10.0.0.2:7777"},
                .session_env = {{"ORVEK_SERVER", "10.0.0.2:7777"}},
                .rich_presence = "Jogando Nebula Drift",
                .status_title = "Jogo em execução",
                .status_detail = "Divirta-se!",
                .app_id = 42};
    }

    void launch(gs::SessionClock clock = session_of(5s)) {
        gs::request_game_launch(m_links, session_services(), request(), std::move(clock));
    }
    gs::GameSessionPeerLinks session_services() const {
        return {.toasts = m_recording_toasts,
                .game_started = m_sync_presence,
                .game_exited =
                    [sync_presence = m_sync_presence, library = m_library] {
                        sync_presence();
                        if (auto controller = library->controller()) controller->refresh_achievements();
                    },
                .bridge = m_services.bridge,
                .view = m_watched_card,
                .play_time = halvenport::core::state::PlayTimeWriter(m_state)};
    }
    bool busy() { return m_links.game_activity->busy(); }
    bool game_started() { return fs::exists(m_dir / "env"); }
    void end_game() {
        std::ofstream(m_dir / "quit") << "";
        ASSERT_TRUE(wait_until([this] { return !busy() && m_window.library().status_text() == "Pronto para jogar"; }));
    }
    std::vector<std::uint64_t> reported_seconds() const {
        std::vector<std::uint64_t> seconds;
        for (const auto& r : m_backend.requests_to("/api/users/me/playtime"))
            seconds.push_back(nlohmann::json::parse(r.body).at("seconds").get<std::uint64_t>());
        return seconds;
    }

    halvenport::test::TempDir m_dir;
    halvenport::test::ScopedEnv m_logs{"HALVENPORT_LOGS_DIR", (m_dir / "logs").c_str()};
    halvenport::test::ScopedEnv m_runtime_dir{"XDG_RUNTIME_DIR", m_dir.path().c_str()};
    halvenport::testing::FakeBackend m_backend;
    halvenport::base::Runtime m_runtime{halvenport::base::Runtime::Options{.worker_threads = 2}};
    std::shared_ptr<const hc::state::ConfigFile> m_state = std::make_shared<const hc::state::ConfigFile>();
    halvenport::launcher::MainWindowState m_window{halvenport::launcher::make_main_window_pages()};
    std::shared_ptr<halvenport::library::SessionCard> m_card =
        std::make_shared<halvenport::library::SessionCard>(m_window.library());
    halvenport::launcher::LauncherServices m_services = halvenport::launcher::LauncherServices{};
    // The presence, published again as a game starts and ends.
    std::shared_ptr<halvenport::social::PresenceController> m_presence;
    std::function<void()> m_sync_presence;
    std::shared_ptr<halvenport::library::LibraryServiceLinks> m_library;
    std::shared_ptr<halvenport::app::SessionSource> m_sessions = std::make_shared<halvenport::app::SessionSource>();
    gs::GameSessionLinks m_links;
    std::shared_ptr<halvenport::testing::RecordingToasts> m_recording_toasts =
        std::make_shared<halvenport::testing::RecordingToasts>();
    std::shared_ptr<halvenport::testing::RecordingConnection> m_connection =
        std::make_shared<halvenport::testing::RecordingConnection>();
    int m_networking_ends = 0;
    std::shared_ptr<WatchedCard> m_watched_card = std::make_shared<WatchedCard>(m_card);
};

// One game at a time: a launch is refused while another is under way or a game runs, and the game
// counts as launched or running from its launch until the session ends.
TEST(GameActivity, OneLaunchOrGameAtATimeUntilItEnds) {
    gs::GameActivity games;
    EXPECT_FALSE(games.busy());
    games.set_rich_presence("ignored while no game runs");
    EXPECT_FALSE(games.running_game().has_value());

    ASSERT_TRUE(games.begin_launch("nebula"));
    EXPECT_FALSE(games.begin_launch("nebula"));
    EXPECT_FALSE(games.begin_launch("emberfold"));
    EXPECT_TRUE(games.busy());
    EXPECT_FALSE(games.running_game().has_value()) << "still launching";

    games.set_running({.game_id = "nebula", .ipc_token = "t", .game_name = "Nebula Drift"});
    EXPECT_FALSE(games.begin_launch("emberfold"));
    games.set_rich_presence("Na fase 3");
    EXPECT_EQ(games.running_game()->rich_presence, std::optional<std::string>("Na fase 3"));
    const struct {
        const char* game_id;
        bool launched_or_running;
    } cases[] = {{"nebula", true}, {"emberfold", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(games.launched_or_running(c.game_id), c.launched_or_running) << c.game_id;

    games.end();
    EXPECT_FALSE(games.busy());
    EXPECT_FALSE(games.launched_or_running("nebula"));
    EXPECT_TRUE(games.begin_launch("emberfold"));
}

TEST_F(GameSessionTest, SignedInGameGetsItsVariablesAndArgumentsAndTheSessionIsRecordedWhileItRuns) {
    sign_in();
    halvenport::testing::change_record(m_state,
                                       [](hc::state::config::LauncherConfig& s) { s.extra_args = {"-windowed"}; });
    launch();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));

    const auto env = read_variables(m_dir / "env");
    const auto token = m_links.game_activity->running_game()->ipc_token;
    EXPECT_EQ(env.at("ORVEK_GAME_ID"), "nebula");
    EXPECT_EQ(env.at("ORVEK_API_URL"), m_backend.base_url());
    EXPECT_EQ(env.at("ORVEK_LAUNCHER_IPC_TOKEN"), token);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(env.at("ORVEK_SDK_ENDPOINT"), (m_dir / "halvenport" / "sdk.sock").string());
    EXPECT_EQ(env.at("ORVEK_USERNAME"), "ana");
    EXPECT_EQ(env.at("ORVEK_USER_ID"), "u-1");
    EXPECT_EQ(env.at("ORVEK_SERVER"), "10.0.0.2:7777");
    EXPECT_EQ(halvenport::test::read_text(m_dir / "args"), "-windowed\n--username\nana\n+connect\n10.0.0.2:7777\n");

    ASSERT_TRUE(wait_until([this] { return m_window.library().status_text() == "Jogo em execução"; }));
    EXPECT_EQ(m_window.library().selected_game_action_label(), "JOGANDO...");
    EXPECT_TRUE(wait_until([this] { return m_window.account().presence_status() == "in_game"; }));
    EXPECT_EQ(m_window.account().chosen_presence_status(), "online");
    EXPECT_FALSE(m_window.library().selected_game_action_enabled());
    const auto running = m_links.game_activity->running_game();
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->game_name, "Nebula Drift");
    EXPECT_EQ(running->app_id, 42u);

    // A second launch while the game runs changes nothing.
    gs::request_game_launch(m_links, session_services(), request(), session_of(5s));
    EXPECT_EQ(m_links.game_activity->running_game()->ipc_token, token);

    end_game();
    EXPECT_EQ(m_window.library().selected_game_action_label(), "JOGAR");
    EXPECT_TRUE(m_window.library().selected_game_action_enabled());
    const auto presences = m_connection->presences();
    ASSERT_EQ(presences.size(), 2u);
    EXPECT_EQ(presences[0], (hc::realtime::ws::SetPresence{"in_game", "nebula", 42, "Jogando Nebula Drift"}));
    EXPECT_EQ(presences[1], (hc::realtime::ws::SetPresence{"online", {}, {}, {}}));
    EXPECT_TRUE(wait_until([this] { return m_window.account().presence_status() == "online"; }));
    EXPECT_EQ(m_networking_ends, 1);
    // Online with a session: the saves were looked up before the game and after it.
    settle();
    EXPECT_EQ(m_backend.requests_to("/api/cloud/nebula").size(), 2u);
}

TEST_F(GameSessionTest, PlayTimeIsReportedFromAMinuteAndCappedAtADay) {
    sign_in();
    struct Case {
        std::chrono::seconds length;
        std::vector<std::uint64_t> reported;
    };
    for (const auto& c : {Case{59s, {}}, Case{60s, {60}}, Case{30h, {86400}}}) {
        m_backend.clear_requests();
        fs::remove(m_dir / "quit");
        fs::remove(m_dir / "env");
        const auto before = m_state->read([](const hc::state::config::LauncherConfig& s) {
            return hc::state::config::playtime_of(s, "u-1", "nebula");
        });
        launch(session_of(c.length));
        ASSERT_TRUE(wait_until([this] { return game_started(); }));
        end_game();
        ASSERT_TRUE(wait_until([&] { return reported_seconds().size() == c.reported.size(); })) << c.length.count();
        QThread::msleep(50);
        EXPECT_EQ(reported_seconds(), c.reported) << c.length.count();
        const auto after = m_state->read([](const hc::state::config::LauncherConfig& s) {
            return hc::state::config::playtime_of(s, "u-1", "nebula");
        });
        // A minute's flush while running, then at least one second at exit.
        EXPECT_GE(after - before, static_cast<std::uint64_t>(c.length.count())) << c.length.count();
        EXPECT_LE(after - before, static_cast<std::uint64_t>(c.length.count()) + 1) << c.length.count();
    }
    EXPECT_NE(m_window.library().selected_game_last_played(), "Nunca jogado");
}

// The play time is the account's that played: another account signed in when the game ends gets none of
// it, on its card or in its record.
TEST_F(GameSessionTest, PlayTimeIsTheAccountsThatPlayedAndShowsOnlyOnItsCard) {
    sign_in();
    m_window.library().set_selected_game_last_played(QStringLiteral("Nunca jogado"));
    launch(session_of(90s));
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    halvenport::testing::change_record(m_state, [](hc::state::config::LauncherConfig& s) {
        s.auth_user = halvenport::api::AuthUserInfo{.id = "u-2", .username = "amiga"};
    });
    end_game();
    const auto [demos, amigas] = m_state->read([](const hc::state::config::LauncherConfig& s) {
        return std::pair(hc::state::config::playtime_of(s, "u-1", "nebula"),
                         hc::state::config::playtime_of(s, "u-2", "nebula"));
    });
    EXPECT_GE(demos, 90u);
    EXPECT_EQ(amigas, 0u);
    EXPECT_EQ(m_window.library().selected_game_last_played(), "Nunca jogado") << "demo's play time on amiga's card";
}

// The quit does not wait for the game, which goes on (it is the user's), and nothing more of its session is
// recorded: the end of the game, later, changes neither the record nor the backend's play time.
TEST_F(GameSessionTest, AQuitLeavesTheGameRunningAndRecordsNothingMoreOfItsSession) {
    sign_in();
    launch(gs::SessionClock{});
    ASSERT_TRUE(wait_until([this] { return game_started() && fs::exists(m_dir / "pid"); }));
    const pid_t game = std::stoi(halvenport::test::read_text(m_dir / "pid"));
    EXPECT_NE(::getsid(game), ::getsid(0)) << "a closing terminal would end the game with the launcher";
    const auto before = m_state->copy();

    // Far longer than the watch's step: the watch ends at the stop, not on its next look at the game.
    m_runtime.shutdown(std::chrono::seconds(30));
    EXPECT_EQ(m_runtime.blocking_thread_count(), 0u) << "the watch still follows the game";
    EXPECT_EQ(::kill(game, 0), 0) << "the game goes on after the quit";

    std::ofstream(m_dir / "quit") << "";
    int status = 0;
    ASSERT_EQ(::waitpid(game, &status, 0), game) << "nobody else reaps the game";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(m_state->copy().account_settings, before.account_settings);
    EXPECT_TRUE(reported_seconds().empty());
    EXPECT_TRUE(m_links.game_activity->busy()) << "the session is left as the quit found it";
}

TEST_F(GameSessionTest, OfflineSessionKeepsTheUserButSyncsAndReportsNothing) {
    sign_in(/*offline=*/true);
    launch(session_of(2h));
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    EXPECT_EQ(read_variables(m_dir / "env").at("ORVEK_USERNAME"), "ana");
    end_game();
    QThread::msleep(100);
    EXPECT_TRUE(reported_seconds().empty());
    EXPECT_TRUE(m_recording_toasts->shown.empty());
    EXPECT_TRUE(m_backend.requests().empty());
}

// A game whose record cannot be written (a file where the records' folder belongs) runs all the same, and
// the user hears once that a quit now would leave it unknown to the next launcher.
TEST_F(GameSessionTest, ARunningGameThatCannotBeOnRecordIsToldOnce) {
    const halvenport::test::LogCapture logs;
    std::ofstream(m_dir / "records") << "not a folder";
    m_links.running_records = std::make_shared<const hc::content::running::RunningGameRecords>(m_dir / "records");
    sign_in();
    launch();
    const auto told = [this] {
        std::vector<halvenport::ui::Toast> found;
        for (const auto& toast : m_recording_toasts->shown)
            if (toast.title == "Jogo sem registro") found.push_back(toast);
        return found;
    };
    ASSERT_TRUE(wait_until([&] { return game_started() && !told().empty(); }));
    end_game();
    settle();
    ASSERT_TRUE(wait_until([this] { return !busy(); }));
    const auto shown = told();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "warning");
    EXPECT_EQ(shown[0].message,
              "Se você fechar o Halvenport agora, ele não saberá que o jogo está aberto ao iniciar de novo.");
    EXPECT_EQ(logs.count("The running game is not on record; a launcher started after a quit will not know it"), 1u);
}

// A game an earlier launcher left running that ends while no one is signed in keeps its saves here, and the
// log says so.
TEST_F(GameSessionTest, AnAdoptedGameThatEndsWhileNoOneIsSignedInSaysItsSavesStayHere) {
    const halvenport::test::LogCapture logs;
    auto earlier =
        hc::content::runner::spawn_game_process({.game_id = "nebula", .install_dir = m_dir / "game", .exec = "run.sh"});
    ASSERT_TRUE(earlier.has_value()) << earlier.error().text;
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    const auto identity = hc::content::running::identify_process(earlier->pid);
    ASSERT_TRUE(identity.has_value());
    m_links.running_records = std::make_shared<const hc::content::running::RunningGameRecords>(m_dir / "records");
    ASSERT_TRUE(m_links.running_records->write(
        {.game_id = "nebula", .process = *identity, .install_dir = (m_dir / "game").string(), .user_id = "u-1"}));
    gs::adopt_running_games(m_links, session_services(), session_of(5s));
    ASSERT_TRUE(busy());
    end_game();
    int status = 0;
    EXPECT_EQ(::waitpid(earlier->pid, &status, 0), earlier->pid);
    EXPECT_EQ(logs.count("Cloud save upload skipped: no account is signed in; the saves stay on this computer"), 1u)
        << logs.text();
    EXPECT_TRUE(m_backend.requests_to("/api/users/me/playtime").empty());
}

TEST_F(GameSessionTest, MissingExecutableFailsTheStartAndAllowsTheNextLaunch) {
    auto broken = request();
    broken.exec = "missing.x86_64";
    gs::request_game_launch(m_links, session_services(), broken, session_of(1s));
    ASSERT_TRUE(wait_until([this] { return m_window.library().status_text() == "Erro ao abrir jogo"; }));
    EXPECT_EQ(m_window.library().status_detail_text().toStdString(),
              "Executável não encontrado em: " + (m_dir / "game" / "missing.x86_64").string());
    EXPECT_EQ(m_window.library().selected_game_action_label(), "JOGAR");
    EXPECT_FALSE(busy());
    EXPECT_TRUE(m_connection->presences().empty());

    launch();
    EXPECT_TRUE(wait_until([this] { return game_started(); }));
    end_game();
}

TEST_F(GameSessionTest, LaunchIsRefusedWhileTheGameIsBeingMovedOrAnotherIsLaunching) {
    {
        auto move = m_links.content_activity->begin_move("nebula");
        ASSERT_TRUE(move.has_value());
        launch();
        EXPECT_FALSE(busy());
    }
    ASSERT_TRUE(m_links.game_activity->begin_launch("other"));
    gs::request_game_launch(m_links, session_services(), request(), session_of(1s));
    // The guard decides before it returns: a launch it took would be on record now.
    EXPECT_FALSE(m_links.game_activity->launched_or_running("nebula"));
    EXPECT_FALSE(game_started());
    m_links.game_activity->end();
}

// While a game runs its list row says so, and a press to start another game is answered with why
// nothing starts; once the game has ended its row is an installed game's again.
TEST_F(GameSessionTest, TheRunningGameSaysSoInTheListAndAnotherLaunchIsRefusedAloud) {
    const auto row = [](const char* id) {
        halvenport::library::LibraryGameItem item;
        item.id = QString::fromLatin1(id);
        item.title = item.id;
        item.status = QStringLiteral("Instalado");
        item.available = true;
        item.installed = true;
        return item;
    };
    auto& rows = m_window.library().library_games();
    rows.set_rows({row("nebula"), row("emberfold")});
    launch();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    ASSERT_TRUE(wait_until([&] { return rows.row(0).status == "Jogo em execução"; }))
        << rows.row(0).status.toStdString();
    EXPECT_EQ(rows.row(1).status, "Instalado");

    halvenport::app::GameSessionRequest other = request();
    other.game_id = "emberfold";
    other.game_name = "Emberfold";
    const std::size_t before = m_recording_toasts->shown.size();
    gs::request_game_launch(m_links, session_services(), other, session_of(5s));
    ASSERT_EQ(m_recording_toasts->shown.size(), before + 1);
    EXPECT_EQ(m_recording_toasts->shown.back().title, "Jogo em execução");
    EXPECT_EQ(m_recording_toasts->shown.back().message, "Feche o jogo em execução para iniciar outro.");
    EXPECT_EQ(m_links.game_activity->running_game()->game_id, "nebula");
    // The running game asked again (a menu entry) is already on its card: nothing more to say.
    launch();
    EXPECT_EQ(m_recording_toasts->shown.size(), before + 1);

    end_game();
    EXPECT_EQ(rows.row(0).status, "Instalado");
}

// A failed sync before or after the game tells the user what became of the saves.
TEST_F(GameSessionTest, CloudSaveFailuresSayWhereTheSavesAre) {
    m_backend.route("GET", "/api/cloud/nebula", halvenport::testing::error_reply(500, "down"));
    sign_in();
    launch();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    end_game();
    ASSERT_TRUE(wait_until([this] { return m_recording_toasts->shown.size() == 2; }));
    const struct {
        const char* message;
        const char* detail;
    } expected[] = {
        {"Não foi possível baixar seus saves da nuvem.", "O jogo vai abrir com os saves deste computador."},
        {"Não foi possível enviar seus saves para a nuvem.",
         "Eles continuam neste computador e serão enviados na próxima sessão."},
    };
    const auto shown = m_recording_toasts->shown;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(shown[i].title, "SAVES NA NUVEM") << i;
        EXPECT_EQ(shown[i].icon, "☁") << i;
        EXPECT_EQ(shown[i].message, expected[i].message) << i;
        EXPECT_EQ(shown[i].detail, expected[i].detail) << i;
    }
}

// Once the library found the server out of reach, a launch does not wait on the cloud saves: the game opens
// at once with this computer's saves, and the user is told so.
TEST_F(GameSessionTest, WithTheServerOutOfReachTheGameOpensWithoutWaitingOnTheCloud) {
    sign_in();
    halvenport::testing::ReplyHold cloud;
    auto no_saves = halvenport::testing::error_reply(404, "not found");
    no_saves.hold = cloud;
    m_backend.route("GET", "/api/cloud/nebula", no_saves);
    auto asked = request();
    asked.server_out_of_reach = true;
    gs::request_game_launch(m_links, session_services(), asked, session_of(5s));
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    EXPECT_EQ(cloud.waiting(), 0u) << "nothing is asked of the cloud before the game";
    ASSERT_TRUE(wait_until([this] { return !m_recording_toasts->shown.empty(); }));
    EXPECT_EQ(m_recording_toasts->shown.front().message, "Não foi possível baixar seus saves da nuvem.");
    EXPECT_EQ(m_recording_toasts->shown.front().detail, "O jogo vai abrir com os saves deste computador.");
    cloud.release();
    end_game();
}

// A save that does not go up after the game stays on this computer, whether the storage turns it away or
// fails (a server error): the toast names it and why, and says the others went up.
TEST_F(GameSessionTest, RefusedSaveIsNamedWhileTheOthersGoUp) {
    halvenport::test::ScopedEnv data_home{"XDG_DATA_HOME", (m_dir / "data").c_str()};
    halvenport::testing::FakeCloud cloud(m_backend, "nebula", "session-token");
    cloud.set_rules(R"([{"os":"linux","root":"gamedir","path":"saves","pattern":"*.sav"}])");
    const struct {
        int status;
        const char* body;
        const char* save;
        const char* beside;
        const char* detail;
    } cases[] = {
        {413, "<Error>EntityTooLarge</Error>", "big.sav", "slot.sav",
         "big.sav: HTTP 413 Content Too Large. Os outros saves foram enviados."},
        {503, "<Error>SlowDown</Error>", "later.sav", "next.sav",
         "later.sav: o servidor respondeu HTTP 503 Service Unavailable. Os outros saves foram enviados."},
    };
    sign_in();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        cloud.refuse_upload_of(std::string("0/") + c.save, c.status, c.body);
        m_recording_toasts->shown.clear();
        fs::remove(m_dir / "quit");
        fs::remove(m_dir / "env");
        launch();
        ASSERT_TRUE(wait_until([this] { return game_started(); }));
        // The last session's saves are gone: only this one's go up.
        fs::remove_all(m_dir / "game" / "saves");
        fs::create_directories(m_dir / "game" / "saves");
        std::ofstream(m_dir / "game" / "saves" / c.save) << "far too much";
        std::ofstream(m_dir / "game" / "saves" / c.beside) << "progress";
        end_game();
        ASSERT_TRUE(wait_until([this] { return !m_recording_toasts->shown.empty(); }));
        const auto toast = m_recording_toasts->shown.front();
        EXPECT_EQ(toast.title, "SAVES NA NUVEM");
        EXPECT_EQ(toast.message, std::string("Não foi possível enviar ") + c.save + " para a nuvem.");
        EXPECT_EQ(toast.detail, c.detail);
        ASSERT_TRUE(cloud.file(std::string("0/") + c.beside));
        EXPECT_EQ(cloud.file(std::string("0/") + c.beside)->bytes, "progress");
        EXPECT_FALSE(cloud.file(std::string("0/") + c.save));
        settle();
    }
}

// The down-sync before the game says only what is known: which copy of a conflict stayed and where the
// other went, and which save could not come down while the others did.
TEST_F(GameSessionTest, TheDownSyncSaysWhichCopyStayedAndWhichSaveDidNotComeDown) {
    halvenport::test::ScopedEnv data_home{"XDG_DATA_HOME", (m_dir / "data").c_str()};
    halvenport::testing::FakeCloud cloud(m_backend, "nebula", "session-token");
    cloud.set_rules(R"([{"os":"linux","root":"gamedir","path":"saves","pattern":"*.sav"}])");
    const fs::path saves = m_dir / "game" / "saves";
    fs::create_directories(saves);
    // Never synced here and changed on the server later than here: the server's copy stays.
    std::ofstream(saves / "a.sav") << "mine";
    const timespec old_times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (saves / "a.sav").c_str(), old_times, 0), 0);
    cloud.put_file("0/a.sav", "theirs", "2024-01-01T00:00:00Z");
    cloud.put_file("0/b.sav", "served corrupt");
    cloud.corrupt_downloads_of("0/b.sav");
    sign_in();
    launch();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    ASSERT_TRUE(wait_until([this] { return m_recording_toasts->shown.size() >= 2; }));
    const auto shown = m_recording_toasts->shown;
    // The failure first.
    EXPECT_EQ(shown[0].message, "Não foi possível baixar b.sav da nuvem.");
    EXPECT_EQ(shown[0].detail, "b.sav: chegou corrompido. O jogo vai abrir com a cópia deste computador.");
    EXPECT_EQ(shown[1].message, "Saves alterados em dois computadores: ficou a cópia da nuvem.");
    EXPECT_TRUE(shown[1].detail.starts_with("A cópia deste computador foi guardada em " + (m_dir / "data").string()))
        << shown[1].detail;
    end_game();
}

// Saves the upload after the game leaves here for what stands at their place are told once, at the game's
// end: the first few by name with why, then how many more; the other saves go up.
TEST_F(GameSessionTest, SavesLeftOutOfTheUploadAreNamedOnce) {
    halvenport::test::ScopedEnv data_home{"XDG_DATA_HOME", (m_dir / "data").c_str()};
    halvenport::testing::FakeCloud cloud(m_backend, "nebula", "session-token");
    cloud.set_rules(R"([{"os":"linux","root":"gamedir","path":"saves","pattern":"*.sav"}])");
    const fs::path saves = m_dir / "game" / "saves";
    const auto link = [&](const char* name) { fs::create_symlink(m_dir / "elsewhere.sav", saves / name); };
    const auto fifo = [&](const char* name) { ASSERT_EQ(::mkfifo((saves / name).c_str(), 0600), 0); };
    const struct {
        std::vector<std::pair<const char*, bool>> left_out;  // name, a link (else a FIFO)
        const char* message;
        const char* detail;
    } cases[] = {
        {{{"lone.sav", true}}, "lone.sav ficou só neste computador.", "lone.sav: é um link simbólico."},
        {{{"a.sav", true}, {"b.sav", false}, {"c.sav", true}, {"d.sav", false}, {"e.sav", true}},
         "5 saves ficaram só neste computador.",
         "a.sav: é um link simbólico; b.sav: não é um arquivo comum; c.sav: é um link simbólico;\ne mais 2."},
    };
    std::ofstream(m_dir / "elsewhere.sav") << "kept elsewhere";
    sign_in();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_recording_toasts->shown.clear();
        fs::remove(m_dir / "quit");
        fs::remove(m_dir / "env");
        launch();
        ASSERT_TRUE(wait_until([this] { return game_started(); }));
        fs::remove_all(saves);
        fs::create_directories(saves);
        std::ofstream(saves / "slot.sav") << "progress " << c.message;
        for (const auto& [name, is_link] : c.left_out) is_link ? link(name) : fifo(name);
        end_game();
        ASSERT_TRUE(wait_until([this] { return !m_recording_toasts->shown.empty(); }));
        settle();
        ASSERT_EQ(m_recording_toasts->shown.size(), 1u);
        const auto toast = m_recording_toasts->shown.front();
        EXPECT_EQ(toast.title, "SAVES NA NUVEM");
        EXPECT_EQ(toast.icon, "☁");
        EXPECT_EQ(toast.message, c.message);
        EXPECT_EQ(toast.detail, c.detail);
        ASSERT_TRUE(cloud.file("0/slot.sav"));
        EXPECT_EQ(cloud.file("0/slot.sav")->bytes, std::string("progress ") + c.message);
    }
}

// A game's end with a save the storage refuses and a link among the saves: both are told, the failure
// first, and each toast waits for the one before it on the window, so the user sees both.
TEST_F(GameSessionTest, EveryCloudResultOfTheGamesEndIsSeenFailuresFirst) {
    halvenport::test::ScopedEnv data_home{"XDG_DATA_HOME", (m_dir / "data").c_str()};
    halvenport::testing::FakeCloud cloud(m_backend, "nebula", "session-token");
    cloud.set_rules(R"([{"os":"linux","root":"gamedir","path":"saves","pattern":"*.sav"}])");
    cloud.refuse_upload_of("0/big.sav", 413, "<Error>EntityTooLarge</Error>");
    const fs::path saves = m_dir / "game" / "saves";
    sign_in();
    launch();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    fs::remove_all(saves);
    fs::create_directories(saves);
    std::ofstream(saves / "big.sav") << "far too much";
    std::ofstream(saves / "slot.sav") << "progress";
    std::ofstream(m_dir / "elsewhere.sav") << "kept elsewhere";
    fs::create_symlink(m_dir / "elsewhere.sav", saves / "lnk2.sav");
    m_recording_toasts->shown.clear();
    end_game();
    ASSERT_TRUE(wait_until([this] { return m_recording_toasts->shown.size() == 2; }));
    settle();
    const auto told = m_recording_toasts->shown;
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].message, "Não foi possível enviar big.sav para a nuvem.");
    EXPECT_EQ(told[1].message, "lnk2.sav ficou só neste computador.");

    halvenport::launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    halvenport::app::DesktopNotifier notifier;
    halvenport::launcher::WindowToasts window(
        win, [] { return true; }, notifier);
    for (const auto& toast : told) window.show(toast);
    std::vector<std::string> seen;
    while (win.toast_visible() && seen.size() < 5) {
        seen.push_back(win.toast_message().toStdString());
        win.set_toast_visible(false);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{told[0].message, told[1].message}));
}

// From the request on (the cloud saves come first) the game counts as running for everything that would
// touch its files, and the window's selected game shows it, until the session ends or fails to start.
TEST_F(GameSessionTest, TheGameCountsAsRunningFromTheRequestUntilTheSessionEndsOrFails) {
    auto launched = [this] { return m_links.game_activity->launched_or_running("nebula"); };
    sign_in();
    launch();
    EXPECT_TRUE(launched());
    ASSERT_TRUE(wait_until([this] { return m_window.library().selected_game_running(); }));
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    EXPECT_TRUE(launched());
    end_game();
    EXPECT_FALSE(launched());
    EXPECT_FALSE(m_window.library().selected_game_running());

    // The cloud saves are held back, so the start cannot fail before the launch is looked at.
    halvenport::testing::ReplyHold cloud;
    auto no_saves = halvenport::testing::error_reply(404, "not found");
    no_saves.hold = cloud;
    m_backend.route("GET", "/api/cloud/nebula", no_saves);
    auto broken = request();
    broken.exec = "missing.x86_64";
    gs::request_game_launch(m_links, session_services(), broken, session_of(1s));
    EXPECT_TRUE(launched());
    cloud.release();
    ASSERT_TRUE(wait_until([this] { return m_window.library().status_text() == "Erro ao abrir jogo"; }));
    EXPECT_FALSE(launched());
    EXPECT_FALSE(m_window.library().selected_game_running());
}

// A launch waits for the cloud down-sync; meanwhile the account signs out, or another signs in: the launch was
// the last session's, so no game starts, for nobody and never with the last account's name and saves, and
// the down-sync sends nothing more with its token (the server's save is neither asked for nor written).
class GameSessionLeftDuringTheDownSync : public GameSessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GameSessionLeftDuringTheDownSync, StartsNoGameAndSendsNothingMore) {
    const bool switched = GetParam();
    halvenport::test::ScopedEnv data_home{"XDG_DATA_HOME", (m_dir / "data").c_str()};
    halvenport::testing::FakeCloud saves(m_backend, "nebula", "session-token");
    saves.set_rules(R"([{"os":"linux","root":"gamedir","path":"saves","pattern":"*.sav"}])");
    saves.put_file("0/slot.sav", "progress from the cloud");
    sign_in();
    halvenport::testing::ReplyHold cloud;
    m_backend.hold_replies(
        [](const halvenport::testing::RecordedRequest& r) {
            return r.method == "GET" && r.path == "/api/cloud/nebula";
        },
        cloud);
    launch();
    ASSERT_TRUE(wait_until([&] { return cloud.waiting() >= 1; }));
    const std::size_t before_leaving = m_backend.requests().size();
    if (switched) {
        halvenport::testing::change_record(m_state, [](hc::state::config::LauncherConfig& s) {
            s.auth_user = halvenport::api::AuthUserInfo{.id = "u-2", .username = "amiga"};
        });
        m_sessions->replace(std::make_shared<halvenport::app::Session>(
            halvenport::app::SessionAccount{m_backend.base_url(), "amiga-token", "u-2"},
            halvenport::app::SessionClients{}));
    } else {
        halvenport::testing::change_record(m_state, [](hc::state::config::LauncherConfig& s) { s.auth_user.reset(); });
        m_sessions->clear();
    }
    cloud.release();
    ASSERT_TRUE(wait_until([this] { return !busy() && m_window.library().status_text() == "Pronto para jogar"; }))
        << m_window.library().status_text().toStdString();
    EXPECT_FALSE(game_started());
    EXPECT_TRUE(m_recording_toasts->shown.empty());
    EXPECT_EQ(m_backend.requests_to("/api/cloud/nebula/download").size(), 0u);
    const auto sent = m_backend.requests();
    for (auto r = sent.begin() + static_cast<std::ptrdiff_t>(before_leaving); r != sent.end(); ++r)
        EXPECT_NE(r->header("authorization").value_or(""), "Bearer session-token")
            << r->method << " " << r->path << " went out with the token of the account that left";
    EXPECT_FALSE(fs::exists(m_dir / "game" / "saves" / "slot.sav"));
}

INSTANTIATE_TEST_SUITE_P(SwitchedOrSignedOut, GameSessionLeftDuringTheDownSync, ::testing::Bool());

// A launch asked for by a session (a click, an accepted invitation) starts only while that session is the
// current one.
TEST_F(GameSessionTest, ALaunchForASessionThatHasEndedStartsNothing) {
    sign_in();
    auto asked = request();
    asked.session = m_sessions->current();
    sign_in();  // the same account signed in again: another session
    gs::request_game_launch(m_links, session_services(), asked, session_of(1s));
    EXPECT_FALSE(busy());
    asked.session = m_sessions->current();
    gs::request_game_launch(m_links, session_services(), asked, session_of(1s));
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    end_game();
}

TEST_F(GameSessionTest, AnotherSelectedGameKeepsItsOwnCard) {
    launch();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    m_window.library().set_selected_game_id(QStringLiteral("other"));
    m_window.library().set_status_text(QStringLiteral("Não instalado"));
    std::ofstream(m_dir / "quit") << "";
    // The session's last word to the card is that the game is ready again.
    ASSERT_TRUE(wait_until([this] {
        return !m_watched_card->shown_titles.empty() && m_watched_card->shown_titles.back() == "Pronto para jogar";
    }));
    EXPECT_FALSE(busy());
    EXPECT_EQ(m_window.library().status_text(), "Não instalado");
}

// The backend stops answering as the game exits (its cloud status request is taken in and never
// answered): the upload fails within the cloud client's limits and says so, and JOGAR pressed meanwhile
// tells what the launch waits for.
class GameSessionStoppedCloud : public GameSessionTest {
protected:
    // The game runs and exits while the backend holds the upload's status request.
    void end_a_game_with_the_status_held() {
        sign_in();
        launch();
        ASSERT_TRUE(wait_until([this] { return game_started(); }));
        auto no_saves = halvenport::testing::error_reply(404, "not found");
        no_saves.hold = stopped;
        m_backend.route("GET", "/api/cloud/nebula", no_saves);
        end_game();
        exited = std::chrono::steady_clock::now();
        ASSERT_TRUE(wait_until([&] { return stopped.waiting() == 1; })) << "the upload asked for the status";
    }

    halvenport::testing::ReplyHold stopped;
    std::chrono::steady_clock::time_point exited;
};

TEST_F(GameSessionStoppedCloud, UploadFailsAndTheNextLaunchSaysItWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(end_a_game_with_the_status_held());

    fs::remove(m_dir / "quit");
    fs::remove(m_dir / "env");
    launch();
    EXPECT_TRUE(wait_until([this] {
        return m_window.library().status_text() == "Sincronizando saves na nuvem..." &&
               m_window.library().status_detail_text() == "Aguardando o envio dos saves da sessão anterior.";
    })) << m_window.library().status_text().toStdString()
        << " / " << m_window.library().status_detail_text().toStdString();
    // JOGAR starts the game with this computer's saves rather than wait.
    EXPECT_TRUE(wait_until([this] { return m_window.library().selected_game_action_enabled(); }));

    // A request may take 120 s; a server that stopped answering ends the upload well before. The limit is
    // generous: what is checked is that the upload fails and says so, not how fast.
    const auto upload_failed = [this] {
        return std::ranges::any_of(m_recording_toasts->shown, [](const auto& toast) {
            return toast.message == "Não foi possível enviar seus saves para a nuvem.";
        });
    };
    ASSERT_TRUE(wait_until(upload_failed, 90s)) << "the upload still waits";
    std::printf("[ MEASURED ] upload to a stopped backend failed %.1f s after the game exited\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - exited).count());
    const auto& toast = m_recording_toasts->shown.front();
    EXPECT_EQ(toast.title, "SAVES NA NUVEM");
    EXPECT_EQ(toast.detail, "Eles continuam neste computador e serão enviados na próxima sessão.");
    // The download has its turn now and says no more than that it syncs.
    EXPECT_TRUE(wait_until([this] { return m_window.library().status_detail_text().isEmpty(); }));

    // The backend answers again: the game starts.
    stopped.release();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    end_game();
}

// JOGAR pressed while the last session's upload still sends its saves: the card shows how far it is and
// keeps JOGAR, and pressing it again starts the game with this computer's saves, the upload going on.
TEST_F(GameSessionTest, TheLaunchAfterASessionShowsTheUploadsProgressAndStartsOnRequest) {
    halvenport::test::ScopedEnv data_home{"XDG_DATA_HOME", (m_dir / "data").c_str()};
    halvenport::testing::FakeCloud cloud(m_backend, "nebula", "session-token");
    cloud.set_rules(R"([{"os":"linux","root":"gamedir","path":"saves","pattern":"*.sav"}])");
    sign_in();
    launch();
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    fs::create_directories(m_dir / "game" / "saves");
    std::ofstream(m_dir / "game" / "saves" / "slot.sav") << std::string(4096, 'p');
    // The save's bytes are in; the storage's answer is held.
    halvenport::testing::ReplyHold held;
    m_backend.hold_replies(
        [](const halvenport::testing::RecordedRequest& r) {
            return r.method == "PUT" && r.path.ends_with("/slot.sav");
        },
        held);
    end_game();
    ASSERT_TRUE(wait_until([&] { return held.waiting() == 1; }));

    fs::remove(m_dir / "quit");
    fs::remove(m_dir / "env");
    launch();
    ASSERT_TRUE(wait_until([this] {
        return m_window.library().status_detail_text().startsWith(
                   QStringLiteral("Enviando os saves da sessão anterior: ")) &&
               m_window.library().selected_game_action_enabled() &&
               m_window.library().selected_game_action_label() == QStringLiteral("JOGAR");
    })) << m_window.library().status_detail_text().toStdString();
    EXPECT_TRUE(m_window.library().status_detail_text().contains(QStringLiteral("(100%)")))
        << m_window.library().status_detail_text().toStdString();
    EXPECT_FALSE(game_started());

    launch();  // JOGAR again
    ASSERT_TRUE(wait_until([this] { return game_started(); }));
    EXPECT_EQ(held.waiting(), 1u) << "the upload still runs";
    EXPECT_FALSE(cloud.file("0/slot.sav"));
    held.release();
    ASSERT_TRUE(wait_until([&] { return cloud.file("0/slot.sav").has_value(); }));
    EXPECT_EQ(cloud.file("0/slot.sav")->bytes, std::string(4096, 'p'));
    end_game();
}

// A quit cuts the cloud work off at its request, before the event loop stops: an upload the backend holds
// ends, says in the log that the quit cut it off (the next session sends it) and shows no failure toast;
// a down-sync held before a launch ends the same way and starts no game.
TEST_F(GameSessionStoppedCloud, AQuitCutsTheCloudWorkOffAndSaysSoInTheLog) {
    const halvenport::test::LogCapture logs;
    ASSERT_NO_FATAL_FAILURE(end_a_game_with_the_status_held());
    fs::remove(m_dir / "quit");
    fs::remove(m_dir / "env");
    launch();
    ASSERT_TRUE(wait_until([this] { return m_window.library().status_text() == "Sincronizando saves na nuvem..."; }));

    m_runtime.request_quit();
    ASSERT_TRUE(wait_until([&] {
        return logs.count("Cloud save upload cut off by the quit; it goes at the next session") == 1 &&
               logs.count("Launch dropped: the launcher is quitting") == 1;
    })) << logs.text();
    EXPECT_TRUE(wait_until([this] { return !busy(); }));
    EXPECT_FALSE(game_started());
    EXPECT_TRUE(m_recording_toasts->shown.empty());
    stopped.release();
}

TEST(GameArguments, UsernameIsAddedUnlessAnArgumentAlreadyStartsWithIt) {
    const halvenport::api::AuthUserInfo ana{.id = "u-1", .username = "ana"};
    struct Case {
        std::vector<std::string> extra;
        bool signed_in;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, true, {"--username", "ana", "+x"}},
        {{"--username=bob"}, true, {"--username=bob", "+x"}},
        {{"-username"}, true, {"-username", "--username", "ana", "+x"}},
        {{"-w"}, false, {"-w", "+x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gs::build_game_arguments(c.extra, c.signed_in ? std::optional(ana) : std::nullopt, {"+x"}),
                  c.expected);
    }
    const auto env = gs::build_game_environment("g", "http://api", "tok", "/run/sdk.sock", std::nullopt, {{"A", "1"}});
    EXPECT_EQ(env, (gs::Variables{{"ORVEK_GAME_ID", "g"},
                                  {"ORVEK_API_URL", "http://api"},
                                  {"ORVEK_LAUNCHER_IPC_TOKEN", "tok"},
                                  {"ORVEK_SDK_ENDPOINT", "/run/sdk.sock"},
                                  {"A", "1"}}));
}

}  // namespace
