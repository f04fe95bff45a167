// Save files on slow links and in pieces: a transfer that keeps moving bytes is never cut by the cloud
// client's whole-request limit (shortened here, so a slow transfer outlasts it in seconds), a download is
// written through a temporary file beside its save as it arrives, and one save whose transfer fails
// leaves the others to go up.
#include "cloud_sync_fixture.hpp"

#include "poll.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace halvenport::core::content::cloud_sync {

void PrintTo(const RefusedSave& save, std::ostream* out);

namespace {

using namespace fixture;

// The cloud client's own options with a whole-request limit far below the transfers below, and, for the
// stall case, a stall bound of a second.
api::HttpClient cloud_client_with(std::chrono::seconds whole_limit,
                                  std::optional<std::chrono::seconds> stall = std::nullopt) {
    api::HttpClientOptions options = api::cloud_client_options();
    options.timeout = whole_limit;
    if (stall) options.low_speed_time = stall;
    return api::make_http_client(options);
}

constexpr auto kWholeLimit = std::chrono::seconds(2);

// A storage that takes a PUT's body in at 1 MiB a second: a 6 MiB save takes six times the limit.
class SlowUplink : public CloudSyncLoopback {
protected:
    SlowUplink() : uplink_cloud(uplink, std::string(kGame), std::string(kToken)) {
        uplink_cloud.set_rules(std::string(kRules));
    }
    CloudUploadResult upload_over_uplink(const Computer& computer) {
        auto client = api::new_session_api_client(uplink.base_url(), cloud_client_with(kWholeLimit),
                                                  api::SessionToken(std::string(kToken)));
        return testing::run_task(runtime, upload_cloud_saves(runtime, client, computer.target(), {}));
    }

    testing::FakeBackend uplink{testing::FakeBackend::Options{.request_body_rate = 1024 * 1024}};
    testing::FakeCloud uplink_cloud;
};

TEST_F(SlowUplink, AnUploadThatKeepsMovingOutlastsTheWholeRequestLimitAndTheSaveBesideItGoesToo) {
    Computer a;
    const std::string big(6 * 1024 * 1024, 'x');
    write_text(a.saves() / "big.sav", big);
    write_text(a.saves() / "small.sav", "progress");

    auto up = upload_over_uplink(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_EQ((*up)->uploaded, 2u);
    EXPECT_TRUE((*up)->refused.empty());
    ASSERT_TRUE(uplink_cloud.file("0/big.sav"));
    EXPECT_EQ(uplink_cloud.file("0/big.sav")->bytes.size(), big.size());
    EXPECT_EQ(uplink_cloud.file("0/big.sav")->sha256, digest(big));
    ASSERT_TRUE(uplink_cloud.file("0/small.sav"));
    EXPECT_EQ(uplink_cloud.file("0/small.sav")->bytes, "progress");
}

// The storage sends each save one byte every 10 ms: 400 bytes take twice the limit, and arrive whole.
TEST_F(CloudSyncLoopback, ADownloadThatKeepsMovingOutlastsTheWholeRequestLimit) {
    const std::string slow(400, 's');
    cloud.put_file("0/slow.sav", slow);
    cloud.put_file("0/small.sav", "small");
    testing::ScriptedReply trickled{200, slow, "application/octet-stream"};
    trickled.trickle = std::chrono::milliseconds(10);
    backend.route("GET", "/cloud-store/" + std::string(kGame) + "/0/slow.sav", trickled);

    Computer b;
    auto client = api::new_session_api_client(backend.base_url(), cloud_client_with(kWholeLimit),
                                              api::SessionToken(std::string(kToken)));
    auto down = testing::run_task(runtime, download_cloud_saves(runtime, client, b.target(), {}));
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_EQ((*down)->downloaded, 2u);
    EXPECT_EQ(read_text(b.saves() / "slow.sav"), slow);
    EXPECT_EQ(read_text(b.saves() / "small.sav"), "small");
}

// A download goes to a temporary file beside its save as its bytes arrive, and the save is replaced only
// by a whole, checked copy: a transfer that stalls part-way (the stall bound, a second here, still ends
// it) or brings other bytes than the digest says removes the temporary file and leaves the old save.
TEST_F(CloudSyncLoopback, ADownloadIsWrittenBesideTheSaveAndOnlyAWholeCheckedCopyReplacesIt) {
    const struct {
        const char* name;
        bool stall;  // else corrupt
        std::string error;
    } cases[] = {
        {"stalls after 5 bytes", true, "O servidor não respondeu a tempo"},
        {"brings other bytes", false, "Save corrompido no download: 0/slot.sav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Computer a;
        write_text(a.saves() / "slot.sav", "old");
        save_cloud_sync_state(a.target(), {{"0/slot.sav", digest("old")}});
        const std::string fresh = "fresh progress";
        cloud.put_file("0/slot.sav", fresh);
        testing::ScriptedReply stalled{200, fresh, "application/octet-stream"};
        stalled.stall_after = 5;
        if (c.stall) {
            backend.route("GET", "/cloud-store/" + std::string(kGame) + "/0/slot.sav", stalled);
        } else {
            // A later route wins: the storage's own answer, with one byte too many.
            backend.route("GET", "/cloud-store/" + std::string(kGame) + "/0/slot.sav",
                          testing::ScriptedReply{200, fresh + "!", "application/octet-stream"});
        }

        auto client = api::new_session_api_client(backend.base_url(),
                                                  cloud_client_with(std::chrono::seconds(120), std::chrono::seconds(1)),
                                                  api::SessionToken(std::string(kToken)));
        auto running = boost::asio::co_spawn(runtime.executor(), download_cloud_saves(runtime, client, a.target(), {}),
                                             boost::asio::use_future);
        const fs::path temp = a.saves() / "slot.orvek-cloud-tmp";
        if (c.stall) {
            // The first bytes are on the disk, beside the save, while the rest has not come.
            EXPECT_TRUE(test::poll_until([&] { return fs::exists(temp) && read_text(temp) == "fresh"; }));
            EXPECT_EQ(read_text(a.saves() / "slot.sav"), "old");
        }
        const CloudDownloadResult down = running.get();
        ASSERT_FALSE(down.has_value());
        EXPECT_EQ(down.error().message(), c.error) << down.error().detailed();
        EXPECT_EQ(read_text(a.saves() / "slot.sav"), "old");
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_EQ(a.state(), (CloudSyncState{{"0/slot.sav", digest("old")}}));
    }
}

// A save whose transfer fails for want of the storage (a server error, a connection dropped) stays here
// with why, and the saves beside it are sent and committed; the next upload sends it again.
TEST_F(CloudSyncLoopback, AFailedTransferDoesNotHoldBackTheOthers) {
    Computer a;
    write_text(a.saves() / "a-server-error.sav", "first");
    write_text(a.saves() / "b-dropped.sav", "second");
    write_text(a.saves() / "c-next.sav", "progress");
    cloud.refuse_upload_of("0/a-server-error.sav", 503, "<Error>SlowDown</Error>");
    testing::ScriptedReply dropped{200, "{}"};
    dropped.drop_after = 0;
    backend.route("PUT", "/cloud-store/" + std::string(kGame) + "/0/b-dropped.sav", dropped);

    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_EQ((*up)->uploaded, 1u);
    const std::vector<RefusedSave> failed{{"0/a-server-error.sav", "o servidor respondeu HTTP 503 Service Unavailable"},
                                          {"0/b-dropped.sav", "a conexão com o servidor falhou"}};
    EXPECT_EQ((*up)->refused, failed);
    ASSERT_TRUE(cloud.file("0/c-next.sav"));
    EXPECT_EQ(cloud.file("0/c-next.sav")->bytes, "progress");
    EXPECT_FALSE(cloud.file("0/a-server-error.sav"));
    EXPECT_FALSE(cloud.file("0/b-dropped.sav"));
    EXPECT_EQ(a.state(), (CloudSyncState{{"0/c-next.sav", digest("progress")}}));
}

}  // namespace
}  // namespace halvenport::core::content::cloud_sync
