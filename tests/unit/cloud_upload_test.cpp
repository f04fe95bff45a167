// What the upload after a session leaves alone: saves it cannot read (never taken as deleted), saves the
// storage refuses (never holding back the others), another computer's copy it replaces (kept in the
// backup folder), and names the server would confuse or not give back.
#include "cloud_sync_fixture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace halvenport::core::content::cloud_sync {

void PrintTo(const RefusedSave& save, std::ostream* out) {
    *out << save.remote_path << " (" << save.reason << ")";
}

void PrintTo(const LeftOutSave& save, std::ostream* out) {
    *out << save.remote_path << " (kind " << static_cast<int>(save.kind) << ")";
}

namespace {

using namespace fixture;

std::set<std::string> server_paths(const testing::FakeCloud& cloud) {
    std::set<std::string> paths;
    for (const auto& [path, file] : cloud.files()) paths.insert(path);
    return paths;
}

TEST_F(CloudSyncLoopback, SyncedSaveThatCannotBeReadStaysOnTheServer) {
    struct Case {
        std::string name;
        void (*replace)(const fs::path& save, const fs::path& outside);
        bool deleted;
    };
    const std::vector<Case> cases{
        {"link.sav",
         [](const fs::path& save, const fs::path& outside) {
             write_text(outside / "kept-elsewhere.sav", "kept elsewhere");
             fs::create_symlink(outside / "kept-elsewhere.sav", save);
         },
         false},
        {"fifo.sav", [](const fs::path& save, const fs::path&) { ASSERT_EQ(::mkfifo(save.c_str(), 0600), 0); }, false},
        {"folder.sav", [](const fs::path& save, const fs::path&) { fs::create_directory(save); }, false},
        {"gone.sav", [](const fs::path&, const fs::path&) {}, true},
    };
    Computer a;
    Computer b;
    for (const auto& c : cases) write_text(a.saves() / c.name, "synced " + c.name);
    ASSERT_TRUE(upload(a).has_value());
    ASSERT_TRUE(download(b).has_value());

    for (const auto& c : cases) {
        fs::remove(a.saves() / c.name);
        c.replace(a.saves() / c.name, a.dir / "outside");
    }
    test::LogCapture logs;
    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_EQ((*up)->deleted, 1u);
    // Each is named once for the user, with what stands at its place.
    const std::vector<LeftOutSave> left_out{{"0/fifo.sav", LeftOutKind::special_file},
                                            {"0/folder.sav", LeftOutKind::folder},
                                            {"0/link.sav", LeftOutKind::link}};
    EXPECT_EQ((*up)->left_out, left_out);
    for (const auto& c : cases) {
        const std::string path = "0/" + c.name;
        EXPECT_EQ(!cloud.file(path), c.deleted) << path;
        EXPECT_EQ(a.state().contains(path), !c.deleted) << path;
        EXPECT_EQ(logs.text().find("Cloud save kept on the server") != std::string::npos &&
                      logs.text().find(path) != std::string::npos,
                  !c.deleted)
            << path;
    }

    // The other computer keeps its copies of them; only the deleted save goes there too.
    auto down = download(b);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_EQ((*down)->deleted, 1u);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(b.saves() / c.name), !c.deleted) << c.name;
    }

    // Nor does this computer's next download write over what stands there.
    down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_EQ((*down)->downloaded, 0u);
    EXPECT_TRUE(fs::is_symlink(a.saves() / "link.sav"));
    EXPECT_EQ(read_text(a.dir / "outside/kept-elsewhere.sav"), "kept elsewhere");
    EXPECT_TRUE(fs::is_fifo(a.saves() / "fifo.sav"));
    EXPECT_TRUE(fs::is_directory(a.saves() / "folder.sav"));
}

TEST_F(CloudSyncLoopback, RefusedSaveDoesNotHoldBackTheNext) {
    Computer a;
    write_text(a.saves() / "a-refused.sav", "the storage turns this away");
    write_text(a.saves() / "b-big.sav", std::string(64, 'x'));
    write_text(a.saves() / "c-next.sav", "progress");
    cloud.refuse_upload_of("0/a-refused.sav", 413, "<Error>EntityTooLarge</Error>");
    cloud.set_quota(48);

    for (int session = 0; session < 2; ++session) {
        auto up = upload(a);
        ASSERT_TRUE(up.has_value()) << up.error().detailed();
        EXPECT_EQ((*up)->uploaded, session == 0 ? 1u : 0u);
        const std::vector<RefusedSave> refused{{"0/b-big.sav", "maior que a cota de saves na nuvem"},
                                               {"0/a-refused.sav", "HTTP 413 Content Too Large"}};
        EXPECT_EQ((*up)->refused, refused);
        EXPECT_EQ(server_paths(cloud), (std::set<std::string>{"0/c-next.sav"}));
        EXPECT_EQ(cloud.file("0/c-next.sav")->bytes, "progress");
        EXPECT_EQ(a.state(), (CloudSyncState{{"0/c-next.sav", digest("progress")}}));
    }
    // A save over the quota is not even offered to the server.
    for (const auto& request : backend.requests_to("/api/cloud/" + std::string(kGame) + "/upload")) {
        EXPECT_EQ(request.body.find("b-big.sav"), std::string::npos);
    }
}

// A copy another computer sent while this one played is settled by the saves' own times, as the download
// settles a conflict: the newer copy stays, here and on the server, and the other is kept in the backup
// folder, so the toast's "ficou a versão mais recente" holds either way.
TEST_F(CloudSyncLoopback, CopySentByAnotherComputerDuringTheSessionIsSettledByTheSavesTimes) {
    using namespace std::chrono;
    const sys_seconds written = sys_days{year{2030} / June / 1};
    const struct {
        const char* name;
        std::string other_written;  // the other computer's copy, as the server dates it
        bool other_stays;
    } cases[] = {
        {"the other computer's copy is 2.5 s newer", "2030-06-01T00:00:02.500Z", true},
        {"this computer's copy is 2.5 s newer", "2030-05-31T23:59:57.500Z", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, file] : cloud.files()) cloud.remove_file(path);
        Computer a;
        write_text(a.saves() / "slot.sav", "v1");
        ASSERT_TRUE(upload(a).has_value());
        ASSERT_TRUE(download(a).has_value());
        // While this computer plays, another one sends its own progress.
        cloud.put_file("0/slot.sav", "v2 from the other computer", c.other_written);
        write_text(a.saves() / "slot.sav", "v2 from this computer");
        set_mtime(a.saves() / "slot.sav", written);

        auto up = upload(a);
        ASSERT_TRUE(up.has_value()) << up.error().detailed();
        const std::string kept = c.other_stays ? "v2 from the other computer" : "v2 from this computer";
        const std::string set_aside = c.other_stays ? "v2 from this computer" : "v2 from the other computer";
        EXPECT_EQ(cloud.file("0/slot.sav")->bytes, kept);
        EXPECT_EQ(read_text(a.saves() / "slot.sav"), kept);
        EXPECT_EQ((*up)->uploaded, c.other_stays ? 0u : 1u);
        ASSERT_EQ((*up)->backups.size(), 1u);
        EXPECT_EQ(read_text((*up)->backups.front()), set_aside);
        EXPECT_EQ((*up)->backups.front().filename(), "slot.sav");
        EXPECT_EQ(a.state().at("0/slot.sav"), digest(kept));
        EXPECT_FALSE(fs::exists(a.saves() / "slot.orvek-cloud-tmp"));

        // Both sides now hold the kept copy: the next download has nothing to settle.
        auto down = download(a);
        ASSERT_TRUE(down.has_value()) << down.error().detailed();
        EXPECT_EQ((*down)->downloaded, 0u);
        EXPECT_TRUE((*down)->backups.empty());

        // Once the kept copy is the synced one, nothing more is set aside.
        write_text(a.saves() / "slot.sav", "v3 from this computer");
        up = upload(a);
        ASSERT_TRUE(up.has_value()) << up.error().detailed();
        EXPECT_TRUE((*up)->backups.empty());
        EXPECT_EQ(cloud.file("0/slot.sav")->bytes, "v3 from this computer");
    }
}

TEST_F(CloudSyncLoopback, NamesTheServerWouldConfuseOrNotGiveBackStayHere) {
    struct Case {
        std::string name;                        // the bytes on disk
        std::optional<std::string> remote_path;  // where it goes, if it goes
        std::string logged;                      // what the log line names
    };
    const std::vector<Case> cases{
        {"plain.sav", "0/plain.sav", ""},
        {"alike\xff.sav", std::nullopt, "alike\\xff.sav"},
        {"alike\xfe.sav", std::nullopt, "alike\\xfe.sav"},
        {"back\\slash.sav", std::nullopt, "its name holds a backslash: back\\slash.sav"},
        // Not UTF-8: it would go up under another name and come back so.
        {"lone\xfd.sav", std::nullopt, "its name is not UTF-8: lone\\xfd.sav"},
    };
    Computer a;
    for (const auto& c : cases) write_text(a.saves() / c.name, "bytes of " + c.name);
    test::LogCapture logs;
    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();

    std::set<std::string> sent;
    for (const auto& c : cases) {
        if (c.remote_path) {
            sent.insert(*c.remote_path);
            ASSERT_TRUE(cloud.file(*c.remote_path)) << *c.remote_path;
            EXPECT_EQ(cloud.file(*c.remote_path)->bytes, "bytes of " + c.name);
        } else {
            EXPECT_NE(logs.text().find(c.logged), std::string::npos) << c.logged;
        }
    }
    EXPECT_EQ(server_paths(cloud), sent);
    EXPECT_NE(logs.text().find("Cloud save not sent"), std::string::npos);
    // Each is named for the user: the two that differ only in such bytes share one name.
    const std::vector<LeftOutSave> named{{"0/alike\xef\xbf\xbd.sav", LeftOutKind::name},
                                         {"0/back\\slash.sav", LeftOutKind::name},
                                         {"0/lone\xef\xbf\xbd.sav", LeftOutKind::name}};
    EXPECT_EQ((*up)->left_out, named);
}

}  // namespace
}  // namespace halvenport::core::content::cloud_sync
