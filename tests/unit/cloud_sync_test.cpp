/*
 * Checks cloud-save syncing from the bottom up: the path, wildcard and naming functions first,
 * then the directory snapshot, the two planners with hand-made inputs, the state file, and last
 * whole downloads and uploads against a fake server. A save's name on the server is a rule index,
 * a slash and the path below that rule's directory, so `0/slot.sav` belongs to the first rule. The
 * sync state, which keeps each save's digest from its last sync, links one operation to the next
 * and lets the planners tell which side changed. The loopback tests therefore run their calls in a
 * fixed order, set up server failures before the call that meets them, and check files, counts and
 * state afterwards.
 */
#include "core/content/cloud_sync.hpp"
#include "api/client_factory.hpp"

#include "cloud_sync_fixture.hpp"

#include "core/content/sha256.hpp"
#include "fake_backend.hpp"
#include "fake_cloud.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>

namespace halvenport::core::content::cloud_sync {
namespace {

using namespace std::chrono_literals;
using api::CloudRule;
using api::RemoteFile;
using testing::FakeBackend;
using testing::FakeCloud;

using namespace fixture;

// ---------------------------------------------------------------------------------------------------
// Rules, remote paths, wildcard

TEST(CloudRules, RootKeysAndRuleDirectories) {
    const SaveRoots roots = roots_at("/r");
    const std::vector<CloudRule> rules{
        rule("windows", "home", "a"),                  // 0: another system
        rule("linux", "gamedir", ""),                  // 1: the root itself
        rule("all", "appdata", "cfg/x"),               // 2
        rule("linux", "xdg_config", "c"),              // 3
        rule("linux", "xdg_data", "d"),                // 4
        rule("linux", "localappdata", "e"),            // 5
        rule("linux", "documents", "My Game"),         // 6
        rule("linux", "steam", "x"),                   // 7: unknown root
        rule("Linux", "home", "x"),                    // 8: os compared exactly
        rule("linux", "home", "a//./b/"),              // 9: empty and inner "." components skipped
        rule("linux", "home", "./a"),                  // 10: leading "."
        rule("linux", "home", "/abs"),                 // 11
        rule("linux", "home", "a/../b"),               // 12
        rule("linux", "home", "a\\b"),                 // 13
        rule("linux", "home", std::string(401, 'x')),  // 14
        rule("linux", "home", std::string(400, 'x')),  // 15
    };
    // Entry i is the answer for rule i. `appdata` shares the config root with `xdg_config`, and
    // `localappdata` shares the data root with `xdg_data`. Paths compare element by element, so
    // rule 9 must keep its inner "." and its trailing slash: the rule's path is joined as written,
    // not normalised. Rules 14 and 15 put the limit at 400 characters.
    const std::vector<std::optional<fs::path>> expected{
        std::nullopt,
        fs::path("/r/game"),
        fs::path("/r/config/cfg/x"),
        fs::path("/r/config/c"),
        fs::path("/r/data/d"),
        fs::path("/r/data/e"),
        fs::path("/r/docs/My Game"),
        std::nullopt,
        std::nullopt,
        fs::path("/r/home/a//./b/"),
        std::nullopt,
        std::nullopt,
        std::nullopt,
        std::nullopt,
        std::nullopt,
        fs::path("/r/home") / std::string(400, 'x'),
    };
    // The loop counts over `rules` and indexes `expected` without a check, so a rule added to one
    // table needs its row in the other.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(linux_rule_dirs(rules, i, roots), expected[i]) << "rule " << i;
    }
    // An index equal to the number of rules is one past the end and must give nothing, since the
    // index can come from a path the server sent.
    EXPECT_EQ(linux_rule_dirs(rules, rules.size(), roots), std::nullopt);
    EXPECT_EQ(resolve_cloud_root("home", roots), fs::path("/r/home"));
    // Without a home directory nothing resolves, the install directory included.
    EXPECT_EQ(resolve_cloud_root("gamedir", std::nullopt), std::nullopt);
    EXPECT_EQ(linux_rule_dirs(rules, 1, std::nullopt), std::nullopt);
}

// The number before the first slash picks the rule and the rest is joined to that rule's
// directory, so anything accepted here becomes a place on disk that a download may write to.
TEST(CloudRules, RemotePathResolution) {
    const SaveRoots roots = roots_at("/r");
    const std::vector<CloudRule> rules{rule("linux", "home", "saves"), rule("windows", "home", "w")};
    struct Case {
        std::string remote;
        std::optional<fs::path> local;
    };
    // The index is read as a number, so `+0` and `00` both mean rule 0, while a minus sign, a bare
    // plus or a letter is refused. In the rest, ".." is refused, an empty or "." component only at
    // its start. The 400-character limit counts the rest alone: `0/` plus 400 passes with 402 in
    // all. The last row is 2^64, which would wrap round to rule 0 and resolve to `/r/home/saves/x`
    // if overflow went unnoticed.
    const std::vector<Case> cases{
        {"0/x", fs::path("/r/home/saves/x")},
        {"0/profiles/options.cfg", fs::path("/r/home/saves/profiles/options.cfg")},
        {"+0/x", fs::path("/r/home/saves/x")},
        {"00/x", fs::path("/r/home/saves/x")},
        {"0/a//b", fs::path("/r/home/saves/a//b")},
        {"0/a/./b", fs::path("/r/home/saves/a/./b")},
        {"0/../x", std::nullopt},
        {"0/../../x", std::nullopt},
        {"0//x", std::nullopt},
        {"0/./x", std::nullopt},
        {"/0/x", std::nullopt},
        {"a/x", std::nullopt},
        {"-1/x", std::nullopt},
        {"+/x", std::nullopt},
        {"0/", std::nullopt},
        {"0", std::nullopt},
        {"0/a\\b", std::nullopt},
        {"0/" + std::string(401, 'x'), std::nullopt},
        {"0/" + std::string(400, 'x'), fs::path("/r/home/saves") / std::string(400, 'x')},
        {"1/x", std::nullopt},                     // a Windows rule
        {"2/x", std::nullopt},                     // no such rule
        {"18446744073709551616/x", std::nullopt},  // beyond 64 bits
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_save_targets(rules, c.remote, roots), c.local) << c.remote;
}

TEST(CloudRules, DocumentsFromUserDirs) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path config = dir / "config";
    // With no `user-dirs.dirs` file yet, the answer is the plain `Documents` folder below the home
    // directory.
    EXPECT_EQ(documents_dir(home, config), home / "Documents");
    // Comments and other keys have to be skipped, `$HOME` has to become the `home` passed in, and
    // the space inside the quotes has to survive.
    write_text(config / "user-dirs.dirs",
               "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs Mine\"\n");
    EXPECT_EQ(documents_dir(home, config), home / "Docs Mine");
    // An absolute value is taken as it stands, with no home directory put in front.
    write_text(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(documents_dir(home, config), fs::path("/srv/docs"));
}

TEST(CloudWildcard, Table) {
    struct Case {
        std::string_view name;
        std::string_view pattern;
        bool matches;
    };
    // The pattern must cover the whole name and case counts. `*` may stand for nothing, and `?`
    // for one character rather than one byte: the "ç" in "ação.sav" takes two bytes in UTF-8.
    // "abcbc" against `a*bc` needs a second try: the first "bc" leaves "bc" unread, so the star
    // has to stretch over it.
    const Case cases[] = {
        {"game.sav", "*.sav", true},
        {".sav", "*.sav", true},
        {"game.SAV", "*.sav", false},
        {"game.sav.bak", "*.sav", false},
        {"save1.dat", "save?.dat", true},
        {"save10.dat", "save?.dat", false},
        {".hidden", "*", true},
        {"", "*", true},
        {"abc", "a*b*c", true},
        {"abcbc", "a*bc", true},
        {"ab", "a*b*c", false},
        {"ação.sav", "a?ão.*", true},
        {"né", "n?", true},
        {"x", "", false},
        {"abc", "abc**", true},
    };
    for (const auto& c : cases) EXPECT_EQ(wildcard_match(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(CloudTemporaryName, ExtensionReplaced) {
    // Only the last extension is replaced. A name whose only dot is the leading one has no
    // extension, so the suffix is appended, while a trailing dot counts as an empty extension and
    // is replaced.
    EXPECT_EQ(temporary_download_name("game.sav"), "game.orvek-cloud-tmp");
    EXPECT_EQ(temporary_download_name("a.b.c"), "a.b.orvek-cloud-tmp");
    EXPECT_EQ(temporary_download_name("profile"), "profile.orvek-cloud-tmp");
    EXPECT_EQ(temporary_download_name(".profile"), ".profile.orvek-cloud-tmp");
    EXPECT_EQ(temporary_download_name("name."), "name.orvek-cloud-tmp");
}

// ---------------------------------------------------------------------------------------------------
// Snapshot

TEST(CloudSnapshot, DepthPatternAndRuleIndices) {
    test::TempDir dir;
    const SaveRoots roots = roots_at(dir.path());
    const fs::path saves = roots.home / "saves";
    // Fifteen nested directories put `deep16.sav` at the sixteenth level below the rule directory,
    // the last one searched. `deep17.sav` lies one directory further and must be missing from the
    // snapshot.
    std::string deep15;
    for (int i = 0; i < 15; ++i) deep15 += "d/";
    write_text(saves / "a.sav", "a");
    write_text(saves / "notes.txt", "n");
    write_text(saves / "sub/b.sav", "b");
    write_text(saves / (deep15 + "deep16.sav"), "16");
    write_text(saves / (deep15 + "d/deep17.sav"), "17");

    // The Windows rule yields no files but still takes up index 0, so the keys start at `1/`.
    // Skipping it in the count would make this computer's names disagree with the server's. Rules
    // 1 and 2 share a directory, so `a.sav` is listed under both, and the non-recursive rule 2
    // stays out of `sub`.
    const std::vector<CloudRule> rules{
        rule("windows", "home", "saves"),
        rule("linux", "home", "saves", "*.sav", true),
        rule("linux", "home", "saves", "*", false),
    };
    const SaveSnapshot snapshot = snapshot_save_files(rules, roots);
    std::vector<std::string> paths;
    for (const auto& [path, file] : snapshot) paths.push_back(path);
    // The comparison follows the snapshot's own iteration order, so its keys have to come out
    // sorted.
    const std::vector<std::string> expected{"1/a.sav", "1/" + deep15 + "deep16.sav", "1/sub/b.sav", "2/a.sav",
                                            "2/notes.txt"};
    EXPECT_EQ(paths, expected);

    const LocalSaveFile& a = snapshot.at("1/a.sav");
    EXPECT_EQ(a.local_path, saves / "a.sav");
    EXPECT_EQ(a.sha256, digest("a"));
    EXPECT_EQ(a.size, 1u);
}

TEST(CloudSnapshot, LinksBelowTheRuleDirectoryAreNotFollowed) {
    test::TempDir dir;
    const SaveRoots roots = roots_at(dir.path());
    write_text(dir / "outside/secret.sav", "secret");
    write_text(dir / "real-saves/own.sav", "own");
    fs::create_directories(roots.home);
    // The rule directory itself may be a link.
    fs::create_directory_symlink(dir / "real-saves", roots.home / "saves");
    // Both links are made through `real-saves`, the same directory that the rule reaches as
    // `saves`. The rule is recursive with pattern `*`, so name and depth would let them in, and
    // only the link check keeps `secret.sav` out.
    fs::create_symlink(dir / "outside/secret.sav", dir / "real-saves/link.sav");
    fs::create_directory_symlink(dir / "outside", dir / "real-saves/linkdir");

    const SaveSnapshot snapshot = snapshot_save_files({rule("linux", "home", "saves")}, roots);
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_TRUE(snapshot.contains("0/own.sav"));
}

// ---------------------------------------------------------------------------------------------------
// Plan and upload set

LocalSaveFile local(std::string sha, std::chrono::sys_seconds modified) {
    // Only the digest and the modification time are set, because these are what the planner tests
    // vary. The path and size keep their defaults.
    LocalSaveFile file;
    file.sha256 = std::move(sha);
    file.modified = modified;
    return file;
}

RemoteFile remote(std::string path, std::string sha, std::chrono::sys_seconds updated) {
    return RemoteFile{std::move(path), std::move(sha), 1, json::UtcDateTime{updated, 0}};
}

TEST(CloudPlan, EveryBranchWithAndWithoutSyncEntry) {
    // Times matter only where the digests cannot settle the matter. An entry equal to the server's
    // digest means that only this computer changed the save, and one equal to the local digest
    // means that only the server did. If the entry matches neither, or there is none, the newer
    // copy wins and the loser is backed up.
    const auto t0 = std::chrono::sys_seconds(1700000000s);
    const auto later = t0 + 10s;
    const std::vector<RemoteFile> server{
        remote("0/missing", "R", t0),               // no local copy: fetch
        remote("0/missing-synced", "R", t0),        // no local copy, synced before: fetch
        remote("0/same", "R", t0),                  // equal: nothing
        remote("0/same-synced", "R", t0),           // equal, with an old entry: nothing
        remote("0/local-changed", "R", t0),         // entry = server: only local changed
        remote("0/server-changed", "R", t0),        // entry = local: only server changed
        remote("0/both-server-newer", "R", later),  // entry differs from both, server newer: conflict
        remote("0/both-equal-time", "R", t0),       // equal instants favour the server
        remote("0/both-local-newer", "R", t0),      // local newer: the server's copy is backed up
        remote("0/nosync-server-newer", "R", later),
        remote("0/nosync-local-newer", "R", t0),
    };
    SaveSnapshot snapshot{
        {"0/same", local("R", t0)},
        {"0/same-synced", local("R", t0)},
        {"0/local-changed", local("L", t0)},
        {"0/server-changed", local("L", t0)},
        {"0/both-server-newer", local("L", t0)},
        {"0/both-equal-time", local("L", t0)},
        {"0/both-local-newer", local("L", later)},
        {"0/nosync-server-newer", local("L", t0)},
        {"0/nosync-local-newer", local("L", later)},
        {"0/gone-unchanged", local("G", t0)},
        {"0/gone-changed", local("X", t0)},
    };
    // The letters stand for digests: R is the server's copy, L the local one, and S or OLD an
    // earlier one that matches neither. `0/gone-missing` has an entry but no copy on either side,
    // so it must produce no step.
    const CloudSyncState state{
        {"0/missing-synced", "OLD"}, {"0/same-synced", "OLD"},     {"0/local-changed", "R"},
        {"0/server-changed", "L"},   {"0/both-server-newer", "S"}, {"0/both-equal-time", "S"},
        {"0/both-local-newer", "S"}, {"0/gone-changed", "G"},      {"0/gone-missing", "G"},
        {"0/gone-unchanged", "G"},
    };
    using K = CloudDownloadKind;
    // The steps come in the order of the server's list, followed by saves that exist only here.
    // `0/both-local-newer` shows the tie-break: L dates from t0 + 10 s and R from t0, so the local
    // file stays and R is set aside. `0/gone-changed` is absent because its digest X differs from
    // its entry G: a save changed since its last sync is not deleted just because the server no
    // longer has it.
    const CloudDownloadPlan expected{
        {K::fetch, "0/missing"},
        {K::fetch, "0/missing-synced"},
        {K::fetch, "0/server-changed"},
        {K::fetch_conflict, "0/both-server-newer"},
        {K::fetch_conflict, "0/both-equal-time"},
        {K::back_up_remote, "0/both-local-newer"},
        {K::fetch_conflict, "0/nosync-server-newer"},
        {K::back_up_remote, "0/nosync-local-newer"},
        {K::delete_local, "0/gone-unchanged"},
    };
    EXPECT_EQ(plan_cloud_download(server, snapshot, state), expected);
}

// Each save judged by three copies: this computer's (L), the server's (R) and the digest of the last sync (S).
TEST(CloudUploadSetTable, EachSaveJudgedByItsThreeCopies) {
    const auto t0 = std::chrono::sys_seconds(1700000000s);
    struct Row {
        std::string path;
        std::optional<std::string> local, server, synced;
        enum { none, file, deleted, contested } goes;
    };
    // A copy is sent only if the server still holds what was last synced, or holds nothing and the
    // local copy is new or changed. A deletion follows the same rule: `0/deleted-here` goes out
    // because server and entry are both D, while E2 against E1 means another computer has saved
    // since, so its copy stays. When both sides moved, or no entry exists to judge by, the save is
    // contested.
    const std::vector<Row> rows{
        {"0/same", "A", "A", "A", Row::none},
        {"0/same-never-synced", "A", "A", std::nullopt, Row::none},
        {"0/changed-here", "L", "S", "S", Row::file},
        {"0/changed-there", "OLD", "T", "OLD", Row::none},  // never sends the older copy over the newer
        {"0/changed-both", "L", "T", "S", Row::contested},
        {"0/never-synced", "L", "T", std::nullopt, Row::contested},
        {"0/new", "N", std::nullopt, std::nullopt, Row::file},
        {"0/deleted-elsewhere", "D", std::nullopt, "D", Row::none},  // not sent back
        {"0/deleted-elsewhere-changed-here", "D2", std::nullopt, "D", Row::file},
        {"0/deleted-here", std::nullopt, "D", "D", Row::deleted},
        {"0/deleted-here-changed-there", std::nullopt, "E2", "E1", Row::none},
        {"0/deleted-both", std::nullopt, std::nullopt, "Z", Row::none},
    };
    std::vector<RemoteFile> server;
    SaveSnapshot snapshot;
    CloudSyncState state;
    CloudUploadSet expected;
    for (const auto& row : rows) {
        if (row.server) server.push_back(remote(row.path, *row.server, t0));
        if (row.local) snapshot[row.path] = local(*row.local, t0);
        if (row.synced) state[row.path] = *row.synced;
        if (row.goes == Row::file) expected.files.push_back(row.path);
        if (row.goes == Row::deleted) expected.deleted.push_back(row.path);
        if (row.goes == Row::contested) expected.contested.push_back(row.path);
    }
    // The rows are in reading order but the result lists are sorted:
    // `0/deleted-elsewhere-changed-here` has to come before `0/new`. `deleted` holds a single
    // path, so it needs no sorting here.
    std::ranges::sort(expected.files);
    std::ranges::sort(expected.contested);
    EXPECT_EQ(collect_upload_set(server, snapshot, state), expected);
}

// ---------------------------------------------------------------------------------------------------
// Sync state

TEST(CloudState, LocationsKeepOnlyPlainIdCharacters) {
    // Letters, digits, hyphens and underscores survive in both ids, while dots and spaces are
    // dropped, so `a.b` becomes `ab`.
    EXPECT_EQ(cloud_state_path(fs::path("/d"), "u-17", "my_game"), fs::path("/d/cloud/u-17/my_game.json"));
    EXPECT_EQ(cloud_state_path(fs::path("/d"), "a.b", "x y"), fs::path("/d/cloud/ab/xy.json"));
    EXPECT_EQ(cloud_state_path(std::nullopt, "a", "b"), std::nullopt);
    EXPECT_EQ(cloud_backup_root(fs::path("/d"), "a.b", "x y"), fs::path("/d/cloud-backups/ab/xy"));
    // Without a data directory there is no place for the state, yet backups still get a folder,
    // relative to the working directory and without the user and game parts.
    EXPECT_EQ(cloud_backup_root(std::nullopt, "a", "b"), fs::path("cloud-backups"));
}

TEST(CloudState, RoundTripAndDamagedFiles) {
    test::TempDir dir;
    // The target has no save roots, because finding the state file takes only the two ids and the
    // data directory.
    const CloudSyncTarget target{"u1", "game", std::nullopt, dir.path()};
    const fs::path file = dir / "cloud/u1/game.json";
    // A file that does not exist yet reads as an empty state, not as an error.
    EXPECT_TRUE(load_cloud_sync_state(target).empty());

    const CloudSyncState state{{"0/a b.sav", digest("a")}, {"1/x", digest("x")}};
    save_cloud_sync_state(target, state);
    EXPECT_EQ(load_cloud_sync_state(target), state);
    // The exact text is compared, so keys must be sorted and no whitespace added.
    EXPECT_EQ(read_text(file), "{\"0/a b.sav\":\"" + digest("a") + "\",\"1/x\":\"" + digest("x") + "\"}");
    EXPECT_FALSE(fs::exists(dir / "cloud/u1/game.json.tmp"));

    // A value of the wrong type, a wrong outer type, a cut-off text, an empty file and a bare null
    // all count as no state. Differing saves are then judged as never synced, which leads to a
    // backup instead of a silent overwrite.
    for (const char* damaged : {"{\"0/a\": 5}", "[]", "{\"0/a\": \"x\"", "", "null"}) {
        write_text(file, damaged);
        EXPECT_TRUE(load_cloud_sync_state(target).empty()) << damaged;
    }
}

// ---------------------------------------------------------------------------------------------------
// Against the fake backend

TEST_F(CloudSyncLoopback, SavesFollowTheUserBetweenTwoComputers) {
    // Both computers keep the default user id and so share one queue of operations. That does no
    // harm here, because each call finishes before the next begins.
    Computer a;
    Computer b;
    write_text(a.saves() / "slot1.sav", "level 3");
    write_text(a.saves() / "sub/slot2.sav", "level 1");
    write_text(a.saves() / "ignored.txt", "not a save");

    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    // Results have two layers: the outer one is empty on failure, the inner one when the game has
    // no cloud saves. Both need checking before the counts are read.
    ASSERT_TRUE(up->has_value());
    EXPECT_EQ((*up)->uploaded, 2u);
    EXPECT_EQ(cloud.file("0/slot1.sav")->bytes, "level 3");
    EXPECT_EQ(cloud.file("0/sub/slot2.sav")->bytes, "level 1");
    EXPECT_EQ(a.state().at("0/slot1.sav"), digest("level 3"));
    // The signed transfers carry no session header.
    for (const auto& request : backend.requests()) {
        if (request.path.starts_with("/cloud-store/")) {
            EXPECT_FALSE(request.header("authorization"));
        }
    }

    auto down = download(b);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_EQ((*down)->downloaded, 2u);
    EXPECT_EQ((*down)->conflicts, 0u);
    EXPECT_EQ(read_text(b.saves() / "slot1.sav"), "level 3");
    EXPECT_EQ(read_text(b.saves() / "sub/slot2.sav"), "level 1");
    // The download records the same digests that A's upload did. This is what lets B's next upload
    // recognise its own edits as one-sided changes instead of conflicts.
    EXPECT_EQ(b.state(), a.state());

    // B plays on and removes a slot; A picks both changes up without any backup.
    write_text(b.saves() / "slot1.sav", "level 4");
    fs::remove(b.saves() / "sub/slot2.sav");
    // For `slot1.sav` the server still holds the digest in B's entry, so the new copy may replace
    // it. `slot2.sav` is gone here but unchanged on the server, so its deletion is sent.
    up = upload(b);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_EQ((*up)->uploaded, 1u);
    EXPECT_EQ((*up)->deleted, 1u);
    EXPECT_FALSE(cloud.file("0/sub/slot2.sav"));

    // A's copies still match A's entries, so the new `slot1.sav` is simply fetched and the local
    // `slot2.sav` deleted. Had A changed either one, it would have been backed up or kept.
    down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_EQ((*down)->downloaded, 1u);
    EXPECT_EQ((*down)->deleted, 1u);
    EXPECT_TRUE((*down)->backups.empty());
    EXPECT_EQ(read_text(a.saves() / "slot1.sav"), "level 4");
    EXPECT_FALSE(fs::exists(a.saves() / "sub/slot2.sav"));
    EXPECT_FALSE(a.state().contains("0/sub/slot2.sav"));
    EXPECT_FALSE(fs::exists(a.saves() / "slot1.orvek-cloud-tmp"));

    // Nothing changed since: no upload or commit request, and the state file is left alone.
    const auto before = requests_to("/upload");
    up = upload(a);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ((*up)->uploaded, 0u);
    EXPECT_EQ(requests_to("/upload"), before);
}

TEST_F(CloudSyncLoopback, GameWithoutCloudSavesDoesNothing) {
    // A 404 to the status request means that the game has no cloud saves. It has to come back as
    // success with an empty inner result, not as an error.
    cloud.fail_route("status", 404, R"({"error":"not found"})");
    Computer a;
    write_text(a.saves() / "slot.sav", "x");
    auto down = download(a);
    ASSERT_TRUE(down.has_value());
    EXPECT_FALSE(down->has_value());
    auto up = upload(a);
    ASSERT_TRUE(up.has_value());
    EXPECT_FALSE(up->has_value());
    EXPECT_EQ(requests_to("/download") + requests_to("/upload"), 0u);
    // Not even an empty state directory may be left behind for such a game.
    EXPECT_FALSE(fs::exists(a.data() / "cloud"));
}

TEST_F(CloudSyncLoopback, NothingToFetchRecordsWhatIsEqual) {
    Computer a;
    write_text(a.saves() / "slot.sav", "same");
    cloud.put_file("0/slot.sav", "same");
    auto down = download(a);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ((*down)->downloaded + (*down)->deleted + (*down)->conflicts, 0u);
    EXPECT_EQ(requests_to("/download"), 0u);
    // Equal copies get an entry although nothing was transferred. Without it, the next edit on
    // either side would find no last synced digest and be treated as a conflict.
    EXPECT_EQ(a.state(), (CloudSyncState{{"0/slot.sav", digest("same")}}));
}

TEST_F(CloudSyncLoopback, ConflictWithNewerServerCopyKeepsABackup) {
    Computer a;
    write_text(a.saves() / "slot.sav", "mine");
    // This time falls in 2020, before the server copy's 2024 date, and there is no sync entry, so
    // the server's copy wins and the local one has to be backed up first.
    set_mtime(a.saves() / "slot.sav", std::chrono::sys_seconds(1600000000s));
    cloud.put_file("0/slot.sav", "theirs", "2024-01-01T00:00:00Z");

    auto down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    ASSERT_EQ((*down)->backups.size(), 1u);
    EXPECT_EQ((*down)->conflicts, 1u);
    EXPECT_EQ((*down)->downloaded, 1u);
    const fs::path backup = (*down)->backups.front();
    EXPECT_EQ(read_text(backup), "mine");
    EXPECT_EQ(backup.filename(), "slot.sav");
    // A backup lies three levels below the backup root: a folder named by time, one more folder,
    // then the file under its own name.
    EXPECT_EQ(backup.parent_path().parent_path().parent_path(), a.data() / "cloud-backups/user-1/orvek-quest");
    // Only the length of the time folder's name is compared, 15 characters, because the name
    // itself differs from run to run.
    EXPECT_EQ(backup.parent_path().parent_path().filename().string().size(), std::string("20240101-000000").size());
    EXPECT_EQ((*down)->first_backup_folder(), backup.parent_path());
    EXPECT_EQ(read_text(a.saves() / "slot.sav"), "theirs");
    EXPECT_EQ(a.state().at("0/slot.sav"), digest("theirs"));
}

TEST_F(CloudSyncLoopback, ConflictTheLocalCopyWinsKeepsTheServersCopy) {
    Computer a;
    write_text(a.saves() / "slot.sav", "mine");
    // This time falls in 2027, after the server copy's date, so the local save wins the conflict.
    set_mtime(a.saves() / "slot.sav", std::chrono::sys_seconds(1800000000s));
    cloud.put_file("0/slot.sav", "theirs", "2024-01-01T00:00:00Z");

    auto down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    // The server's copy is fetched into the backup, but `downloaded` counts only saves written
    // into the game's folder, so it stays at zero.
    EXPECT_EQ((*down)->downloaded, 0u);
    EXPECT_EQ((*down)->conflicts, 1u);
    EXPECT_EQ(read_text(a.saves() / "slot.sav"), "mine");
    // The server's copy, which the upload is about to replace, is set aside like a local copy that loses.
    ASSERT_EQ((*down)->backups.size(), 1u);
    const fs::path backup = (*down)->backups.front();
    EXPECT_EQ(read_text(backup), "theirs");
    EXPECT_EQ(backup.filename(), "slot.sav");
    EXPECT_EQ(backup.parent_path().parent_path().parent_path(), a.data() / "cloud-backups/user-1/orvek-quest");
    EXPECT_EQ((*down)->first_backup_folder(), backup.parent_path());

    // The upload after the session sends the newer local copy, and the next download backs up nothing more.
    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_EQ(cloud.file("0/slot.sav")->bytes, "mine");
    down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_TRUE((*down)->backups.empty());
}

TEST_F(CloudSyncLoopback, CorruptDownloadLeavesTargetAndStateUntouched) {
    Computer a;
    write_text(a.saves() / "slot.sav", "old");
    // The entry equals the local copy, so the plan is a plain fetch without conflict or backup,
    // and the damaged bytes are the only thing that can fail.
    save_cloud_sync_state(a.target(), {{"0/slot.sav", digest("old")}});
    cloud.put_file("0/slot.sav", "new");
    cloud.corrupt_downloads_of("0/slot.sav");

    auto down = download(a);
    ASSERT_FALSE(down.has_value());
    EXPECT_EQ(down.error().message(), "Save corrompido no download: 0/slot.sav");
    // The received bytes must be checked against the server's digest before they replace the save.
    // The temporary file goes away on failure, and the old entry stays so that the next download
    // tries the fetch again.
    EXPECT_EQ(read_text(a.saves() / "slot.sav"), "old");
    EXPECT_FALSE(fs::exists(a.saves() / "slot.orvek-cloud-tmp"));
    EXPECT_EQ(a.state(), (CloudSyncState{{"0/slot.sav", digest("old")}}));
}

TEST_F(CloudSyncLoopback, FailedCommitLeavesStateUnchanged) {
    Computer a;
    write_text(a.saves() / "slot.sav", "progress");
    // Only the last step fails here. The state must be written after the commit succeeds: an entry
    // for bytes the server never accepted would make the next sync take the save for one deleted
    // elsewhere. The message shown comes from the `error` field of the reply.
    cloud.fail_route("commit", 507, R"({"error":"Cota de saves excedida"})");
    auto up = upload(a);
    ASSERT_FALSE(up.has_value());
    EXPECT_EQ(up.error().message(), "Cota de saves excedida");
    EXPECT_TRUE(a.state().empty());
    EXPECT_FALSE(fs::exists(a.data() / "cloud"));

    // With no JSON body to take a message from, the error falls back to the HTTP status line.
    cloud.fail_route("commit", 503, "");
    up = upload(a);
    ASSERT_FALSE(up.has_value());
    EXPECT_EQ(up.error().message(), "HTTP 503 Service Unavailable");
}

TEST_F(CloudSyncLoopback, FileChangedDuringUploadCommitsNothing) {
    // Another length is seen before the transfer, the same length with other bytes only by the digest of
    // what was sent, before its last byte goes.
    for (const std::string rewritten : {"rewritten by the game", "BEFORE"}) {
        // Each pass gets a new computer with an empty state, and its hook replaces the one from
        // the pass before. The fake server is shared, so a commit slipping through in the first
        // pass would show in the second as well.
        Computer a;
        write_text(a.saves() / "slot.sav", "before");
        // The hook runs when the upload request arrives, after the local digest was taken and
        // before the bytes are sent. The first rewrite grows the file from 6 bytes to 21, while
        // the second keeps it at 6, so a size check alone would miss it.
        cloud.on_upload_request([&] { write_text(a.saves() / "slot.sav", rewritten); });
        auto up = upload(a);
        ASSERT_FALSE(up.has_value()) << rewritten;
        EXPECT_EQ(up.error().message(), "O arquivo mudou durante a sincronização: 0/slot.sav");
        EXPECT_EQ(requests_to("/commit"), 0u);
        EXPECT_FALSE(cloud.file("0/slot.sav"));
        EXPECT_TRUE(a.state().empty());
    }
}

TEST_F(CloudSyncLoopback, PathWithoutUploadUrlIsStillCommitted) {
    Computer a;
    write_text(a.saves() / "a.sav", "a");
    write_text(a.saves() / "b.sav", "b");
    cloud.withhold_upload_url("0/b.sav");
    auto up = upload(a);
    ASSERT_TRUE(up.has_value());
    // Both paths count as uploaded, although only `a.sav` had its bytes transferred.
    EXPECT_EQ((*up)->uploaded, 2u);
    EXPECT_EQ(cloud.file("0/a.sav")->bytes, "a");
    ASSERT_TRUE(cloud.file("0/b.sav"));
    // Only the digest is compared, since the bytes of `b.sav` were never sent.
    EXPECT_EQ(cloud.file("0/b.sav")->sha256, digest("b"));
    EXPECT_EQ(a.state().at("0/b.sav"), digest("b"));
}

TEST_F(CloudSyncLoopback, UploadAfterFailedDownloadKeepsTheNewerServerCopy) {
    Computer a;
    Computer b;
    write_text(a.saves() / "slot.sav", "v1");
    // These two calls leave the digest of "v1" as the last synced one on both computers, which the
    // later steps depend on.
    ASSERT_TRUE(upload(a).has_value());
    ASSERT_TRUE(download(b).has_value());
    write_text(b.saves() / "slot.sav", "v2 from b");
    ASSERT_TRUE(upload(b).has_value());

    // A's download fails; A's old copy must not replace B's newer one, but A's new save still goes up.
    cloud.fail_route("download", 500, "oops");
    auto down = download(a);
    ASSERT_FALSE(down.has_value());
    EXPECT_EQ(down.error().message(), "HTTP 500 Internal Server Error");
    write_text(a.saves() / "new.sav", "fresh");
    // A's `slot.sav` still equals its entry while the server holds another digest, so it is held
    // back as changed elsewhere. `new.sav` has neither a server copy nor an entry and is sent.
    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_EQ(cloud.file("0/slot.sav")->bytes, "v2 from b");
    EXPECT_EQ(cloud.file("0/new.sav")->bytes, "fresh");

    // The next good download brings B's copy over without a backup: A's copy was unchanged since its last sync.
    cloud.clear_failure("download");
    down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_TRUE((*down)->backups.empty());
    EXPECT_EQ(read_text(a.saves() / "slot.sav"), "v2 from b");
}

TEST_F(CloudSyncLoopback, SymlinkPlantedBelowASaveDirectoryIsNeverFollowed) {
    Computer a;
    const fs::path outside = a.dir / "outside";
    write_text(outside / "victim.sav", "do not touch");
    write_text(a.saves() / "own.sav", "own");
    fs::create_directory_symlink(outside, a.saves() / "sub");
    fs::create_symlink(outside / "victim.sav", a.saves() / "link.sav");
    // The made-up digest matches neither copy, so any rewriting or removal of this entry will show
    // in the state check below.
    save_cloud_sync_state(a.target(), {{"0/sub/victim.sav", "f00d"}});
    // Written by its plain path, this save would go through the `sub` link and land on
    // `outside/victim.sav`.
    cloud.put_file("0/sub/victim.sav", "overwritten!");
    cloud.put_file("0/link.sav", "overwritten!");
    cloud.put_file("0/own.sav", "own");

    auto down = download(a);
    ASSERT_TRUE(down.has_value()) << down.error().detailed();
    EXPECT_EQ((*down)->downloaded, 0u);
    EXPECT_EQ(read_text(outside / "victim.sav"), "do not touch");
    // The link itself has to remain as well: replacing it with a regular file would leave the
    // victim intact but still alter what the user put there.
    EXPECT_TRUE(fs::is_symlink(a.saves() / "link.sav"));
    // Skipped paths keep their sync entry as it was.
    EXPECT_EQ(a.state(), (CloudSyncState{{"0/own.sav", digest("own")}, {"0/sub/victim.sav", "f00d"}}));

    // Nor does the upload read through the link.
    auto up = upload(a);
    ASSERT_TRUE(up.has_value());
    // The snapshot leaves out what lies behind a link, so `victim.sav` looks deleted on this
    // computer. Neither a new copy nor a deletion may be sent for it, and the server's file has to
    // stay as it was.
    EXPECT_EQ((*up)->uploaded, 0u);
    EXPECT_EQ(cloud.file("0/sub/victim.sav")->bytes, "overwritten!");
}

TEST_F(CloudSyncLoopback, RefusedTransferKeepsItsBackupAndHidesTheUrlCredentials) {
    Computer a;
    write_text(a.saves() / "slot.sav", "mine");
    // An older local copy makes this a conflict the server wins, so the backup is made before the
    // transfer that is then refused.
    set_mtime(a.saves() / "slot.sav", std::chrono::sys_seconds(1600000000s));
    cloud.put_file("0/slot.sav", "x", "2024-01-01T00:00:00Z");
    // Only the file transfer is refused. The status and download requests succeed, so the failure
    // comes after the plan is under way.
    cloud.fail_route("storage", 403, "denied");
    test::LogCapture logs;
    auto down = download(a);
    ASSERT_FALSE(down.has_value());
    // The backup made before the failed transfer stays; the local file is untouched.
    EXPECT_EQ(read_text(a.saves() / "slot.sav"), "mine");
    std::vector<fs::path> backups;
    // A failed download returns no list of backups, so the test has to look for them on disk.
    for (const auto& entry : fs::recursive_directory_iterator(a.data() / "cloud-backups")) {
        if (entry.is_regular_file()) backups.push_back(entry.path());
    }
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(read_text(backups.front()), "mine");
    EXPECT_TRUE(a.state().empty());
    // The error must name the status and the path so that a failure can be traced, but neither the
    // URL's signature nor the session token. The log is checked for the signature too.
    const std::string text = down.error().detailed();
    EXPECT_NE(text.find("403 Forbidden"), std::string::npos) << text;
    EXPECT_NE(text.find("/cloud-store/orvek-quest/0/slot.sav"), std::string::npos) << text;
    EXPECT_EQ(text.find(FakeCloud::kSignature), std::string::npos) << text;
    EXPECT_EQ(text.find(kToken), std::string::npos) << text;
    EXPECT_EQ(logs.text().find(FakeCloud::kSignature), std::string::npos);
}

TEST_F(CloudSyncLoopback, DownloadWaitsForTheUploadClaimedAtExit) {
    Computer a;
    cloud.put_file("0/slot.sav", "x");
    // Both flags are atomic because the server's handler uses them while the test's own thread is
    // running.
    std::atomic<bool> released{false};
    std::atomic<bool> ran_early{false};
    // The 404 lets the download finish as soon as its turn comes, since a game without cloud saves
    // needs no further requests.
    const auto watch = [&](const testing::RecordedRequest&) {
        if (!released) ran_early = true;
        return testing::ScriptedReply{404, R"({"error":"none"})"};
    };
    // The claim names the same user and game as `a.target()` and is taken before the download
    // starts, so the download has to queue behind it. Another id would give it a queue of its own,
    // and it would run at once.
    CloudSyncClaim exit_claim = claim_cloud_sync("user-1", kGame);
    backend.route("GET", "/api/cloud/" + std::string(kGame), watch);

    auto pending = boost::asio::co_spawn(runtime.executor(), download_cloud_saves(runtime, client(), a.target(), {}),
                                         boost::asio::use_future);
    EXPECT_EQ(pending.wait_for(300ms), std::future_status::timeout);
    // The flag must be set before the claim is released. The other way round, the download could
    // reach the server in between and be reported as too early.
    released = true;
    exit_claim.release();
    auto down = pending.get();
    ASSERT_TRUE(down.has_value());
    EXPECT_FALSE(ran_early);
    EXPECT_EQ(requests_to(""), 1u);
}

TEST(CloudSyncClaims, TurnsFollowTheOrderOfClaims) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    CloudSyncClaim first = claim_cloud_sync("u", "g");
    CloudSyncClaim second = claim_cloud_sync("u", "g");
    CloudSyncClaim other_game = claim_cloud_sync("u", "h");
    // Another game's slot is free at once.
    testing::run_task(runtime, other_game.wait_turn());

    std::atomic<int> order{0};
    int second_at = 0;
    // This coroutine may start waiting before the first claim does, yet it must come second: the
    // order of the claims decides, not the order of the waits.
    auto waiting = boost::asio::co_spawn(
        runtime.executor(),
        [&]() -> boost::asio::awaitable<void> {
            co_await second.wait_turn();
            second_at = ++order;
        },
        boost::asio::use_future);
    testing::run_task(runtime, first.wait_turn());
    // The number is taken while the first claim is still held. After the release, the other
    // coroutine could increase the counter first and the order would prove nothing.
    const int first_at = ++order;
    first.release();
    // Waiting for the future also makes `second_at`, a plain int written on the worker thread,
    // ready to be read here.
    waiting.get();
    EXPECT_LT(first_at, second_at);
    second.release();
}

}  // namespace
}  // namespace halvenport::core::content::cloud_sync
