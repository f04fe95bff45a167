// Two computers of one account whose games run at once: every save judged by this computer's copy, the
// server's and the digest of the last sync, so no progress is lost unseen. Each row ends with the
// sha256 of every copy: on both computers, on the server and in the backups the outcomes named.
#include "cloud_sync_fixture.hpp"
#include "poll.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvenport::core::content::cloud_sync {
namespace {

using namespace fixture;
using namespace std::chrono_literals;

constexpr std::string_view kSlot = "0/slot.sav";

class TwoComputers : public CloudSyncLoopback {
protected:
    TwoComputers() {
        b.user = "user-1b";
        cloud.set_now(kNow);
    }
    // Both computers as new, and a server with nothing on it.
    void fresh() {
        for (const auto& [path, file] : cloud.files()) cloud.remove_file(path);
        cloud.set_now(kNow);
        for (const Computer* computer : {&a, &b}) {
            for (const auto& entry : fs::directory_iterator(computer->dir.path())) fs::remove_all(entry.path());
        }
        named_backups.clear();
    }

    // A and B in sync on slot.sav.
    void start_in_sync() {
        write_text(a.saves() / "slot.sav", "v1");
        set_mtime(a.saves() / "slot.sav", std::chrono::time_point_cast<std::chrono::seconds>(kNow - 1h));
        ASSERT_TRUE(upload(a).has_value());
        ASSERT_TRUE(download(b).has_value());
        ASSERT_EQ(read_text(b.saves() / "slot.sav"), "v1");
    }
    // A game on `computer` writes the save at `when`.
    void play(const Computer& computer, std::string_view bytes, std::chrono::system_clock::time_point when) {
        write_text(computer.saves() / "slot.sav", bytes);
        set_mtime(computer.saves() / "slot.sav", std::chrono::time_point_cast<std::chrono::seconds>(when));
    }
    void keep_backups(const CloudUploadResult& result) {
        ASSERT_TRUE(result.has_value()) << result.error().detailed();
        if (*result) named_backups.insert(named_backups.end(), (*result)->backups.begin(), (*result)->backups.end());
    }
    void keep_backups(const CloudDownloadResult& result) {
        ASSERT_TRUE(result.has_value()) << result.error().detailed();
        if (*result) named_backups.insert(named_backups.end(), (*result)->backups.begin(), (*result)->backups.end());
    }

    // The digests of every copy of slot.sav: A's, B's, the server's and the named backups'.
    std::set<std::string> every_copy() const {
        std::set<std::string> copies;
        for (const Computer* computer : {&a, &b}) {
            if (fs::exists(computer->saves() / "slot.sav"))
                copies.insert(digest(read_text(computer->saves() / "slot.sav")));
        }
        if (auto held = cloud.file(std::string(kSlot))) copies.insert(held->sha256);
        for (const auto& backup : named_backups) copies.insert(digest(read_text(backup)));
        return copies;
    }
    // No file the sync did not name is in the backup folders.
    std::size_t backups_on_disk(const Computer& computer) const {
        std::size_t count = 0;
        if (!fs::exists(computer.data() / "cloud-backups")) return 0;
        for (const auto& entry : fs::recursive_directory_iterator(computer.data() / "cloud-backups"))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    static constexpr auto kNow = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1} + 12h;
    Computer a;
    Computer b;
    std::vector<fs::path> named_backups;
};

// B plays and commits while A's game runs; then A's game ends and A's upload runs, then both download.
TEST_F(TwoComputers, EachSaveIsJudgedAgainstTheLastSync) {
    struct Row {
        const char* name;
        std::optional<std::string> b_writes;  // B's new progress, committed first
        bool b_deletes = false;
        std::optional<std::string> a_writes;     // what A's game writes at its end
        std::chrono::seconds a_time_after_b{0};  // A's file time against the server's commit time
        // The copy the server and both computers hold at the end ("" none) and the backups named on A.
        std::string kept;
        std::size_t backups = 0;
        std::uint64_t local_backups = 0;
    };
    const std::vector<Row> rows{
        {"A rewrites its unchanged copy, B committed newer", "v2 B", false, "v1", 60s, "v2 B"},
        {"A's clock is 10 minutes ahead, its file not rewritten", "v2 B", false, std::nullopt, 600s, "v2 B"},
        {"only A changed it", std::nullopt, false, "v2 A", 60s, "v2 A"},
        {"B deleted it, A unchanged", std::nullopt, true, std::nullopt, 60s, ""},
        {"B deleted it, A rewrote the same bytes", std::nullopt, true, "v1", 60s, ""},
        {"both changed it, A's is newer", "v2 B", false, "v2 A", 60s, "v2 A", 1, 0},
        {"both changed it, B's is newer", "v2 B", false, "v2 A", -60s, "v2 B", 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        ASSERT_NO_FATAL_FAILURE(start_in_sync());
        std::set<std::string> progress;

        if (row.b_writes) {
            play(b, *row.b_writes, kNow);
            progress.insert(digest(*row.b_writes));
        }
        if (row.b_deletes) fs::remove(b.saves() / "slot.sav");
        ASSERT_NO_FATAL_FAILURE(keep_backups(upload(b)));
        if (row.a_writes) {
            play(a, *row.a_writes, kNow + row.a_time_after_b);
            if (*row.a_writes != "v1") progress.insert(digest(*row.a_writes));  // the same bytes are no progress
        } else {
            set_mtime(a.saves() / "slot.sav",
                      std::chrono::time_point_cast<std::chrono::seconds>(kNow + row.a_time_after_b));
        }
        ASSERT_NO_FATAL_FAILURE(keep_backups(upload(a)));
        ASSERT_NO_FATAL_FAILURE(keep_backups(download(a)));
        ASSERT_NO_FATAL_FAILURE(keep_backups(download(b)));

        const auto held = cloud.file(std::string(kSlot));
        EXPECT_EQ(held ? held->bytes : "", row.kept);
        for (const Computer* computer : {&a, &b}) {
            const fs::path save = computer->saves() / "slot.sav";
            EXPECT_EQ(fs::exists(save) ? read_text(save) : "", row.kept) << computer->user;
            EXPECT_FALSE(fs::exists(computer->saves() / "slot.orvek-cloud-tmp")) << computer->user;
        }
        EXPECT_EQ(named_backups.size(), row.backups);
        EXPECT_EQ(backups_on_disk(a) + backups_on_disk(b), row.backups);
        // Every progress written is somewhere the user can find it; the first copy only where nothing replaced it.
        const std::set<std::string> found = every_copy();
        for (const auto& written : progress) {
            EXPECT_TRUE(found.contains(written)) << written;
        }
    }
}

TEST_F(TwoComputers, ConflictOutcomesSayWhoseCopyWasKept) {
    ASSERT_NO_FATAL_FAILURE(start_in_sync());
    play(b, "v2 B", kNow);
    ASSERT_TRUE(upload(b).has_value());
    play(a, "v2 A", kNow - 60s);
    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    ASSERT_EQ((*up)->backups.size(), 1u);
    EXPECT_EQ((*up)->local_backups, 1u) << "this computer's copy went to the backup folder";
    EXPECT_EQ(read_text((*up)->backups.front()), "v2 A");
}

// The game started again on this computer while its upload runs: the upload writes no save here; a
// conflict the server's copy wins stays for the next download, which keeps this computer's copy as a backup.
TEST_F(TwoComputers, AnUploadWritesNoSaveWhileTheGameRunsAgain) {
    ASSERT_NO_FATAL_FAILURE(start_in_sync());
    play(b, "v2 B", kNow);
    ASSERT_TRUE(upload(b).has_value());
    play(a, "v2 A", kNow - 60s);
    CloudSyncTarget playing = a.target();
    playing.saves_in_use = [] { return true; };
    auto up = testing::run_task(runtime, upload_cloud_saves(runtime, client(), playing, {}));
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_EQ(read_text(a.saves() / "slot.sav"), "v2 A");
    EXPECT_EQ(cloud.file(std::string(kSlot))->bytes, "v2 B");
    EXPECT_TRUE((*up)->backups.empty());
    EXPECT_EQ(backups_on_disk(a), 0u);

    auto down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_EQ(read_text(a.saves() / "slot.sav"), "v2 B");
    ASSERT_EQ((*down)->backups.size(), 1u);
    EXPECT_EQ((*down)->local_backups, 1u);
    EXPECT_EQ(read_text((*down)->backups.front()), "v2 A");
}

// A sends its save slowly; B changes and commits the same save meanwhile. A's commit must not land over
// B's copy unseen: A reads the server's records again before it commits, and settles the conflict.
TEST_F(TwoComputers, AnUploadOverlappedByAnotherComputersCommitIsAConflict) {
    const struct {
        const char* name;
        std::chrono::seconds a_time_after_b;
        std::string kept;
        std::string backed_up;
    } rows[] = {
        {"A's copy is newer", 60s, "v2 A", "v2 B"},
        {"B's copy is newer", -60s, "v2 B", "v2 A"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        ASSERT_NO_FATAL_FAILURE(start_in_sync());
        play(a, "v2 A", kNow + row.a_time_after_b);
        play(b, "v2 B", kNow);

        // A's transfer is held once its bytes are in; B's upload runs meanwhile.
        testing::ReplyHold hold;
        auto first_put = std::make_shared<std::atomic<bool>>(true);
        backend.hold_replies(
            [first_put](const testing::RecordedRequest& request) {
                return request.method == "PUT" && request.path.ends_with("/slot.sav") && first_put->exchange(false);
            },
            hold);
        auto pending = boost::asio::co_spawn(runtime.executor(), upload_cloud_saves(runtime, client(), a.target(), {}),
                                             boost::asio::use_future);
        ASSERT_TRUE(test::poll_until([&] { return hold.waiting() == 1; }));
        auto b_up = upload(b);
        ASSERT_TRUE(b_up.has_value()) << b_up.error().detailed();
        ASSERT_EQ(cloud.file(std::string(kSlot))->bytes, "v2 B");
        hold.release();
        auto up = pending.get();
        ASSERT_TRUE(up.has_value()) << up.error().detailed();

        EXPECT_EQ(cloud.file(std::string(kSlot))->bytes, row.kept);
        EXPECT_EQ(read_text(a.saves() / "slot.sav"), row.kept);
        ASSERT_EQ((*up)->backups.size(), 1u);
        EXPECT_EQ(read_text((*up)->backups.front()), row.backed_up);
        // B's next down-sync brings the kept copy; B's own was either kept or is in A's named backup.
        auto down = download(b);
        ASSERT_TRUE(down.has_value()) << down.error().detailed();
        EXPECT_EQ(read_text(b.saves() / "slot.sav"), row.kept);
        EXPECT_TRUE((*down)->backups.empty());
    }
}

// One save that cannot come down (served corrupt, cut short, or stalled) is left as it is here; the saves
// sorted after it come down all the same, and the outcome names it.
TEST_F(TwoComputers, AFailingSaveAtTheDownSyncDoesNotHoldBackTheRest) {
    const struct {
        const char* name;
        void (*fault)(testing::FakeCloud&);
    } rows[] = {
        {"corrupt", [](testing::FakeCloud& c) { c.corrupt_downloads_of("0/a.sav"); }},
        {"cut", [](testing::FakeCloud& c) { c.cut_downloads_of("0/a.sav", 4); }},
        {"stalled", [](testing::FakeCloud& c) { c.stall_downloads_of("0/a.sav", 4); }},
    };
    api::HttpClientOptions options = api::cloud_client_options();
    // Short enough for a test, long enough that a loaded machine's pauses never cut the healthy transfers.
    options.low_speed_time = std::chrono::seconds(3);
    const api::HttpClient stall_bound = api::make_http_client(options);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::FakeBackend server;
        testing::FakeCloud faulty(server, std::string(kGame), std::string(kToken));
        faulty.set_rules(std::string(kRules));
        Computer here;
        for (const char* name : {"a.sav", "b.sav", "c.sav"}) {
            write_text(here.saves() / name, std::string("old ") + name);
            faulty.put_file(std::string("0/") + name, std::string("new ") + name);
        }
        save_cloud_sync_state(
            here.target(),
            {{"0/a.sav", digest("old a.sav")}, {"0/b.sav", digest("old b.sav")}, {"0/c.sav", digest("old c.sav")}});
        row.fault(faulty);
        const auto session =
            api::new_session_api_client(server.base_url(), stall_bound, api::SessionToken(std::string(kToken)));
        auto down = testing::run_task(runtime, download_cloud_saves(runtime, session, here.target(), {}));
        ASSERT_TRUE(down.has_value()) << down.error().detailed();
        ASSERT_EQ((*down)->not_downloaded.size(), 1u);
        EXPECT_EQ((*down)->not_downloaded.front().remote_path, "0/a.sav");
        EXPECT_EQ((*down)->downloaded, 2u);
        EXPECT_EQ(read_text(here.saves() / "a.sav"), "old a.sav");
        EXPECT_EQ(read_text(here.saves() / "b.sav"), "new b.sav");
        EXPECT_EQ(read_text(here.saves() / "c.sav"), "new c.sav");
        EXPECT_FALSE(fs::exists(here.saves() / "a.orvek-cloud-tmp"));
        // The failing save keeps its entry, so the next sync tries it again; the others record the new copy.
        EXPECT_EQ(here.state(), (CloudSyncState{{"0/a.sav", digest("old a.sav")},
                                                {"0/b.sav", digest("new b.sav")},
                                                {"0/c.sav", digest("new c.sav")}}));
    }
}

// A storage that honours its URLs' expiry: a save whose turn comes after a long transfer gets a URL asked
// for then, not one given at the sync's start.
TEST_F(TwoComputers, EachSaveAsksForItsUrlWhenItsTurnComes) {
    cloud.set_url_lifetime(100s);
    for (const char* name : {"a.sav", "b.sav", "c.sav", "d.sav"}) write_text(a.saves() / name, name);
    const auto held_first = [this](std::string method) {
        testing::ReplyHold hold;
        auto first = std::make_shared<std::atomic<bool>>(true);
        backend.hold_replies(
            [first, method](const testing::RecordedRequest& request) {
                return request.method == method && request.path.ends_with("/a.sav") && first->exchange(false);
            },
            hold);
        return hold;
    };
    // The first transfer outlasts the URLs: the storage's clock moves on while it is held.
    auto hold = held_first("PUT");
    auto pending = boost::asio::co_spawn(runtime.executor(), upload_cloud_saves(runtime, client(), a.target(), {}),
                                         boost::asio::use_future);
    ASSERT_TRUE(test::poll_until([&] { return hold.waiting() == 1; }));
    cloud.set_now(kNow + 150s);
    hold.release();
    auto up = pending.get();
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_TRUE((*up)->refused.empty());
    for (const char* name : {"a.sav", "b.sav", "c.sav", "d.sav"})
        EXPECT_EQ(cloud.file(std::string("0/") + name)->bytes, name) << name;

    // The same on the way down.
    hold = held_first("GET");
    auto down_pending = boost::asio::co_spawn(
        runtime.executor(), download_cloud_saves(runtime, client(), b.target(), {}), boost::asio::use_future);
    ASSERT_TRUE(test::poll_until([&] { return hold.waiting() == 1; }));
    cloud.set_now(kNow + 300s);
    hold.release();
    auto down = down_pending.get();
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_TRUE((*down)->not_downloaded.empty());
    EXPECT_EQ((*down)->downloaded, 4u);
}

}  // namespace
}  // namespace halvenport::core::content::cloud_sync
