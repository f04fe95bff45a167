// The SDK server on a real Unix socket, with real orvek-sdk clients (and raw sockets where the exact
// bytes matter), against the fake backend.

#include "api/client_factory.hpp"
#include "api/records/account.hpp"
#include "app/net_bridge/launcher_bridge.hpp"
#include "app/sdk_server/launcher_sdk.hpp"
#include "app/sdk_server/registry.hpp"
#include "app/sdk_server/requests.hpp"
#include "app/sdk_server/server.hpp"
#include "base/process.hpp"
#include "base/runtime.hpp"
#include "build_paths.hpp"
#include "core/content/runner.hpp"
#include "core/realtime/presence.hpp"
#include "fake_backend.hpp"
#include "launcher/launcher_services.hpp"
#include "orvek/client.hpp"
#include "orvek/line_io.hpp"
#include "qt_wait.hpp"
#include "record_edit.hpp"
#include "recording_connection.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace halvenport::app::sdk_server {
namespace {

using namespace std::chrono_literals;
using halvenport::testing::FakeBackend;
using halvenport::testing::json_reply;
using halvenport::testing::RecordedRequest;
using Json = nlohmann::json;

// Both sides of the handshake take this value by default: the fixture's running game and every
// hello the helpers send. A test that wants a refusal changes one side, with replace_ipc_token()
// or by passing another token.
constexpr const char* kToken = "ipc-secret-token";

// The runtime request tasks run on; it outlives every detached connection thread of the test binary.
base::Runtime& test_runtime() {
    // Created on first use and never deleted. A static object would be destroyed at exit, while a
    // detached connection thread could still be handing it work.
    static auto* runtime = new base::Runtime(base::Runtime::Options{.worker_threads = 2});
    return *runtime;
}

using halvenport::test::wait_until;

// The main window's toast as the games' requests see it.
struct RecordingToasts final : ui::Toasts {
    // Keeps a reference instead of a copy, so the vector must outlive every holder of this object.
    // In return a test can read what was shown without holding the toasts object itself.
    explicit RecordingToasts(std::vector<ui::Toast>& shown) : shown(shown) {}
    void show(const ui::Toast& toast) override { shown.push_back(toast); }
    std::vector<ui::Toast>& shown;
};

// A raw connection for tests that look at the exact lines.
class RawConnection {
public:
    explicit RawConnection(const std::string& path) {
        // The path is copied without its terminator. The zeroed address supplies it, which holds
        // as long as the path is shorter than sun_path, so test directories must stay short.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The reader needs the descriptor, which exists only from here on. That is why it sits in
        // an optional and is not set up in the initialiser list.
        m_reader.emplace(m_fd);
    }
    ~RawConnection() { ::close(m_fd); }

    // A write that fails is a test failure here. Where the server may close the connection before
    // it has taken all the bytes, use send_unchecked(), or the test would fail on timing.
    void send(std::string_view bytes) { EXPECT_TRUE(orvek::write_all(m_fd, bytes)); }
    // For a line the server may stop reading halfway.
    void send_unchecked(std::string_view bytes) { (void)orvek::write_all(m_fd, bytes); }
    void send_line(std::string_view line) { send(std::string(line) + "\n"); }
    // The next line without its line feed; "<end>" when the connection ended.
    std::string line() {
        std::string text;
        // The marker keeps the end of the stream apart from an empty line, which comes back as an
        // empty string.
        if (!m_reader->read_line(text)) return "<end>";
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // The next line as line() gives it, or "<silent>" when nothing comes for a generous while.
    std::string line_or_silence() {
        pollfd p{m_fd, POLLIN, 0};
        // poll() also returns 1 when the peer has closed, so a closed connection goes on to line()
        // and gives "<end>". Ten seconds without data or close give "<silent>", and the test then
        // fails on a comparison instead of hanging in a blocking read.
        if (::poll(&p, 1, 10000) != 1) return "<silent>";
        return line();
    }
    // Half-closes: the server reads the end of the stream, and the test can still read.
    void stop_sending() { ::shutdown(m_fd, SHUT_WR); }
    // True when nothing arrives for a moment (a message that gets no answer).
    bool quiet() {
        // A closed connection makes the descriptor readable too, so a true result says both that
        // no answer came and that the server has kept the connection open. The wait is short
        // because a passing test spends all of it.
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 100) == 0;
    }
    // The values are pasted into the JSON unescaped, so neither may hold a quote or a backslash.
    // The protocol is fixed at 1; a test of another version writes its own line.
    void hello(std::string_view token = kToken, std::string_view game = "emberfold") {
        send_line(R"({"type":"hello","protocol":1,"token":")" + std::string(token) + R"(","game_id":")" +
                  std::string(game) + R"(","sdk_version":"test"})");
    }

private:
    int m_fd = -1;
    std::optional<orvek::LineReader> m_reader;
};

// Runs one server per test. The constructor fills in recording services, a configured user, a
// running game and a session, and starts serving last, so a plain client() is welcomed at once.
// Tests then change the shared objects (config_file, games, sessions, game_services,
// bridge_services) to alter what the running server sees. What the callbacks record is guarded by
// mutex, because the server's threads may be the ones calling them.
class SdkServerTest : public ::testing::Test {
protected:
    SdkServerTest() {
        // The registry of connected games is reached through free functions and belongs to the
        // process, not to a server. Entries left by an earlier test would make
        // sdk_games_connected() true before this test has connected anything.
        drop_sdk_connections();
        auto recording = halvenport::launcher::LauncherServices{};
        // The join's answer comes from a bridge that was never started.
        app::net_bridge::install_bridge_services(*recording.bridge, app::net_bridge::NetBridge::create({}),
                                                 recording.game);
        // Assigned after install_bridge_services(), so the recorder is the function that stays. In
        // the other order the installed function could replace it and nothing would be recorded.
        recording.bridge->register_hosted_game = [this](const std::string& game_id, const std::string& address) {
            std::lock_guard lock(mutex);
            hosted.push_back(game_id + " " + address);
        };
        // Recorded as status, game, text, app id, which is not the parameter order. A missing
        // value becomes "-": clearing the text of the fixture's game gives {"in_game",
        // "emberfold", "-", "1002"}.
        recording.game->send_presence_update =
            [this](const std::string& status, const std::optional<std::string>& game_id,
                   std::optional<std::int32_t> app_id, const std::optional<std::string>& text) {
                record(presences,
                       {status, game_id.value_or("-"), text.value_or("-"), app_id ? std::to_string(*app_id) : "-"});
            };
        recording.game->send_typing_notice = [this](const std::string& target, bool is_typing) {
            record(typing, {target, is_typing ? "true" : "false"});
        };
        recording.game->send_game_invite = [this](const std::string& target, const std::string& game_id,
                                                  const std::string& game_name, const std::string& connect_string) {
            record(invites, {target, game_id, game_name, connect_string});
            return true;
        };
        // An overlay host that cannot start, as when the launcher's executable is gone.
        recording.game->start_overlay_ui_host =
            [](const std::string&,
               const std::string&) -> std::expected<halvenport::app::OverlayHostAddress, std::string> {
            return std::unexpected(std::string("No such file or directory"));
        };
        // The local LauncherServices ends with this constructor. Its game and bridge parts live on
        // through the shared pointers kept here and in the two members below, so a test that
        // assigns to a member of game_services changes what the server calls.
        services = {std::make_shared<RecordingToasts>(toasts), recording.game, recording.bridge};
        game_services = recording.game;
        bridge_services = recording.bridge;
        // The config names the user with the names shown in the welcome, while sign_in() supplies
        // the session with its token. Both must say u1, and so must the running game, or a
        // connecting game is told that its session ended.
        halvenport::testing::change_record(config_file, [&](core::state::config::LauncherConfig& state) {
            state.api_url = backend.base_url() + "/";
            state.auth_user = api::AuthUserInfo{.id = "u1", .username = "demo", .display_name = "Demo"};
        });
        // A hello is accepted when its game id and token equal these. The name and app id come
        // back later in invitations and presence updates, which is where tests look for
        // "Emberfold" and 1002.
        games->set_running(
            {.game_id = "emberfold", .ipc_token = kToken, .game_name = "Emberfold", .app_id = 1002, .user_id = "u1"});
        // Done before the socket is bound, so that no client can connect while nobody is signed in
        // and be refused for it.
        sign_in();
        auto listener = SdkListener::bind(socket_path());
        // The streamed error() is evaluated only when the expectation fails, which is the one case
        // where the result holds an error.
        EXPECT_TRUE(listener.has_value()) << listener.error();
        m_listener = std::move(*listener);
        // The context is built on this thread, before the server thread starts, and moved along by
        // value. It holds shared pointers, so later changes to the objects behind them still reach
        // the server; giving a fixture member a new pointer would not.
        m_serving = std::thread([this, context = context()] { m_listener->serve(context); });
    }

    ~SdkServerTest() override {
        // The order matters. Clients go first, since they retry and would otherwise run against a
        // server that is going away. Each stop() comes before its join(), which waits for serve()
        // to return. The registry is emptied next, and the last processEvents() runs what is still
        // queued for this thread while the members that the callbacks refer to exist.
        for (const auto& client : m_clients) orvek::sdk_client_shutdown(client);
        m_listener->stop();
        m_serving.join();
        // Null unless the test called serve_with(). Joining the thread without that check would
        // throw, because a thread that was never started is not joinable.
        if (m_limited) {
            m_limited->stop();
            m_limited_serving.join();
        }
        drop_sdk_connections();
        QCoreApplication::processEvents();
    }

    // Also used to sign the same account in again. Each call makes a new Session with the same
    // account and token, so what follows must recognise the account and not the session object.
    void sign_in() {
        sessions->replace(std::make_shared<Session>(SessionAccount{backend.base_url() + "/", "session-token", "u1"},
                                                    SessionClients{}));
    }

    // The game session goes on with another token, as a new launch of the same game would.
    void replace_ipc_token(std::string token) {
        // Works on a copy and puts it back whole, so the game id, the account and the rest stay as
        // they were and the token is the one difference. A game must be running, because value()
        // throws without one.
        auto running = games->running_game().value();
        running.ipc_token = std::move(token);
        games->set_running(std::move(running));
    }

    SdkServerContext context() {
        return {.runtime = test_runtime().executor(),
                .config = config_file,
                .sessions = sessions,
                .games = games,
                .services = services,
                .clients = clients};
    }

    std::string socket_path() const { return (m_dir / "sdk.sock").string(); }

    // A second listener of the same server with limits of the test's choosing; returns its path.
    std::string serve_with(SdkSetupLimits limits) {
        // Has its own file name, since the fixture's first listener keeps sdk.sock for the whole
        // test. Call this once per test: assigning to m_limited_serving while it still runs a
        // thread would end the process.
        const std::string path = (m_dir / "limited.sock").string();
        auto listener = SdkListener::bind(path);
        EXPECT_TRUE(listener.has_value());
        m_limited = std::move(*listener);
        // The limits are captured by value because the thread goes on using them after this
        // function has returned.
        m_limited_serving = std::thread([this, limits, context = context()] { m_limited->serve(context, limits); });
        return path;
    }

    // Sockets this process holds open.
    static std::size_t open_sockets() {
        std::size_t count = 0;
        // Each entry here is a link, and one that stands for a socket reads "socket:[number]". The
        // descriptor that the directory listing itself uses points to a directory, so it is not
        // counted.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            // Other threads may close a descriptor between the listing and this read. With the
            // error code the link then reads as empty and is skipped, where the throwing form
            // would end the test.
            if (std::filesystem::read_symlink(entry.path(), ignored).string().starts_with("socket:")) ++count;
        }
        return count;
    }

    // The retry delays are a few milliseconds, so a client that has to connect again does so well
    // within the polling helpers' bound. Each client is also kept in m_clients, and the destructor
    // shuts it down even if the test returns early.
    orvek::SdkClient client(std::string token = kToken, std::string game_id = "emberfold") {
        auto made = orvek::sdk_client_init_with({.endpoint = socket_path(),
                                                 .token = std::move(token),
                                                 .game_id = std::move(game_id),
                                                 .first_retry_delay = 1ms,
                                                 .max_retry_delay = 5ms});
        EXPECT_TRUE(made.has_value());
        m_clients.push_back(*made);
        return *made;
    }

    // Polls until `count` events have arrived (or a generous bound has passed).
    static std::vector<orvek::SdkEvent> events(const orvek::SdkClient& c, std::size_t count) {
        std::vector<orvek::SdkEvent> got;
        // One poll may deliver several events, so the result can hold more than count, and after
        // the bound it can hold fewer. Callers therefore check the size before they index. The
        // events are taken out of the client: a later call does not see them again.
        wait_until([&] {
            for (auto& event : orvek::sdk_client_poll(c)) got.push_back(std::move(event));
            return got.size() >= count;
        });
        return got;
    }

    static orvek::ServerMessage message_of(const orvek::SdkEvent& event) {
        const auto* message = std::get_if<orvek::SdkEvent::Message>(&event.value);
        EXPECT_NE(message, nullptr);
        // EXPECT does not leave the function, so something must be returned for an event that is
        // no message. The Pong stands in after the failure has been recorded; without it the null
        // pointer would be read.
        return message ? message->message : orvek::ServerMessage{orvek::Pong{}};
    }

    // A welcomed client, its welcome already taken.
    orvek::SdkClient connected() {
        // ASSERT macros return from the function without a value and so cannot be used in one that
        // returns a client. The emptiness check in front of welcome[0] does their work when no
        // welcome came.
        auto c = client();
        const auto welcome = events(c, 1);
        EXPECT_EQ(welcome.size(), 1u);
        EXPECT_TRUE(!welcome.empty() && std::holds_alternative<orvek::SdkEvent::Connected>(welcome[0].value));
        return c;
    }

    // Sends a request and returns the answer that carries its id (events in between are kept aside).
    orvek::ServerMessage ask(const orvek::SdkClient& c, orvek::ClientMessage request, std::size_t answers = 1) {
        // No id is compared here: the last event received is returned, and the caller checks the
        // id as part of the whole answer. Nothing else may be pending, since with answers at 1 an
        // unread broadcast would be taken for the answer. A request that sends events ahead of its
        // answer needs a larger count.
        EXPECT_TRUE(orvek::sdk_client_send(c, request));
        const auto got = events(c, answers);
        EXPECT_EQ(got.size(), answers);
        return got.empty() ? orvek::ServerMessage{orvek::Pong{}} : message_of(got.back());
    }

    test::TempDir m_dir;
    FakeBackend backend;
    std::shared_ptr<const core::state::ConfigFile> config_file = std::make_shared<const core::state::ConfigFile>();
    std::shared_ptr<app::game_session::GameActivity> games = std::make_shared<app::game_session::GameActivity>();
    std::shared_ptr<SessionSource> sessions = std::make_shared<SessionSource>();
    SdkLinks services;
    // The game slice the services hold, for tests that change a member before a game connects.
    std::shared_ptr<halvenport::app::GameServices> game_services;
    std::shared_ptr<halvenport::app::BridgeServices> bridge_services;
    api::Clients clients = api::make_clients();
    using Calls = std::vector<std::vector<std::string>>;
    // The lock covers the copy as well as the push: recorded() hands out a copy made under the
    // same mutex, so a test can compare it while the server's threads go on recording.
    void record(Calls& calls, std::vector<std::string> call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    Calls recorded(const Calls& calls) {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::mutex mutex;
    Calls presences;
    Calls typing;
    Calls invites;
    // Not of type Calls, so recorded() does not fit it and a test that reads it has to take the
    // mutex itself.
    std::vector<std::string> hosted;
    std::vector<halvenport::ui::Toast> toasts;

private:
    std::unique_ptr<SdkListener> m_listener;
    std::thread m_serving;
    std::unique_ptr<SdkListener> m_limited;
    std::thread m_limited_serving;
    std::vector<orvek::SdkClient> m_clients;
};

TEST_F(SdkServerTest, TheSocketFileIsPrivate) {
    struct stat info {};
    ASSERT_EQ(::stat(socket_path().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. What remains must be read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second server finds this one listening and leaves its socket alone.
    const auto second = SdkListener::bind(socket_path());
    EXPECT_FALSE(second.has_value());
    // The refused bind alone would not show that the first socket survived. A new connection
    // through the same path, answered by the first server, does.
    RawConnection still_served(socket_path());
    still_served.send_line(R"({"type":"ping"})");
    EXPECT_EQ(still_served.line(), R"({"type":"rejected","reason":"expected hello"})");
}

TEST(SdkListenerBind, ReplacesAStaleSocketNobodyListensOn) {
    test::TempDir dir;
    const std::string path = (dir / "sdk.sock").string();
    {
        // A socket file left behind by a run that crashed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        // bind() alone creates the file. With no listen() and no unlink, closing the descriptor
        // leaves a socket file on which every connect is refused, just as a crash would.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // The listener is a temporary and is gone at the end of this statement. The rest of the test
    // uses another path and does not depend on it.
    EXPECT_TRUE(SdkListener::bind(path).has_value());
    // A plain file of that name is not ours to delete.
    const std::string other = (dir / "other.sock").string();
    { std::ofstream(other) << "data"; }
    // The refusal is half of the rule: the file must also still be there afterwards, which the
    // next line checks.
    EXPECT_FALSE(SdkListener::bind(other).has_value());
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(SdkServerTest, HandshakeRefusalsComeInTheirOrder) {
    {
        RawConnection raw(socket_path());
        // Readable JSON of a known type, but not a hello. The "{" in the next block cannot be
        // parsed at all, and both get the same reason, so a client cannot tell the two apart.
        raw.send_line(R"({"type":"ping"})");
        EXPECT_EQ(raw.line(), R"({"type":"rejected","reason":"expected hello"})");
        EXPECT_EQ(raw.line(), "<end>");
    }
    {
        RawConnection raw(socket_path());
        raw.send_line("{");
        EXPECT_EQ(raw.line(), R"({"type":"rejected","reason":"expected hello"})");
    }
    {
        RawConnection raw(socket_path());
        // A line this long gets no rejection, just the end of the connection. The write is
        // unchecked because the server may close before it has taken all 70,000 bytes.
        raw.send_unchecked(std::string(70000, 'x') + "\n");
        EXPECT_EQ(raw.line(), "<end>");
    }
    // A wrong protocol is the first thing checked after the hello itself, even signed out and with no game.
    games->end();
    // With the game ended, the session cleared, and a token and game id that match nothing, every
    // later check would fail as well. The protocol reason in the answer therefore shows that this
    // check came first.
    sessions->clear();
    {
        RawConnection raw(socket_path());
        raw.send_line(R"({"type":"hello","protocol":2,"token":"x","game_id":"y","sdk_version":"v"})");
        EXPECT_EQ(raw.line(), R"({"type":"rejected","reason":"unsupported protocol version"})");
    }

    // One hello together with the state it meets. The reason is the exact text that the client
    // must be given.
    struct Case {
        std::string token;
        std::string game_id;
        bool game_running;
        bool signed_in;
        std::string reason;
    };
    // The rows differ from an accepted hello in one respect, except the fifth, where both the game
    // and the session are missing: it expects "invalid session", so the game is checked before the
    // sign-in. The others cover a game id that differs in case, a token with one character too
    // many, and a token of the right length that differs in its last character.
    const std::vector<Case> cases = {
        {kToken, "emberfold", false, true, "invalid session"},
        {kToken, "Emberfold", true, true, "invalid session"},
        {std::string(kToken) + "x", "emberfold", true, true, "invalid session"},
        {"ipc-secret-tokeN", "emberfold", true, true, "invalid session"},
        {kToken, "emberfold", false, false, "invalid session"},
        {kToken, "emberfold", true, false, "not logged in"},
    };
    for (const auto& c : cases) {
        // Both states are set anew for each row, so no row depends on what the one before it left
        // behind.
        games->end();
        if (c.game_running) games->set_running({.game_id = "emberfold", .ipc_token = kToken, .user_id = "u1"});
        sessions->clear();
        if (c.signed_in) sign_in();
        auto refused = client(c.token, c.game_id);
        const auto got = events(refused, 1);
        ASSERT_EQ(got.size(), 1u) << c.reason;
        EXPECT_EQ(got[0], (orvek::SdkEvent{orvek::SdkEvent::Rejected{c.reason}})) << c.token << " " << c.game_id;
    }
    // None of the refused connections may have entered the registry, which would have them counted
    // as connected games.
    EXPECT_FALSE(sdk_games_connected());
}

TEST_F(SdkServerTest, WelcomeGivesTheUserAndRegistersTheGame) {
    EXPECT_FALSE(sdk_games_connected());
    auto c = client();
    auto got = events(c, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (orvek::SdkEvent{orvek::SdkEvent::Connected{{"u1", "demo", "Demo"}}}));
    // Registered just after the welcome is written.
    EXPECT_TRUE(wait_until([] { return sdk_games_connected(); }));
    // The registry knows the account of the connected game as well. Realtime events are built with
    // such an id, to tell a player's own messages from a friend's.
    EXPECT_EQ(sdk_session_user_id(), "u1");

    // Without a display name the user name stands in; an empty one is kept.
    halvenport::testing::change_record(
        config_file, [](core::state::config::LauncherConfig& state) { state.auth_user->display_name.reset(); });
    // Each step uses a new client, because the names are delivered with a connection's welcome.
    // The reset name gives "demo", the user name; the name set to an empty text further down is a
    // value of its own and is passed on as it is.
    got = events(client(), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (orvek::SdkEvent{orvek::SdkEvent::Connected{{"u1", "demo", "demo"}}}));
    halvenport::testing::change_record(
        config_file, [](core::state::config::LauncherConfig& state) { state.auth_user->display_name = ""; });
    got = events(client(), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (orvek::SdkEvent{orvek::SdkEvent::Connected{{"u1", "demo", ""}}}));
}

TEST_F(SdkServerTest, UnreadableLinesAfterTheWelcomeAreAnsweredAndReadingGoesOn) {
    RawConnection raw(socket_path());
    raw.hello();
    EXPECT_EQ(raw.line(),
              R"({"type":"welcome","protocol":1,"user":{"id":"u1","username":"demo","display_name":"Demo"}})");
    // The id is null even when the line carried one, as the two get_friends lines below do. A
    // client cannot match this error to a request.
    const std::string invalid = R"({"type":"error","request_id":null,"message":"invalid message"})";
    raw.send_line("");
    EXPECT_EQ(raw.line(), invalid);
    // Two numbers that are no request id: 1.0 is written as a fraction, though its value is whole,
    // and -1 lies below the unsigned range. Neither is converted; the whole line is refused.
    raw.send_line(R"({"type":"get_friends","request_id":1.0})");
    EXPECT_EQ(raw.line(), invalid);
    raw.send_line(R"({"type":"get_friends","request_id":-1})");
    EXPECT_EQ(raw.line(), invalid);
    raw.hello();  // a second hello gets nothing
    EXPECT_TRUE(raw.quiet());
    // Leading spaces, an unknown key ahead of the type and a carriage return before the line feed
    // are all accepted.
    raw.send("  {\"x\":1,\"type\":\"ping\"}\r\n");
    EXPECT_EQ(raw.line(), R"({"type":"pong"})");
    // An array that holds the type is accepted as well as an object, so this line counts as a ping
    // and not as an invalid message.
    raw.send_line(R"(["ping"])");
    EXPECT_EQ(raw.line(), R"({"type":"pong"})");
    // The longest line is read; one byte more ends the connection: nothing is read or answered after it.
    const std::string prefix = R"({"type":"ping","pad":")";
    // The prefix has 22 bytes and the closing quote, brace and line feed have 3, so the padding of
    // limit - 25 makes the line exactly kMaxLineBytes long. The line feed counts towards the
    // limit.
    raw.send(prefix + std::string(orvek::kMaxLineBytes - prefix.size() - 3, 'p') + "\"}\n");
    EXPECT_EQ(raw.line(), R"({"type":"pong"})");
    // kMaxLineBytes letters and the line feed make one byte too many. The ping sent after it would
    // be answered if the server merely skipped the long line, so the end of the stream is what
    // tells the two behaviours apart.
    raw.send_unchecked(std::string(orvek::kMaxLineBytes, 'p') + "\n");
    raw.send_unchecked(R"({"type":"ping"})"
                       "\n");
    EXPECT_EQ(raw.line_or_silence(), "<end>");
}

TEST_F(SdkServerTest, AnEndedOrReplacedGameSessionEndsTheConnectionAtItsNextLine) {
    RawConnection raw(socket_path());
    raw.hello();
    (void)raw.line();
    raw.send_line(R"({"type":"ping"})");
    EXPECT_EQ(raw.line(), R"({"type":"pong"})");
    // The connection was accepted with the old token. It is not cut at this moment; the token is
    // compared again when the next line arrives.
    replace_ipc_token("a-new-session");
    raw.send_line(R"({"type":"ping"})");
    // The ping is not answered: the connection ends, and the game sees it end.
    EXPECT_EQ(raw.line_or_silence(), "<end>");
    // The registered game stays until it exits.
    EXPECT_TRUE(sdk_games_connected());
    // Does here what follows when the game exits: the registry entry goes, although the connection
    // itself ended earlier.
    drop_sdk_connections();
    EXPECT_FALSE(sdk_games_connected());
}

// However the server ends a connection after its welcome, the game sees the end (and may reconnect), the
// writer ends and nothing holds the socket; the registry keeps the game until a broadcast finds its writer
// gone.
TEST_F(SdkServerTest, EveryEndingAfterTheWelcomeClosesTheConnection) {
    // A way to make the server end a welcomed connection. The name labels the failures, since all
    // the rows run through the same checks.
    struct Case {
        std::string name;
        std::function<void(RawConnection&)> end;
    };
    const std::vector<Case> cases = {
        {"the game stops sending", [](RawConnection& raw) { raw.stop_sending(); }},
        {"a line over the limit",
         [](RawConnection& raw) { raw.send_unchecked(std::string(orvek::kMaxLineBytes + 1, 'p') + "\n"); }},
        {"bytes that are not UTF-8", [](RawConnection& raw) { raw.send("{\"type\":\"ping\xff\"}\n"); }},
        {"the game session is replaced",
         [this](RawConnection& raw) {
             // The new token alone does not end the connection. The line after it is needed,
             // because the server checks the session when it reads one.
             replace_ipc_token("a-new-session");
             raw.send_line(R"({"type":"ping"})");
         }},
    };
    // Taken before the first raw connection, so the listener's, the backend's and other standing
    // sockets are in the base and only what the cases add can exceed it.
    const std::size_t sockets_before = open_sockets();
    for (const auto& c : cases) {
        {
            // The scope closes the test's own end before the sockets are counted. Otherwise that
            // descriptor would keep the count above the base.
            RawConnection raw(socket_path());
            raw.hello();
            // 18 is the length of the compared text, up to and including the comma. The user data
            // after it is not of interest here.
            EXPECT_EQ(raw.line().substr(0, 18), R"({"type":"welcome",)") << c.name;
            c.end(raw);
            EXPECT_EQ(raw.line_or_silence(), "<end>") << c.name;
        }
        // Puts the token back for the next hello. It is done after every case, though one of them
        // changed it, so the order of the rows does not matter.
        replace_ipc_token(kToken);
        // The server's threads close their side in their own time, hence the wait. A count below
        // the base is accepted too, since an unrelated socket may have closed meanwhile.
        EXPECT_TRUE(wait_until([&] { return open_sockets() <= sockets_before; }))
            << c.name << ": " << open_sockets() - sockets_before << " sockets still open";
        EXPECT_TRUE(sdk_games_connected()) << c.name;
    }
    // A broadcast finds every one of those writers gone.
    forward_realtime_event_to_games(
        [](const std::optional<std::string>&) { return std::optional{friends_changed_event()}; });
    // Closing the connections left the entries in place. The broadcast above is what removed them,
    // when it found that their writers had ended.
    EXPECT_FALSE(sdk_games_connected());
}

// A client that connects and says nothing, or not a whole line, is closed at the hello's deadline; one that
// says hello in time is served.
TEST_F(SdkServerTest, AConnectionSilentPastTheHelloDeadlineIsClosed) {
    // The cap of 16 is far above the connections made here, so the deadline is the one limit that
    // can close them.
    const auto path = serve_with({.hello_deadline = 200ms, .max_setting_up = 16});
    for (const std::string said : {"", R"({"type":"hello","protocol":1,)"}) {
        RawConnection silent(path);
        // The second text is the start of a valid hello without its line feed. Sending some bytes
        // must not count as having said hello, or a client could hold its place by sending half a
        // line.
        silent.send_unchecked(said);
        EXPECT_EQ(silent.line_or_silence(), "<end>") << said;
    }
    RawConnection prompt(path);
    prompt.hello();
    EXPECT_EQ(prompt.line_or_silence().substr(0, 18), R"({"type":"welcome",)");
}

// Connections waiting for their hello are capped: one beyond the cap is closed at once, and a place frees
// up as soon as one of them has spoken.
TEST_F(SdkServerTest, ConnectionsBeyondTheCapOfThoseWaitingForAHelloAreClosed) {
    // The deadline of 60 seconds lies beyond the ten that line_or_silence() waits, so a connection
    // closed in this test was closed by the cap.
    const auto path = serve_with({.hello_deadline = 60s, .max_setting_up = 2});
    RawConnection first(path);
    RawConnection second(path);
    RawConnection third(path);  // accepted after the first two, in order
    EXPECT_EQ(third.line_or_silence(), "<end>");
    first.hello();
    // Waiting for the welcome shows that the server has handled the first hello. Connecting the
    // fourth client before that could still find both places taken, since the second one has yet
    // to speak.
    EXPECT_EQ(first.line_or_silence().substr(0, 18), R"({"type":"welcome",)");
    RawConnection fourth(path);  // in the first one's place
    fourth.hello();
    EXPECT_EQ(fourth.line_or_silence().substr(0, 18), R"({"type":"welcome",)");
}

// Has more fields than a game is given, such as the friendship id and the avatar, so an expected
// answer also shows what is left out. The display name is the user name with "!" added, which
// would reveal the two being swapped.
Json friend_entry(std::string id, std::string name, std::optional<std::string> game) {
    return {{"friendship_id", "f-" + id},
            {"user_id", id},
            {"account_id", 7},
            {"username", name},
            {"display_name", name + "!"},
            {"avatar_url", ""},
            {"status", "online"},
            {"current_game_id", game ? Json(*game) : Json(nullptr)},
            {"rich_presence", nullptr},
            {"friendship_status", "accepted"},
            {"since", "2025"}};
}

// Both sender names differ, "amiga" and "Amiga", so a test can tell which one became the message's
// sender name.
Json chat_message(std::string id, std::string content) {
    return {{"id", id},
            {"sender_id", "u2"},
            {"sender_username", "amiga"},
            {"sender_display_name", "Amiga"},
            {"sender_avatar_letter", "A"},
            {"recipient_id", "u1"},
            {"content", content},
            {"is_me", false},
            {"created_at", "2025-03-09T18:07:12Z"}};
}

TEST_F(SdkServerTest, FriendsComeFromTheBackendInItsOrder) {
    backend.route(
        "GET", "/api/friends",
        json_reply(
            200,
            Json::array({friend_entry("u2", "amiga", "emberfold"), friend_entry("u3", "bia", std::nullopt)}).dump()));
    auto c = connected();
    // The id is the largest unsigned 64-bit number. It would come back changed if it passed
    // through a signed integer or a double on its way.
    auto answer = ask(c, {orvek::GetFriends{18446744073709551615u}});
    const orvek::Friends expected{18446744073709551615u,
                                  {{"u2", "amiga", "amiga!", "online", "emberfold", std::nullopt, "accepted"},
                                   {"u3", "bia", "bia!", "online", std::nullopt, std::nullopt, "accepted"}}};
    EXPECT_EQ(answer, (orvek::ServerMessage{expected}));
    const auto requests = backend.requests_to("/api/friends");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer session-token");

    // Zero is an ordinary request id and is answered like any other, and an empty list is an
    // answer, not an error.
    backend.route("GET", "/api/friends", json_reply(200, "[]"));
    EXPECT_EQ(ask(c, {orvek::GetFriends{0}}), (orvek::ServerMessage{orvek::Friends{0, {}}}));
    // When the error body is JSON with an error text, the game gets that text alone. The plain
    // body "oops" below cannot be read that way and gives a general message with the HTTP status.
    backend.route("GET", "/api/friends", json_reply(403, R"({"error":"Sessão inválida"})"));
    EXPECT_EQ(ask(c, {orvek::GetFriends{5}}), (orvek::ServerMessage{orvek::Error{5, "Sessão inválida"}}));
    backend.route("GET", "/api/friends", json_reply(500, "oops"));
    EXPECT_EQ(
        ask(c, {orvek::GetFriends{6}}),
        (orvek::ServerMessage{orvek::Error{6, "Erro ao obter lista de amigos (HTTP 500 Internal Server Error)"}}));
    backend.route("GET", "/api/friends", json_reply(200, "{}"));
    const auto invalid = std::get<orvek::Error>(ask(c, {orvek::GetFriends{7}}).value);
    // Only the start is compared, because what follows the colon describes why "{}" is not a list
    // and its wording is not this test's concern.
    EXPECT_TRUE(invalid.message.starts_with("Resposta inválida da lista de amigos: ")) << invalid.message;
}

TEST_F(SdkServerTest, ChatHistoryAndSendingGoThroughTheChatRoutes) {
    backend.route("GET", "/api/chat/*", json_reply(200, Json::array({chat_message("m1", "oi")}).dump()));
    // Answers with the content it was sent, so the text in the game's answer is the one that
    // reached the backend.
    backend.route("POST", "/api/chat/*", [](const RecordedRequest& request) {
        return json_reply(201, chat_message("m2", Json::parse(request.body).at("content")).dump());
    });
    // A history the game read is read in the launcher too (the server counts it read once given).
    std::vector<std::string> read_in_game;
    // Replaced before the game connects, as the server's threads read this member once requests
    // arrive.
    game_services->chat_read_in_game = [&](const std::string& user_id) { read_in_game.push_back(user_id); };
    auto c = connected();
    const orvek::SdkChatMessage m1{"m1", "u2", "Amiga", "u1", "oi", false, "2025-03-09T18:07:12Z"};
    EXPECT_EQ(ask(c, {orvek::GetChatHistory{1, "u2/../x"}}),
              (orvek::ServerMessage{orvek::ChatHistory{1, "u2/../x", {m1}}}));
    // The id stays one path segment.
    EXPECT_EQ(backend.requests().back().path, "/api/chat/u2%2F..%2Fx");
    // The notice arrives apart from the answer, so having the history does not mean that it has
    // already been given.
    ASSERT_TRUE(wait_until([&] { return !read_in_game.empty(); }));
    EXPECT_EQ(read_in_game, std::vector<std::string>{"u2/../x"});

    // Surrounding spaces and line feeds are removed before the text is sent: "  olá  \n" reaches
    // the backend as "olá", and the answer carries the same.
    const auto sent = std::get<orvek::ChatSent>(ask(c, {orvek::SendChat{2, "u2", "  olá  \n"}}).value);
    EXPECT_EQ(sent.message.content, "olá");
    EXPECT_EQ(Json::parse(backend.requests().back().body), (Json{{"content", "olá"}}));

    // 2,000 two-byte characters go; one more does not, nor does a text of spaces.
    std::string longest;
    // Each "é" takes two bytes in UTF-8, so this text has 4,000 bytes but 2,000 characters. Its
    // acceptance shows that the limit counts characters.
    for (int i = 0; i < 2000; ++i) longest += "é";
    EXPECT_TRUE(std::holds_alternative<orvek::ChatSent>(ask(c, {orvek::SendChat{3, "u2", longest}}).value));
    // Clears away the accepted messages, so the empty list checked below speaks for the two
    // refused ones.
    backend.clear_requests();
    const orvek::ServerMessage refused{orvek::Error{4, "mensagem vazia ou longa demais"}};
    EXPECT_EQ(ask(c, {orvek::SendChat{4, "u2", longest + "é"}}), refused);
    EXPECT_EQ(ask(c, {orvek::SendChat{4, "u2", " \t "}}), refused);
    EXPECT_TRUE(backend.requests().empty());

    // Unlike the friend list, a chat error with a plain body passes that body on after the prefix.
    // With the empty body of the last case nothing follows the colon.
    backend.route("GET", "/api/chat/*", json_reply(404, "not found"));
    EXPECT_EQ(ask(c, {orvek::GetChatHistory{5, "u2"}}),
              (orvek::ServerMessage{orvek::Error{5, "Erro ao carregar mensagens: not found"}}));
    // Lets a notice that was wrongly queued run before the count is compared. Without this the
    // check could pass just because the notice had not been handled yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(read_in_game.size(), 1u) << "a history that did not come reads nothing";
    backend.route("POST", "/api/chat/*", json_reply(500, ""));
    EXPECT_EQ(ask(c, {orvek::SendChat{6, "u2", "oi"}}),
              (orvek::ServerMessage{orvek::Error{6, "Erro ao enviar mensagem: "}}));
}

// A game started for another account (left running by a quit of that account's launcher, or launched before a
// switch) is that account's alone: connecting while another account is signed in, it is told the session ended
// and served nothing of the signed-in one; once its own account signs in it is welcomed as that account.
TEST_F(SdkServerTest, AGameOfAnotherAccountHearsTheSessionEndedUntilItsOwnAccountSignsIn) {
    // The two rows differ in adopted_pid. The test's own process id is used because that process
    // is certain to exist for as long as the test runs.
    const struct {
        const char* name;
        std::optional<std::int64_t> adopted_pid;
    } cases[] = {{"launched before a switch", std::nullopt}, {"left running by a quit", ::getpid()}};
    halvenport::testing::change_record(config_file, [](core::state::config::LauncherConfig& state) {
        state.saved_accounts.push_back(
            {.token = "", .user = {.id = "u2", .username = "amiga", .display_name = "Amiga"}});
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before this one ended with u2's session, so u1 has to be signed in again
        // before the game of u2 connects.
        sign_in();
        games->end();
        games->set_running({.game_id = "emberfold",
                            .ipc_token = kToken,
                            .game_name = "Emberfold",
                            .app_id = 1002,
                            .adopted_pid = c.adopted_pid,
                            .user_id = "u2"});
        auto game = client();
        const auto first = events(game, 1);
        ASSERT_EQ(first.size(), 1u);
        // The token and game id are right, so this is no rejection: the connection stays open and
        // waits for its account. The first event being the notice also shows that no welcome came
        // before it.
        EXPECT_EQ(message_of(first[0]), (orvek::ServerMessage{orvek::SessionEnded{}}));
        EXPECT_EQ(orvek::sdk_client_current_user(game), std::nullopt);
        backend.clear_requests();
        EXPECT_EQ(ask(game, {orvek::GetFriends{1}}), (orvek::ServerMessage{orvek::Error{1, "sessão encerrada"}}));
        EXPECT_TRUE(backend.requests().empty());

        // The config is changed before the session, so that whatever reacts to the new session
        // already finds u2's names. In the other order the welcome could carry the old user.
        halvenport::testing::change_record(config_file, [](core::state::config::LauncherConfig& state) {
            state.auth_user = api::AuthUserInfo{.id = "u2", .username = "amiga", .display_name = "Amiga"};
        });
        sessions->replace(
            std::make_shared<Session>(SessionAccount{backend.base_url() + "/", "amiga-token", "u2"}, SessionClients{}));
        // Read from the same client that was told the session had ended; the test makes no new one
        // for the welcome.
        const auto back = events(game, 1);
        ASSERT_EQ(back.size(), 1u);
        const auto* welcome = std::get_if<orvek::SdkEvent::Connected>(&back[0].value);
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(welcome->user, (orvek::SdkUser{"u2", "amiga", "Amiga"}));
        // Puts the config back to u1 for the next round, whose first connection must again meet
        // another account.
        halvenport::testing::change_record(config_file, [](core::state::config::LauncherConfig& state) {
            state.auth_user = api::AuthUserInfo{.id = "u1", .username = "demo", .display_name = "Demo"};
        });
    }
}

// A game left running across its account's sign-out: from then on nothing of that account is served,
// neither to the game nor, once another account signs in, through it; a send fails with the reason;
// when the same account signs in again the connection is welcomed again and a send arrives.
TEST_F(SdkServerTest, AGameConnectionFollowsItsAccountAcrossASignOut) {
    backend.route("GET", "/api/friends",
                  json_reply(200, Json::array({friend_entry("u2", "amiga", "emberfold")}).dump()));
    backend.route("POST", "/api/chat/*", [](const RecordedRequest& request) {
        return json_reply(201, chat_message("m2", Json::parse(request.body).at("content")).dump());
    });
    auto game = connected();
    backend.clear_requests();
    // A realtime event of the signed-in session, then a notice every game hears: the first event the
    // game gets tells whether the realtime one reached it.
    const auto hears_realtime_events = [&] {
        forward_realtime_event_to_games([](const auto&) { return std::optional(friends_changed_event()); });
        // This notice reaches the game in either case, so it serves as a marker. When it is the
        // first event to arrive, the realtime event before it was held back, and that is known
        // without waiting for a timeout.
        broadcast_hosting_state(false);
        const auto got = events(game, 1);
        bool heard = !got.empty() && message_of(got.front()) == friends_changed_event();
        // When the realtime event came and the marker did not arrive in the same poll, the marker
        // is still on its way. It is taken here, or the next ask() would mistake it for an answer.
        if (heard && got.size() < 2) (void)events(game, 1);
        return heard;
    };
    const auto refused = [](std::uint64_t id) { return orvek::ServerMessage{orvek::Error{id, "sessão encerrada"}}; };
    // Covers each kind of request that needs the account. The ids run on from first_id, 10 to 15
    // in the first call and 20 to 25 in the second, so an answer that belongs to another request
    // would be noticed.
    const auto nothing_is_served = [&](std::uint64_t first_id) {
        const std::vector<orvek::ClientMessage> requests = {
            {orvek::GetFriends{first_id}},
            {orvek::GetChatHistory{first_id + 1, "u2"}},
            {orvek::SendChat{first_id + 2, "u2", "oi"}},
            {orvek::GetProfile{first_id + 3, "u2"}},
            {orvek::AddProfileComment{first_id + 4, "u2", "gg"}},
            {orvek::RequestStats{first_id + 5}},
        };
        std::uint64_t id = first_id;
        for (const auto& request : requests) EXPECT_EQ(ask(game, request), refused(id++));
        EXPECT_TRUE(backend.requests().empty());
        EXPECT_FALSE(hears_realtime_events());
    };

    sessions->clear();
    const auto ended = events(game, 1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(message_of(ended[0]), (orvek::ServerMessage{orvek::SessionEnded{}}));
    EXPECT_EQ(orvek::sdk_client_current_user(game), std::nullopt);
    nothing_is_served(10);

    // Another account's session is never lent to the game.
    sessions->replace(
        std::make_shared<Session>(SessionAccount{backend.base_url() + "/", "amiga-token", "u2"}, SessionClients{}));
    // The same refusals while u2 is signed in. A switch to another account sends the game no
    // notice either, as one would have been taken for the first answer.
    nothing_is_served(20);
    sessions->clear();

    sign_in();
    // The session was cleared a second time just before, and yet the welcome is the first event: a
    // game that has been told of the end is not told again.
    const auto back = events(game, 1);
    ASSERT_EQ(back.size(), 1u);
    const auto* welcome = std::get_if<orvek::SdkEvent::Connected>(&back[0].value);
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->user, (orvek::SdkUser{"u1", "demo", "Demo"}));
    const auto sent = ask(game, {orvek::SendChat{30, "u2", "de volta"}});
    ASSERT_TRUE(std::holds_alternative<orvek::ChatSent>(sent.value)) << orvek::write_sdk_server_message(sent);
    const auto posted = backend.requests_to("/api/chat/u2");
    // The requests have not been cleared since the game connected, so a single post also shows
    // that the refused messages were not stored and sent after the sign-in.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].header("authorization"), "Bearer session-token");
    EXPECT_EQ(Json::parse(posted[0].body), (Json{{"content", "de volta"}}));
    EXPECT_TRUE(hears_realtime_events());
}

TEST_F(SdkServerTest, ProfilesAndCommentsAreMappedForTheGame) {
    const Json comment = {{"id", "c1"},
                          {"author_id", "u2"},
                          {"author_username", "amiga"},
                          {"author_display_name", "Amiga"},
                          {"author_avatar_url", "a.png"},
                          {"content", "gg"},
                          {"created_at", "2025-03-09T18:07:12Z"},
                          {"can_delete", false}};
    // Has no friendship status or presence fields, as profiles list people more briefly than the
    // friend list does. The game still gets "accepted" for the status and no value for the others.
    const Json profile_friend = {{"user_id", "u3"},       {"account_id", 9},  {"username", "bia"},
                                 {"display_name", "Bia"}, {"avatar_url", ""}, {"status", "away"}};
    backend.route("GET", "/api/users/profile/*",
                  json_reply(200, Json{{"id", "u2"},
                                       {"username", "amiga"},
                                       {"status", "online"},
                                       {"is_own_profile", false},
                                       {"friends_count", 12},
                                       {"mutual_friends", Json::array({profile_friend})},
                                       {"friends", Json::array()},
                                       {"comments", Json::array({comment})}}
                                      .dump()));
    backend.route("POST", "/api/users/*/comments", json_reply(201, comment.dump()));
    auto c = connected();
    const orvek::SdkProfileComment sdk_comment{"c1", "u2", "amiga", "Amiga", "gg", "2025-03-09T18:07:12Z", false};
    // Members that are not named keep their defaults. They stand for fields that the backend's
    // reply leaves out, such as the display name, and for the empty friend list.
    const orvek::SdkProfile expected{.user_id = "u2",
                                     .username = "amiga",
                                     .status = "online",
                                     .friends_count = 12,
                                     .mutual_friends = {{"u3", "bia", "Bia", "away", {}, {}, "accepted"}},
                                     .comments = {sdk_comment}};
    EXPECT_EQ(ask(c, {orvek::GetProfile{1, "u2"}}), (orvek::ServerMessage{orvek::Profile{1, expected}}));
    EXPECT_EQ(ask(c, {orvek::AddProfileComment{2, "u2", "gg"}}),
              (orvek::ServerMessage{orvek::CommentAdded{2, sdk_comment}}));
    backend.route("GET", "/api/users/profile/*", json_reply(404, R"({"error":"Usuário não existe"})"));
    EXPECT_EQ(ask(c, {orvek::GetProfile{3, "u9"}}), (orvek::ServerMessage{orvek::Error{3, "Usuário não existe"}}));
}

TEST_F(SdkServerTest, StatisticsAreReadAndStoredWithUnlocksAnnounced) {
    // The statistics are a whole number and a fraction, in reverse order. The game gets them as
    // doubles sorted by name: a = 2.5, then b = 1.0.
    backend.route("GET", "/api/stats/emberfold", json_reply(200, R"({"stats":{"b":1,"a":2.5},"achievements":["x"]})"));
    // The second achievement lacks its description and icon. The game must get empty texts for
    // them and not an error.
    const Json unlocked =
        Json::array({{{"api_name", "first"}, {"display_name", "Primeira"}, {"description", "D1"}, {"icon_url", "i1"}},
                     {{"api_name", "second"}, {"display_name", "Segunda"}}});
    backend.route("POST", "/api/stats/emberfold", json_reply(200, Json{{"unlocked", unlocked}}.dump()));
    auto c = connected();
    EXPECT_EQ(ask(c, {orvek::RequestStats{1}}),
              (orvek::ServerMessage{orvek::Stats{1, {{"a", 2.5}, {"b", 1.0}}, {"x"}}}));
    EXPECT_EQ(backend.requests_to("/api/stats/emberfold")[0].header("authorization"), "Bearer session-token");

    // ask() returns one message, and here all three matter. Each unlock is announced by itself
    // before the request's own answer, which then repeats both with the id.
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::StoreStats{2, {"first", "second"}, {{"kills", 5.0}}}}));
    const auto got = events(c, 3);
    ASSERT_EQ(got.size(), 3u);
    const orvek::SdkAchievement first{"first", "Primeira", "D1", "i1"};
    const orvek::SdkAchievement second{"second", "Segunda", "", ""};
    EXPECT_EQ(message_of(got[0]), (orvek::ServerMessage{orvek::AchievementUnlocked{first}}));
    EXPECT_EQ(message_of(got[1]), (orvek::ServerMessage{orvek::AchievementUnlocked{second}}));
    EXPECT_EQ(message_of(got[2]), (orvek::ServerMessage{orvek::StatsStored{2, {first, second}}}));
    // The whole body is compared as text, so the names of its two parts and the number form, 5.0
    // and not 5, are fixed as well.
    EXPECT_EQ(backend.requests().back().body, R"({"achievements":["first","second"],"stats":{"kills":5.0}})");
    // The toasts are shown apart from the answers to the game, so they may come after the last of
    // the three events.
    ASSERT_TRUE(wait_until([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts[0].title, "CONQUISTA DESBLOQUEADA");
    EXPECT_EQ(toasts[0].message, "Primeira");
    EXPECT_EQ(toasts[0].detail, "D1");
    EXPECT_EQ(toasts[0].kind, "system");
    EXPECT_EQ(toasts[0].icon, "🏆");
    EXPECT_EQ(toasts[1].message, "Segunda");

    // Over the batch limits nothing reaches the backend.
    backend.clear_requests();
    // Each part is tested by itself, here 501 achievements without statistics and below 201
    // statistics without achievements. The 501 entries are the same name repeated, so it is
    // entries that are counted and not different names.
    std::vector<std::string> many(501, "a");
    EXPECT_EQ(ask(c, {orvek::StoreStats{3, many, {}}}),
              (orvek::ServerMessage{orvek::Error{3, "Lote de estatísticas grande demais"}}));
    orvek::StatsMap too_many;
    for (int i = 0; i < 201; ++i) too_many["s" + std::to_string(i)] = i;
    EXPECT_EQ(ask(c, {orvek::StoreStats{4, {}, too_many}}),
              (orvek::ServerMessage{orvek::Error{4, "Lote de estatísticas grande demais"}}));
    EXPECT_TRUE(backend.requests().empty());

    backend.route("GET", "/api/stats/emberfold", json_reply(401, R"({"error":"Sessão expirada"})"));
    EXPECT_EQ(ask(c, {orvek::RequestStats{5}}), (orvek::ServerMessage{orvek::Error{5, "Sessão expirada"}}));
    // The object is complete, but the text after it makes the body invalid: the reply must be JSON
    // to its end.
    backend.route("GET", "/api/stats/emberfold", json_reply(200, R"({"stats":{}} x)"));
    const auto invalid = std::get<orvek::Error>(ask(c, {orvek::RequestStats{6}}).value);
    EXPECT_TRUE(invalid.message.starts_with("Resposta inválida de estatísticas: ")) << invalid.message;
}

TEST_F(SdkServerTest, PresenceTypingHostingAndInvitationsReachTheirServices) {
    backend.route("GET", "/api/friends",
                  json_reply(200, Json::array({friend_entry("u2", "amiga", std::nullopt)}).dump()));
    auto c = connected();
    std::string long_text;
    // 200 characters of two bytes each. The text is cut and not refused: the update below carries
    // the first 128 characters, which are 256 bytes, so the cut counts characters and splits none.
    for (int i = 0; i < 200; ++i) long_text += "á";
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::SetRichPresence{long_text}}));
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::SetTyping{"u2", true}}));
    // 64 characters is the longest address that gets through. The next line sends one of 65, which
    // leaves no entry in hosted and no error for the game.
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::Hosting{std::string(64, '1')}}));
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::Hosting{std::string(65, '2')}}));
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::InviteFriend{"u9"}}));  // not a friend: nothing
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::InviteFriend{"u2"}}));
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::SetRichPresence{std::nullopt}}));
    // A ping answered after them all means the reader has handled every line before it.
    EXPECT_EQ(ask(c, {orvek::Ping{}}), (orvek::ServerMessage{orvek::Pong{}}));

    std::string kept;
    for (int i = 0; i < 128; ++i) kept += "á";
    EXPECT_EQ(recorded(presences),
              (Calls{{"in_game", "emberfold", kept, "1002"}, {"in_game", "emberfold", "-", "1002"}}));
    // The last presence was sent without a text, which must also remove the text kept with the
    // running game, not just the one sent to friends.
    EXPECT_FALSE(games->running_game()->rich_presence);
    EXPECT_EQ(recorded(typing), (Calls{{"u2", "true"}}));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(hosted, std::vector<std::string>{"emberfold " + std::string(64, '1')});
    }
    // The pong does not cover this step: an invitation first fetches the friend list, and the
    // reader goes on meanwhile. The friend is named by user name, "amiga" for u2, and the connect
    // string carries the inviting account's id.
    ASSERT_TRUE(wait_until([&] { return !recorded(invites).empty(); }));
    EXPECT_EQ(recorded(invites), (Calls{{"amiga", "emberfold", "Emberfold", "p2p:u1"}}));
}

// A game's invitation is its account's: when that account signs out or another signs in while the friend
// list is on its way, nothing goes out, and never from the next account's connection.
TEST_F(SdkServerTest, AnInvitationWhoseAccountLeftWhileItsFriendsCameGoesNowhere) {
    halvenport::test::LogCapture logs;
    // Keeps the backend's reply back until release(), which lets the test change the account at a
    // point it controls instead of hoping to hit the gap.
    halvenport::testing::ReplyHold friends;
    auto listed = json_reply(200, Json::array({friend_entry("u2", "amiga", std::nullopt)}).dump());
    listed.hold = friends;
    backend.route("GET", "/api/friends", listed);
    auto c = connected();
    ASSERT_TRUE(orvek::sdk_client_send(c, {orvek::InviteFriend{"u2"}}));
    // Once a request waits at the backend, the invitation has begun under u1. A switch before that
    // would test a game that is already signed out.
    ASSERT_TRUE(wait_until([&] { return friends.waiting() >= 1; }));
    sessions->replace(
        std::make_shared<Session>(SessionAccount{backend.base_url() + "/", "amiga-token", "u2"}, SessionClients{}));
    friends.release();
    // An empty list of invites would also be seen before the reply was handled. The log line tells
    // that the decision has been made, so the check after it means something.
    ASSERT_TRUE(wait_until([&] { return logs.count("Game invite dropped: its session ended") == 1; }));
    EXPECT_TRUE(recorded(invites).empty());
}

TEST_F(SdkServerTest, OverlayAndJoinAnswerWithTheirServicesErrors) {
    auto c = connected();
    // The text after the colon is what the fixture's start_overlay_ui_host returned. The service's
    // own reason reaches the game behind a prefix that names the part.
    EXPECT_EQ(ask(c, {orvek::OpenOverlayUi{1}}),
              (orvek::ServerMessage{orvek::Error{1, "overlay UI host: No such file or directory"}}));
    EXPECT_EQ(ask(c, {orvek::JoinFriend{2, "u2"}}),
              (orvek::ServerMessage{orvek::Error{2, "rede P2P não inicializada"}}));

    // A launcher assembled without an overlay host answers the request, and its connection goes on.
    game_services->start_overlay_ui_host = nullptr;
    auto without_host = connected();
    EXPECT_EQ(ask(without_host, {orvek::OpenOverlayUi{3}}),
              (orvek::ServerMessage{orvek::Error{3, "overlay UI host: not available"}}));
    EXPECT_EQ(ask(without_host, {orvek::Ping{}}), (orvek::ServerMessage{orvek::Pong{}}));
}

// A launcher assembled without one of the services games' requests call: the request is answered
// with an error instead of ending the process, and the connection goes on.
TEST(SdkDispatcher, AMissingServiceAnswersTheGameWithAnError) {
    // One service, how to take it away, a request that needs it and the expected error. Requests
    // without an id are answered with an error without one; JoinFriend carries the id 4 and gets
    // it back.
    struct Case {
        const char* service;
        std::function<void(halvenport::launcher::LauncherServices&)> remove;
        orvek::ClientMessage request;
        orvek::ServerMessage answer;
    };
    const std::vector<Case> cases = {
        {"send_typing_notice",
         [](auto& s) { s.game->send_typing_notice = nullptr; },
         {orvek::SetTyping{"u2", true}},
         {orvek::Error{std::nullopt, "typing notice: not available"}}},
        {"send_presence_update",
         [](auto& s) { s.game->send_presence_update = nullptr; },
         {orvek::SetRichPresence{"Na fase 3"}},
         {orvek::Error{std::nullopt, "presence update: not available"}}},
        {"register_hosted_game",
         [](auto& s) { s.bridge->register_hosted_game = nullptr; },
         {orvek::Hosting{"127.0.0.1:7777"}},
         {orvek::Error{std::nullopt, "hosted game: not available"}}},
        {"send_game_invite",
         [](auto& s) { s.game->send_game_invite = nullptr; },
         {orvek::InviteFriend{"u2"}},
         {orvek::Error{std::nullopt, "game invite: not available"}}},
        {"connect_friend_game",
         [](auto& s) { s.bridge->connect_friend_game = nullptr; },
         {orvek::JoinFriend{4, "u2"}},
         {orvek::Error{4, "friend's game: not available"}}},
    };
    const api::Clients clients = api::make_clients();
    const auto sessions = std::make_shared<SessionSource>();
    sessions->replace(
        std::make_shared<Session>(SessionAccount{"http://127.0.0.1:9/", "session-token", "u1"},
                                  SessionClients{clients.main, clients.account, clients.social, clients.short_limit}));
    std::vector<ui::Toast> shown;
    for (const auto& c : cases) {
        // Made anew for each row, because remove() changes it and a service missing from one row
        // must not be missing from the next.
        auto services = halvenport::launcher::LauncherServices{};
        app::net_bridge::install_bridge_services(*services.bridge, app::net_bridge::NetBridge::create({}),
                                                 services.game);
        const auto toasts = std::make_shared<RecordingToasts>(shown);
        install_sdk_services(
            services.game, toasts, services.bridge, [](const std::string&) {}, nullptr);
        // Comes after both install calls, which fill these members. Earlier, the missing service
        // could be put back and the row would test nothing.
        c.remove(services);
        auto config_file = std::make_shared<const core::state::ConfigFile>();
        auto [sender, receiver] = OutgoingChannel::make();
        {
            // No socket or thread of a server is involved: the messages go straight to the
            // dispatcher. The account gets the sender before it is moved into the last member,
            // which works because initialisers in braces run in their written order. The enclosing
            // scope ends the connection, and with it these senders, before the receiver is read.
            SdkConnection connection{.server = {.runtime = test_runtime().executor(),
                                                .config = config_file,
                                                .games = std::make_shared<app::game_session::GameActivity>(),
                                                .services = {toasts, services.game, services.bridge},
                                                .clients = clients},
                                     .game_id = "emberfold",
                                     .ipc_token = kToken,
                                     .app_id = 1002,
                                     .account = GameAccount::follow(
                                         sessions, {.id = "u1", .username = "demo", .display_name = "Demo"}, sender),
                                     .sender = std::move(sender)};
            // True tells the reader to go on with the connection. The ping after it shows that the
            // connection still works once the service was found missing.
            EXPECT_TRUE(dispatch_sdk_message(connection, c.request)) << c.service;
            EXPECT_TRUE(dispatch_sdk_message(connection, {orvek::Ping{}})) << c.service;
        }
        EXPECT_EQ(receiver.receive(), std::optional{c.answer}) << c.service;
        EXPECT_EQ(receiver.receive(), std::optional{orvek::ServerMessage{orvek::Pong{}}}) << c.service;
        // With every sender gone, the channel reports its end. This shows that the request gave a
        // single answer, and the call would not return that way while a sender was still held.
        EXPECT_EQ(receiver.receive(), std::nullopt) << c.service << ": nothing more";
    }
}

TEST_F(SdkServerTest, GamesHearOfAHostedWorldAfterTheWelcomeAndWhenOneIsReported) {
    // Nothing hosted: the welcome is followed by answers alone.
    RawConnection plain(socket_path());
    plain.hello();
    EXPECT_TRUE(plain.line().starts_with(R"({"type":"welcome",)"));
    plain.send_line(R"({"type":"ping"})");
    EXPECT_EQ(plain.line(), R"({"type":"pong"})");

    // Set on the shared bridge services, so the running server sees it with the next hello. The
    // first connection was made earlier and hears nothing of the change by itself.
    bridge_services->is_hosting_game = [] { return true; };
    RawConnection joining(socket_path());
    joining.hello();
    EXPECT_TRUE(joining.line().starts_with(R"({"type":"welcome",)"));
    EXPECT_EQ(joining.line(), R"({"type":"hosting_state","hosting":true})");

    // A world reported to the launcher's bridge, by a game or by the older hosting notice, reaches
    // every connected game.
    halvenport::launcher::LauncherServices launcher = halvenport::launcher::LauncherServices{};
    install_sdk_services(
        launcher.game, std::make_shared<RecordingToasts>(toasts), launcher.bridge, [](const std::string&) {}, nullptr);
    app::net_bridge::install_bridge_services(*launcher.bridge, app::net_bridge::NetBridge::create({}), launcher.game);
    // Called on a second set of services, because the fixture's own register_hosted_game just
    // records. The notice still reaches games connected to the fixture's server, since the
    // registry belongs to the process.
    launcher.bridge->register_hosted_game("emberfold", "127.0.0.1:7777");
    EXPECT_EQ(plain.line(), R"({"type":"hosting_state","hosting":true})");
    EXPECT_EQ(joining.line(), R"({"type":"hosting_state","hosting":true})");
}

TEST_F(SdkServerTest, RealtimeEventsReachEveryConnectedGame) {
    int built = 0;
    // Counts its calls, so the check below can tell an event that was built and thrown away from
    // one that was not built at all.
    const GameEventBuilder count_builds = [&](const std::optional<std::string>&) {
        ++built;
        return std::optional{friends_changed_event()};
    };
    forward_realtime_event_to_games(count_builds);
    EXPECT_EQ(built, 0);  // no game: nothing is built

    // Both clients use the same token and game id, as a game and its overlay do. Each gets an
    // entry of its own, and neither replaces the other.
    auto game = connected();
    auto overlay = connected();
    forward_realtime_event_to_games([](const std::optional<std::string>& me) {
        return std::optional{chat_received_event("m1", "u1", "Demo", "u2", "oi", "t", me)};
    });
    forward_realtime_event_to_games([](const std::optional<std::string>&) {
        return std::optional{friend_presence_event("u2", "online", std::nullopt, std::nullopt)};
    });
    // A builder may return nothing, and then no game hears of the event.
    forward_realtime_event_to_games([](const std::optional<std::string>&) { return std::nullopt; });
    for (const auto& c : {game, overlay}) {
        const auto got = events(c, 2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(message_of(got[0]),
                  (orvek::ServerMessage{orvek::ChatReceived{{"m1", "u1", "Demo", "u2", "oi", true, "t"}}}));
        // The empty braces are a missing game and a missing text, passed on as missing and not as
        // empty texts.
        EXPECT_EQ(message_of(got[1]), (orvek::ServerMessage{orvek::FriendPresence{"u2", "online", {}, {}}}));
    }
    // The opposite case of the one above: the sender is u2 while the player is u1, so the message
    // is not marked as the player's own.
    EXPECT_FALSE(
        std::get<orvek::ChatReceived>(chat_received_event("m", "u2", "A", "u1", "c", "t", std::string("u1")).value)
            .message.is_me);

    // The game exits: both entries go together.
    drop_sdk_connections();
    EXPECT_FALSE(sdk_games_connected());
}

TEST_F(SdkServerTest, NotificationsPushedOnTheRealtimeConnectionReachTheGame) {
    auto game = connected();
    halvenport::launcher::LauncherServices launcher = halvenport::launcher::LauncherServices{};
    install_sdk_services(
        launcher.game, std::make_shared<RecordingToasts>(toasts), launcher.bridge, [](const std::string&) {}, nullptr);
    // Runs the whole way from the backend's push to the game: the connection parses the JSON, the
    // launcher's function turns it into a game event and the registry hands it out. The function
    // is copied into the handler, so the handler does not depend on the launcher object.
    auto connection = core::realtime::start_presence_connection(
        test_runtime().executor(), backend.base_url(), api::SessionToken("session-token"), "online",
        [forward = launcher.game->forward_realtime_event_to_games](
            const core::realtime::WsServerNotification& notification) { forward(notification); });
    // A push reaches the connections that exist at that moment, so the test waits for this one
    // before it sends.
    ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 1; }));
    backend.push_realtime(R"({"type":"game_invite","from_user_id":"u2","from_username":"amiga","game_id":"emberfold",)"
                          R"("game_name":"Emberfold","connect_string":"p2p:u2","sent_at":"2026-12-17T10:00:00Z"})");
    backend.push_realtime(R"({"type":"user_typing","from_user_id":"u2","is_typing":true})");
    const auto got = events(game, 2);
    ASSERT_EQ(got.size(), 2u);
    // The sender's id and the time of sending are not passed on; the game gets the user name, the
    // game and the connect string.
    EXPECT_EQ(message_of(got[0]),
              (orvek::ServerMessage{orvek::GameInvite{"amiga", "emberfold", "Emberfold", "p2p:u2"}}));
    EXPECT_EQ(message_of(got[1]), (orvek::ServerMessage{orvek::Typing{"u2", true}}));
    connection.reset();
}

TEST(SdkRealtimeSends, GoOnTheCurrentSessionsConnectionAndNowhereWhileSignedOut) {
    auto services = halvenport::launcher::LauncherServices{};
    const auto sessions = std::make_shared<SessionSource>();
    std::vector<ui::Toast> shown;
    install_sdk_services(
        services.game, std::make_shared<RecordingToasts>(shown), services.bridge, [](const std::string&) {}, sessions);
    // Reads the service from the shared game services at each call, so the same call can be tried
    // signed out, signed in and signed out again.
    const auto invite = [&] { return services.game->send_game_invite("amiga", "emberfold", "Emberfold", "p2p:u1"); };
    EXPECT_FALSE(invite()) << "nobody signed in";
    // Must neither fail nor be kept for later: the list of calls further down begins with the
    // notice sent after the sign-in and has no second one.
    services.game->send_typing_notice("u2", true);

    const auto session =
        std::make_shared<Session>(SessionAccount{"http://127.0.0.1:9/", "session-token", "u1"}, SessionClients{});
    const auto connection = std::make_shared<halvenport::testing::RecordingConnection>();
    // The session asks this function for its connection, so nothing goes over a network. It is set
    // before the session becomes the current one, and the sends that follow find it ready.
    session->connect_realtime([&](std::string_view, const api::SessionToken&, core::realtime::RealtimeEventHandler,
                                  std::function<void()>) { return connection; });
    sessions->replace(session);
    services.game->send_typing_notice("u2", true);
    services.game->send_presence_update("in_game", "emberfold", 1002, "Na fase 3");
    EXPECT_TRUE(invite());
    EXPECT_EQ(connection->calls(),
              (std::vector<std::string>{"typing u2 true", "presence in_game", "invite amiga emberfold p2p:u1"}));
    ASSERT_EQ(connection->presences().size(), 1u);
    // The list of calls shows just the status of a presence, so its text is checked here on the
    // recorded update.
    EXPECT_EQ(connection->presences()[0].rich_presence, std::optional<std::string>("Na fase 3"));

    sessions->clear();
    EXPECT_FALSE(invite()) << "signed out";
    services.game->send_typing_notice("u2", false);
    const auto calls = connection->calls();
    // Still the three calls from before, so the invitation and the notice after the sign-out went
    // nowhere. Disconnects are left out of the count because ending a session may add one.
    EXPECT_EQ(std::ranges::count_if(calls, [](const std::string& call) { return !call.starts_with("disconnect"); }), 3);
}

TEST(SdkGameEvents, EachNotificationMapsToItsEventOrToNone) {
    namespace ws = core::realtime::ws;
    const std::optional<std::string> me = "u1";
    const auto event = [&](core::realtime::WsServerNotification notification) {
        return game_event_for(notification, me);
    };
    EXPECT_EQ(event({ws::PresenceUpdate{"u2", "amiga", "in_game", "emberfold", "Na fase 3"}}),
              (orvek::ServerMessage{orvek::FriendPresence{"u2", "in_game", "emberfold", "Na fase 3"}}));
    // The two friend notifications carry different news but become the same event, which tells the
    // game to fetch its list again.
    EXPECT_EQ(event({ws::FriendRequestReceived{}}), friends_changed_event());
    EXPECT_EQ(event({ws::FriendRequestAccepted{}}), friends_changed_event());
    // The sender u1 is the player, so the message is marked as their own. The name passed on is
    // the display name "Demo" and not "demo".
    EXPECT_EQ(event({ws::DirectMessage{"m1", "u1", "demo", "Demo", "D", "u2", "oi", "t"}}),
              (orvek::ServerMessage{orvek::ChatReceived{{"m1", "u1", "Demo", "u2", "oi", true, "t"}}}));
    // Signals for the peer connection and the pong are the launcher's own traffic. No event is
    // made for them, so games hear nothing.
    EXPECT_EQ(event({ws::P2pSignal{"u2", std::nullopt, "s1", Json::object()}}), std::nullopt);
    EXPECT_EQ(event({ws::Pong{}}), std::nullopt);
}

TEST(SdkBroadcast, DropsSendersWhoseWriterHasEnded) {
    auto [alive, alive_receiver] = OutgoingChannel::make();
    std::vector<OutgoingSender> list;
    {
        // The receiver ends with this scope, and that is what makes the sender in the list a dead
        // one. The copy in the list itself stays in place until the broadcast.
        auto [gone, gone_receiver] = OutgoingChannel::make();
        // The dead sender stands first, so the test also shows that removing it does not make the
        // broadcast pass over the one behind it.
        list = {gone, alive};
    }
    broadcast_sdk_event(list, friends_changed_event());
    // The broadcast changes the list it is given, which is how the registry gets rid of games that
    // have gone.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(alive_receiver.receive(), friends_changed_event());
}

}  // namespace
}  // namespace halvenport::app::sdk_server

namespace halvenport::app::sdk_server {
namespace {

// The example game's direct dependencies, as its dynamic section lists them.
std::vector<std::string> needed_libraries(const std::string& binary) {
    std::vector<std::string> needed;
    const auto dump = base::run_capture({"readelf", "-d", binary});
    EXPECT_TRUE(dump.has_value());
    // An empty result stands for a failed call here, and the caller treats an empty list as a
    // failure, so a missing readelf cannot pass for a program without dependencies.
    if (!dump) return needed;
    std::istringstream lines(*dump);
    for (std::string line; std::getline(lines, line);) {
        // A line of interest looks like "(NEEDED) Shared library: [libm.so.6]" and gives
        // "libm.so.6". The other entries of the dynamic section, some of which have brackets too,
        // are passed over.
        if (line.find("(NEEDED)") == std::string::npos) continue;
        const auto open = line.find('[');
        const auto close = line.find(']', open);
        if (open != std::string::npos && close != std::string::npos)
            needed.push_back(line.substr(open + 1, close - open - 1));
    }
    return needed;
}

TEST(SdkExampleGame, LinksNothingButTheSdkAndTheCppRuntime) {
    // The C++ runtime, and the sanitiser runtimes of checked builds; no Qt, spdlog, fmt, Boost or curl.
    const std::vector<std::string_view> allowed = {"libstdc++.so", "libm.so",    "libgcc_s.so", "libc.so",
                                                   "ld-linux",     "libasan.so", "libubsan.so", "libpthread.so"};
    // The example, and the game the overlay's end-to-end tests drive.
    for (const std::string game : {test::build::example_game_exe, test::build::overlay_test_game_exe}) {
        const auto needed = needed_libraries(game);
        // A loop over no libraries would check nothing and pass. A C++ program linked against the
        // shared runtime needs at least that.
        ASSERT_FALSE(needed.empty()) << game;
        for (const auto& library : needed) {
            // Compared by prefix, because the names carry a version: "libm.so.6" is matched by
            // "libm.so".
            EXPECT_TRUE(
                std::ranges::any_of(allowed, [&](std::string_view prefix) { return library.starts_with(prefix); }))
                << game << ": " << library;
        }
    }
}

// Starts the example game the way the launcher starts games, and returns all it wrote to its log.
std::string run_example_game(const std::filesystem::path& logs, const std::string& endpoint, const std::string& token,
                             const std::string& game_id) {
    // Set for the length of this function, so the started game's log lands in the test's own
    // directory and the variable is put back afterwards.
    test::ScopedEnv log_dir("HALVENPORT_LOGS_DIR", logs.c_str());
    const std::filesystem::path program(test::build::example_game_exe);
    core::content::runner::GameLaunchRequest request;
    // The three values the game needs to reach the server: where it listens, the token of the
    // session and the game id. A wrong token passed in here is how a test gets the rejection.
    request.env = {{"ORVEK_SDK_ENDPOINT", endpoint}, {"ORVEK_LAUNCHER_IPC_TOKEN", token}, {"ORVEK_GAME_ID", game_id}};
    request.game_id = game_id;
    request.install_dir = program.parent_path();
    request.exec = program.filename().string();
    auto process = core::content::runner::spawn_game_process(request);
    // The failure is returned as text, so the caller's comparison fails and shows the reason, and
    // waitpid() is not called without a process.
    if (!process) return "<not started: " + process.error().text + ">";
    int status = 0;
    ::waitpid(process->pid, &status, 0);
    // Read after waitpid() has returned, so the log is complete. A game ended by a signal has no
    // exit code and gives "exit -1", which no expected text contains.
    return test::read_text(process->log_path) + "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
           "\n";
}

TEST_F(SdkServerTest, TheExampleGameGetsItsUserFriendsAndStatistics) {
    backend.route("GET", "/api/friends",
                  json_reply(200, Json::array({friend_entry("u2", "amiga", std::nullopt)}).dump()));
    // The reply has no achievements, and the game must get an empty list for them. The 3 comes out
    // as 3.0, since statistics are doubles.
    backend.route("GET", "/api/stats/emberfold", json_reply(200, R"({"stats":{"kills":3}})"));
    const std::string output = run_example_game(m_dir / "logs", socket_path(), kToken, "emberfold");
    EXPECT_NE(output.find("connected as demo\n"), std::string::npos) << output;
    EXPECT_NE(output.find(R"({"type":"friends","request_id":1,"friends":[{"user_id":"u2","username":"amiga")"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(R"({"type":"stats","request_id":2,"stats":{"kills":3.0},"achievements":[]})"
                          "\n"),
              std::string::npos)
        << output;
    // No overlay host here: the game says so and goes on.
    EXPECT_NE(output.find(R"({"type":"error","request_id":3,"message":"overlay UI host: No such file or directory"})"
                          "\nno overlay: overlay UI host: No such file or directory\n"),
              std::string::npos)
        << output;
    // Ending in "done" with code 0 shows that the overlay error above did not stop the game before
    // its last step.
    EXPECT_TRUE(output.ends_with("done\nexit 0\n")) << output;

    // The whole output is compared here, so a rejected game must write nothing beyond the reason,
    // and it leaves with a code of its own.
    EXPECT_EQ(run_example_game(m_dir / "logs", socket_path(), "wrong", "emberfold"),
              "rejected: invalid session\nexit 2\n");
}

}  // namespace
}  // namespace halvenport::app::sdk_server
