/*
 * Tests how download URLs are signed in batches and cached, and how the content client sends
 * requests and reports failures. `SignerTest` runs a fake backend that puts its request counter in
 * each URL as `sig`, so an expected URL tells which request produced it and whether the cache was
 * used. The signer reads time from the fixture's `now`, which lets tests cross an expiry without
 * waiting. The remaining tests cover sources with no signer, plain API responses and fetches of
 * already signed objects.
 */
#include "core/content/content_api.hpp"
#include "api/client_factory.hpp"
#include "api/routes.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <future>
#include <mutex>

namespace halvenport::core::content {
namespace {

using namespace std::chrono_literals;
using testing::FakeBackend;
using testing::json_reply;
using testing::RecordedRequest;
using testing::run_task;
using testing::ScriptedReply;

constexpr std::string_view kSignRoute = "/api/content/1002/linux/urls";

// A content service that signs what it is asked for, with a lifetime and failures the test chooses.
class SignerTest : public ::testing::Test {
protected:
    // 2500 paths give two full batches of 1000 and a short tail. The handler captures `this` and
    // shares its counters with the test thread, so it holds `mutex` while it works.
    SignerTest() {
        for (int i = 0; i < 2500; ++i) paths.push_back("chunks/" + std::to_string(i) + ".pak");
        server.route("POST", std::string(kSignRoute), [this](const RecordedRequest& request) {
            std::lock_guard lock(mutex);
            // Counted before the failure check, so a refused request also uses up a number: after
            // one failure the next URL carries `sig=2`. Refused requests are not added to
            // `batches`.
            ++round;
            if (fail_with) return json_reply(*fail_with, R"({"error":"x"})");
            const auto asked = nlohmann::json::parse(request.body).at("paths").get<std::vector<std::string>>();
            batches.push_back(asked);
            nlohmann::json urls = nlohmann::json::object();
            for (const auto& path : asked) {
                // A withheld path is left out of an otherwise successful reply, which differs from
                // the whole request failing.
                if (path != withheld) urls[path] = "https://cdn.example/" + path + "?sig=" + std::to_string(round);
            }
            return json_reply(200, nlohmann::json{{"urls", urls}, {"expires_in", expires_in}}.dump());
        });
    }

    // The clock callback reads the fixture's `now`, so a signer must not be used after the fixture
    // is gone.
    std::shared_ptr<DownloadUrlSigner> make_signer() {
        return new_download_url_signer(
            new_content_api_client(api::new_session_api_client(server.base_url() + "/", api::make_clients().content,
                                                               api::SessionToken("tok"))),
            "1002", "linux", paths, [this] { return now.load(); });
    }

    // Blocks until the coroutine finishes, so consecutive calls in a test are strictly ordered and
    // their `sig` numbers are predictable.
    std::expected<std::string, api::RequestError> sign(const std::shared_ptr<DownloadUrlSigner>& signer,
                                                       std::size_t index) {
        return run_task(runtime, sign_download_urls(DownloadSource{.signer = signer}, paths[index]));
    }

    // Reduces each batch to its first and last path index. Only the ends are looked at, so gaps or
    // reordering inside a batch would not show.
    std::vector<std::pair<std::size_t, std::size_t>> batch_ranges() {
        std::lock_guard lock(mutex);
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (const auto& batch : batches) {
            // Skips the seven characters of `chunks/`; `stoul` then stops at the dot, so
            // `chunks/999.pak` gives 999.
            const auto first = std::stoul(batch.front().substr(7));
            const auto last = std::stoul(batch.back().substr(7));
            ranges.emplace_back(first, last);
        }
        return ranges;
    }

    std::size_t rounds() {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(round);
    }

    void advance(std::chrono::seconds by) { now = now.load() + by; }

    base::Runtime runtime{base::Runtime::Options{.worker_threads = 4}};
    FakeBackend server;
    std::vector<std::string> paths;
    // Atomic because the signer may read it on a worker thread while the test thread moves it
    // forward.
    std::atomic<std::chrono::steady_clock::time_point> now{std::chrono::steady_clock::time_point{} + 1000h};

    std::mutex mutex;
    int round = 0;
    std::vector<std::vector<std::string>> batches;
    std::uint64_t expires_in = 3600;
    std::optional<int> fail_with;
    // Empty by default, which matches none of the generated paths, so nothing is left out.
    std::string withheld;
};

TEST_F(SignerTest, SignsInBatchesOfAThousandFollowingPaths) {
    const auto signer = make_signer();
    EXPECT_EQ(sign(signer, 0), "https://cdn.example/chunks/0.pak?sig=1");
    EXPECT_EQ(sign(signer, 1), "https://cdn.example/chunks/1.pak?sig=1");
    // Index 1000 is the first path outside the batch 0 to 999, so it starts a second one that runs
    // to 1999.
    EXPECT_EQ(sign(signer, 1000), "https://cdn.example/chunks/1000.pak?sig=2");
    EXPECT_EQ(batch_ranges(), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 999}, {1000, 1999}}));

    const auto seen = server.requests_to(kSignRoute);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("authorization"), "Bearer tok");
    EXPECT_EQ(seen[0].header("user-agent"), "Halvenport/0.3.19");
    EXPECT_TRUE(seen[0].body.starts_with(R"({"paths":["chunks/0.pak","chunks/1.pak",)"));
}

TEST_F(SignerTest, ALaterBatchOverwritesEarlierEntriesAndTheLastBatchIsShort) {
    const auto signer = make_signer();
    // A batch begins at the path asked for, not at a multiple of 1000. Asking for 5 covers 5 to
    // 1004; asking for 0 then covers 0 to 999 and replaces the overlap, leaving 1000 to 1004 from
    // the first request.
    EXPECT_EQ(sign(signer, 5), "https://cdn.example/chunks/5.pak?sig=1");
    EXPECT_EQ(sign(signer, 0), "https://cdn.example/chunks/0.pak?sig=2");
    EXPECT_EQ(sign(signer, 5), "https://cdn.example/chunks/5.pak?sig=2");        // overwritten by the second batch
    EXPECT_EQ(sign(signer, 1004), "https://cdn.example/chunks/1004.pak?sig=1");  // still from the first
    // Only 100 paths remain from 2400 on, so the batch ends at 2499.
    EXPECT_EQ(sign(signer, 2400), "https://cdn.example/chunks/2400.pak?sig=3");
    EXPECT_EQ(batch_ranges(), (std::vector<std::pair<std::size_t, std::size_t>>{{5, 1004}, {0, 999}, {2400, 2499}}));
}

TEST_F(SignerTest, UrlsAreTrustedUntilFiveMinutesBeforeTheyExpire) {
    const auto signer = make_signer();
    ASSERT_TRUE(sign(signer, 0));
    // The lifetime is 3600 s and the margin 300 s, so a URL is reused while its age is below 3300
    // s. At 3299 s the cached one is returned; one second later a new request goes out.
    advance(3299s);
    EXPECT_EQ(sign(signer, 1), "https://cdn.example/chunks/1.pak?sig=1");
    EXPECT_EQ(rounds(), 1u);
    advance(1s);
    EXPECT_EQ(sign(signer, 1), "https://cdn.example/chunks/1.pak?sig=2");
    EXPECT_EQ(rounds(), 2u);
}

TEST_F(SignerTest, AShortLifetimeStillAnswersTheRequestButCachesNothingUsable) {
    // 120 s is less than the five-minute margin, so entries are stale as soon as they arrive. The
    // caller must get its URL straight from the reply, since a cache lookup would reject it and
    // sign without end.
    expires_in = 120;
    const auto signer = make_signer();
    EXPECT_EQ(sign(signer, 0), "https://cdn.example/chunks/0.pak?sig=1");
    EXPECT_EQ(sign(signer, 1), "https://cdn.example/chunks/1.pak?sig=2");
    EXPECT_EQ(rounds(), 2u);
}

TEST_F(SignerTest, AHugeLifetimeIsClampedInsteadOfOverflowing) {
    // Adding this many seconds to a time point would overflow and could make the entry look
    // expired. The check a year later shows that the clamped lifetime is still long.
    expires_in = std::numeric_limits<std::uint64_t>::max();
    const auto signer = make_signer();
    ASSERT_TRUE(sign(signer, 0));
    advance(std::chrono::hours(24 * 365));
    EXPECT_EQ(sign(signer, 1), "https://cdn.example/chunks/1.pak?sig=1");
    EXPECT_EQ(rounds(), 1u);
}

TEST_F(SignerTest, APathTheServiceLeftOutFailsWhileTheOthersStayCached) {
    // One missing path is an error only for the caller that asked for it. Path 4 came in the same
    // reply and is served from the cache with no second request.
    withheld = paths[3];
    const auto signer = make_signer();
    const auto refused = sign(signer, 3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "A API não autorizou o download de chunks/3.pak");
    EXPECT_EQ(sign(signer, 4), "https://cdn.example/chunks/4.pak?sig=1");
    EXPECT_EQ(rounds(), 1u);
}

TEST_F(SignerTest, AFailedSigningCachesNothing) {
    fail_with = 401;
    const auto signer = make_signer();
    const auto failed = sign(signer, 0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "Sessão expirada. Faça login novamente.");
    // The signer has to recover once the service does, so the failure must not be remembered. The
    // new URL has `sig=2` because the refused request was number 1.
    fail_with.reset();
    EXPECT_EQ(sign(signer, 0), "https://cdn.example/chunks/0.pak?sig=2");
}

TEST_F(SignerTest, ForgettingAUrlMakesTheNextCallSignAgain) {
    const auto signer = make_signer();
    ASSERT_TRUE(sign(signer, 7));
    run_task(runtime, signer->forget(paths[7]));
    EXPECT_EQ(sign(signer, 8), "https://cdn.example/chunks/8.pak?sig=1");  // only the forgotten entry is gone
    EXPECT_EQ(rounds(), 1u);
    // The forgotten path starts a new batch at 7, the second request, although its neighbours were
    // still cached.
    EXPECT_EQ(sign(signer, 7), "https://cdn.example/chunks/7.pak?sig=2");
}

TEST_F(SignerTest, ParallelTasksShareOneSigningRequest) {
    const auto signer = make_signer();
    std::vector<std::future<std::expected<std::string, api::RequestError>>> results;
    // Starts the task without waiting for it, unlike `sign`, so that several callers can be in
    // flight at once.
    const auto spawn = [&](std::size_t i) {
        results.push_back(boost::asio::co_spawn(runtime.executor(),
                                                sign_download_urls(DownloadSource{.signer = signer}, paths[i]),
                                                boost::asio::use_future));
    };
    // The batch starts at the path that asks first, so the first path must ask first; the rest
    // come while its request is out and must be served by it.
    spawn(0);
    while (rounds() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (std::size_t i = 1; i < 24; ++i) spawn(i);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto result = results[i].get();
        EXPECT_EQ(result, "https://cdn.example/" + paths[i] + "?sig=1")
            << (result ? std::string() : result.error().message());
    }
    // Any caller that started its own request would raise this count, even if its URL happened to
    // look right.
    EXPECT_EQ(rounds(), 1u);
}

TEST(DownloadSourceWithoutSigner, JoinsTheBaseUrlAndThePath) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    const auto url = [&](std::optional<std::string> base) {
        return run_task(runtime, sign_download_urls(DownloadSource{.base_url = std::move(base)}, "a/b.pak"));
    };
    // Exactly one slash joins the two parts, whether or not the base ends in one.
    EXPECT_EQ(url("https://cdn.example/games/"), "https://cdn.example/games/a/b.pak");
    EXPECT_EQ(url("https://cdn.example/games"), "https://cdn.example/games/a/b.pak");
    // An empty base still counts as configured and yields a rooted path; only an absent base is an
    // error.
    EXPECT_EQ(url(""), "/a/b.pak");
    const auto missing = url(std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Fonte de download não configurada");
}

TEST(ContentApiSend, HandsBackEveryStatusWithTheSessionHeaderSent) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    FakeBackend server;
    server.route("GET", "/api/content/1002/linux/manifest", json_reply(404, R"({"error":"sem betas"})"));
    // The three trailing slashes are stripped when the client is built, so routes appended to
    // `base_url` get no doubled slash.
    const ContentApiClient api = new_content_api_client(halvenport::api::new_session_api_client(
        server.base_url() + "///", halvenport::api::make_http_client(), halvenport::api::SessionToken("tok")));
    EXPECT_EQ(api.base_url, server.base_url());

    auto built = halvenport::api::routes::content_manifest(api.base_url, api.token, "1002", "beta", std::nullopt);
    ASSERT_TRUE(built);
    const auto response = run_task(runtime, content_api_send(api, std::move(*built)));
    // A 404 arrives as a response, not as an error. The caller has to check the status itself and
    // can read the body for the reason.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status(), 404);
    EXPECT_EQ(response->body, R"({"error":"sem betas"})");
    const auto seen = server.requests_to("/api/content/1002/linux/manifest");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query, "branch=beta");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer tok");
}

TEST(GetSignedObject, SendsNoHeaderOfItsOwnAndJudgesABrokenBodyByItsStatus) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    FakeBackend server;
    // The first transfer breaks off after 100 bytes and later ones are whole, so the same URL
    // first fails and then succeeds.
    server.put_object("/o/manifest.json", std::string(10'000, 'm'),
                      testing::ObjectFaults{.drop_after = 100, .drops = 1});
    const ContentApiClient api = new_content_api_client(halvenport::api::new_session_api_client(
        server.base_url(), halvenport::api::make_http_client(), halvenport::api::SessionToken("tok")));

    const auto broken =
        run_task(runtime, get_signed_object(api, server.base_url() + "/o/manifest.json?sig=secret", 1u << 20));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(), "A resposta do servidor foi interrompida");
    EXPECT_NE(broken.error().detailed().find("error reading a body from connection"), std::string::npos);
    // The query string of a signed URL grants access, so it must stay out of error details that
    // may be logged.
    EXPECT_EQ(broken.error().detailed().find("secret"), std::string::npos);

    const auto whole =
        run_task(runtime, get_signed_object(api, server.base_url() + "/o/manifest.json?sig=secret", 1u << 20));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->value(), std::string(10'000, 'm'));
    // The client holds the token `tok`, yet it must not reach a signed URL, which may point to
    // another host.
    for (const auto& request : server.requests()) EXPECT_FALSE(request.header("authorization"));

    // The limit is one byte below the 10,000-byte body, so the download is refused rather than
    // returned cut short.
    const auto cut_off = run_task(runtime, get_signed_object(api, server.base_url() + "/o/manifest.json", 9'999));
    ASSERT_FALSE(cut_off);
    EXPECT_EQ(cut_off.error().message(), "Resposta inválida do servidor");

    // A malformed URL comes back through the same error path as a failed connection, not as an
    // exception.
    const auto unparsable = run_task(runtime, get_signed_object(api, "not a url", 1u << 20));
    ASSERT_FALSE(unparsable);
    EXPECT_EQ(unparsable.error().message(), "Não foi possível conectar ao servidor");
    EXPECT_TRUE(unparsable.error().detailed().find("error sending request for url (not a url)") != std::string::npos);
}

}  // namespace
}  // namespace halvenport::core::content
