// The upload after a game against a server that stops answering, wherever it stops: it must fail within
// the cloud client's own limits rather than hold its place (and the next launch's download) for minutes.

#include "api/client_factory.hpp"
#include "core/content/cloud_sync.hpp"

#include "fake_backend.hpp"
#include "fake_cloud.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <stop_token>
#include <utility>

namespace halvenport::core::content::cloud_sync::stopped_server {
namespace {

using namespace std::chrono_literals;
using testing::FakeBackend;
using testing::FakeCloud;
using testing::ScriptedReply;

constexpr std::string_view kToken = "tok-123";
constexpr std::string_view kGame = "orvek-quest";
constexpr std::string_view kRules = R"([{"os":"linux","root":"home","path":"saves","pattern":"*.sav"}])";

int loopback_socket() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on 127.0.0.1 whose owner never calls accept, as a server process that was stopped:
// the system completes each connection and takes in the request, and no answer ever comes. With
// `shut` its queue of connections is full (one that the test made itself), so a new one is never let in.
class SilentServer {
public:
    explicit SilentServer(bool shut) : m_listener(loopback_socket()) {
        sockaddr_in address = loopback_address(0);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, shut ? 0 : 64), 0);
        socklen_t length = sizeof address;
        EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
        if (shut) {
            m_filler = loopback_socket();
            const sockaddr_in to = loopback_address(m_port);
            EXPECT_EQ(::connect(m_filler, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        }
    }
    ~SilentServer() {
        if (m_filler >= 0) ::close(m_filler);
        ::close(m_listener);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    int m_filler = -1;
    std::uint16_t m_port = 0;
};

// The backend's cloud service, answering until the request the case names.
struct StoppingCloud {
    StoppingCloud() : cloud(backend, std::string(kGame), std::string(kToken)) { cloud.set_rules(std::string(kRules)); }
    ~StoppingCloud() { hold.release(); }

    FakeBackend backend;
    FakeCloud cloud;
    testing::ReplyHold hold;
};

// The upload's result, and when it came.
struct TimedUpload {
    CloudUploadResult result;
    std::chrono::steady_clock::time_point ended;
};

boost::asio::awaitable<TimedUpload> timed_upload(base::Runtime& runtime, api::SessionApiClient client,
                                                 CloudSyncTarget target) {
    CloudSyncClaim claim;
    CloudUploadResult result =
        co_await upload_cloud_saves(runtime, std::move(client), std::move(target), std::move(claim));
    co_return TimedUpload{std::move(result), std::chrono::steady_clock::now()};
}

TEST(CloudUploadToAStoppedServer, FailsWithinTheRequestLimitsWhereverTheServerStops) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    // The client the program sends its cloud requests through.
    const api::HttpClient http = api::make_clients().cloud;

    // The status request: the server takes the connection and the request and never answers.
    SilentServer silent(false);
    // The status request: the server lets no connection in.
    SilentServer shut(true);
    // The file's transfer: the storage takes the bytes and never answers.
    StoppingCloud storage;
    ScriptedReply held{200, ""};
    held.hold = storage.hold;
    storage.backend.route("PUT", "/cloud-store/" + std::string(kGame) + "/0/*", held);
    // The commit: the head of a reply arrives, then nothing more.
    StoppingCloud commit;
    ScriptedReply stalled{200, "{}"};
    stalled.stall_after = 0;
    commit.backend.route("POST", "/api/cloud/" + std::string(kGame) + "/commit", stalled);

    const struct {
        const char* name;
        std::string base_url;
    } cases[] = {
        {"accepts and never answers", silent.base_url()},
        {"lets no connection in", shut.base_url()},
        {"stops answering during the file's transfer", storage.backend.base_url()},
        {"stalls after the commit's head", commit.backend.base_url()},
    };

    test::TempDir dir;
    std::vector<std::future<TimedUpload>> uploads;
    std::vector<CloudSyncTarget> targets;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A user of its own for each case, so the uploads do not wait for each other's turn.
        const fs::path home = dir / std::to_string(i);
        fs::create_directories(home / "saves");
        std::ofstream(home / "saves" / "slot.sav") << "progress " << i;
        targets.push_back(CloudSyncTarget{"user-" + std::to_string(i), std::string(kGame),
                                          SaveRoots{home, home / "config", home / "data", home / "docs", home / "game"},
                                          home / "launcher"});
        auto client = api::new_session_api_client(cases[i].base_url, http, api::SessionToken(std::string(kToken)));
        uploads.push_back(boost::asio::co_spawn(
            runtime.executor(), timed_upload(runtime, std::move(client), targets.back()), boost::asio::use_future));
    }

    // Each request may take 120 s; a server that stops answering must end the upload well before that.
    // The limit is generous: what is checked is that the upload fails, not how fast.
    const auto deadline = started + 90s;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(uploads[i].wait_until(deadline), std::future_status::ready) << "the upload still waits";
        const TimedUpload upload = uploads[i].get();
        ASSERT_FALSE(upload.result.has_value());
        EXPECT_EQ(upload.result.error().message(), "O servidor não respondeu a tempo")
            << upload.result.error().detailed();
        EXPECT_TRUE(load_cloud_sync_state(targets[i]).empty()) << "nothing was committed";
        std::printf("[ MEASURED ] %s: failed after %.1f s\n", cases[i].name,
                    std::chrono::duration<double>(upload.ended - started).count());
    }
    EXPECT_FALSE(commit.cloud.file("0/slot.sav")) << "the commit never completed";
}

// A quit cuts off an upload whose request the server holds: the upload ends at the quit's request as a
// cancelled transfer, commits nothing, and the next upload (the next session's) sends the file.
TEST(CloudUploadToAStoppedServer, AQuitCutsTheUploadOffAndTheNextUploadSendsTheFile) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    const api::HttpClient http = api::make_clients().cloud;
    StoppingCloud storage;
    std::promise<void> arrived;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool held_once = false;
    storage.cloud.on_upload_request([&, released] {
        if (std::exchange(held_once, true)) return;
        arrived.set_value();
        released.wait();
    });

    test::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home / "saves");
    std::ofstream(home / "saves" / "slot.sav") << "progress";
    const CloudSyncTarget target{"user", std::string(kGame),
                                 SaveRoots{home, home / "config", home / "data", home / "docs", home / "game"},
                                 home / "launcher"};
    auto upload_through = [&](const api::HttpClient& client) {
        return boost::asio::co_spawn(
            runtime.executor(),
            upload_cloud_saves(
                runtime,
                api::new_session_api_client(storage.backend.base_url(), client, api::SessionToken(std::string(kToken))),
                target, {}),
            boost::asio::use_future);
    };

    std::stop_source quit;
    auto cut = upload_through(http.ending_at(quit.get_token()));
    arrived.get_future().wait();
    quit.request_stop();
    const CloudUploadResult cut_off = cut.get();
    release.set_value();
    ASSERT_FALSE(cut_off.has_value());
    EXPECT_EQ(cut_off.error().message(), "Transferência cancelada") << cut_off.error().detailed();
    EXPECT_TRUE(load_cloud_sync_state(target).empty()) << "nothing was committed";
    EXPECT_FALSE(storage.cloud.file("0/slot.sav"));

    const CloudUploadResult next = upload_through(http).get();
    ASSERT_TRUE(next.has_value()) << next.error().detailed();
    ASSERT_TRUE(storage.cloud.file("0/slot.sav"));
    EXPECT_EQ(storage.cloud.file("0/slot.sav")->bytes, "progress");
}

}  // namespace
}  // namespace halvenport::core::content::cloud_sync::stopped_server
