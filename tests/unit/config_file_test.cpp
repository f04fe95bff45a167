/*
 * Checks how the launcher's configuration travels between memory and disk: loading, repairing,
 * setting a broken file aside, saving, and writing from the background. The fixture points the
 * environment at a file in a temporary directory, so load() takes the real path through
 * load_config, while reread() parses the bytes on disk with no repair and so shows what was truly
 * written. The writer tests build on that fixture and put a disk they can hold or make fail under
 * ConfigFile. Changes there are answered later, so flush() has to come before the file or the
 * answers are checked. The last group follows the settings kept per account, including values read
 * from the older file form.
 */
#include "core/state/config_file.hpp"
#include "config_fixtures.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/config.hpp"
#include "core/state/saved_accounts.hpp"
#include "held_disk.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace cfg = halvenport::core::state::config;
namespace secrets = halvenport::core::state::secrets;
namespace state = halvenport::core::state;
namespace fs = std::filesystem;
using namespace halvenport::test;

namespace {

// Listed in the order the writer puts them in the file, because the test searches forward from the
// last hit. account_settings is absent on purpose: a record where it is unset is written without
// that key.
constexpr std::string_view kTopLevelKeys[] = {
    "server_url",      "api_url",           "saved_accounts",   "auth_token",       "auth_user",
    "install_dir",     "library_folders",   "game_locations",   "selected_game_id", "language",
    "setup_completed", "start_with_system", "auto_update",      "menu_shortcut",    "extra_args",
    "persona_status",  "game_settings",     "playtime_seconds", "offline_mode",
};

// A configuration file of its own in a temporary directory; saves really write (the vault stays
// off, as for every test that does not start its own).
class ConfigFileTest : public ::testing::Test {
protected:
    // Must stay the same path that config_path puts in the environment. Nothing in the fixture
    // creates the profile folder, so a first load has to create it.
    fs::path path() const { return dir / "profile" / "config.json"; }
    // An output stream does not create folders, so the parent is made first; without it the text
    // would be lost with no error shown.
    void write_file(std::string_view text) {
        fs::create_directories(path().parent_path());
        spit(path(), text);
    }
    cfg::LauncherConfig load() { return cfg::load_config(vault); }
    // Goes through parse_config and not load_config, so a value that was repaired in memory but
    // not saved shows up as a difference. On unparsable text it records a failure and returns a
    // plain record, which lets the rest of the test run.
    cfg::LauncherConfig reread() {
        auto parsed = cfg::parse_config(slurp(path()));
        EXPECT_TRUE(parsed) << slurp(path());
        return parsed ? *parsed : cfg::LauncherConfig{};
    }
    // With the error code passed in, a missing profile folder gives an empty list instead of an
    // exception.
    std::vector<fs::path> set_aside_files() const {
        std::vector<fs::path> found;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(path().parent_path(), missing)) {
            if (entry.path().filename().string().starts_with("config.json.bad-")) found.push_back(entry.path());
        }
        return found;
    }

    // Has to be the first member: config_path and data_home take their values from it while they
    // are constructed, and it is destroyed after them.
    TempDir dir;
    ScopedEnv config_path{"HALVENPORT_CONFIG_PATH", (dir.path() / "profile" / "config.json").c_str()};
    // Null stands for no variable at all. With the variable set, loading and saving at the usual
    // path leave the disk alone, and these tests look at the disk.
    ScopedEnv writes_allowed{"HALVENPORT_TEST_ENV", nullptr};
    ScopedEnv vault_off{"HALVENPORT_DISABLE_VAULT", ""};
    // The default games folder is derived from this variable, so fixing it keeps the defaults the
    // same on every machine and inside the temporary directory.
    ScopedEnv data_home{"XDG_DATA_HOME", (dir.path() / "data").c_str()};
    secrets::Vault vault;
};

}  // namespace

// Loading is also what creates the file: the defaults are returned and written in one call,
// readable and writable by the owner alone because tokens may be stored in it.
TEST_F(ConfigFileTest, NoFileGivesDefaultsAndCreatesTheFile) {
    const auto config = load();
    EXPECT_EQ(config, cfg::default_config());
    ASSERT_TRUE(fs::exists(path()));
    EXPECT_EQ(mode_of(path()), 0600u);
    const std::string text = slurp(path());
    std::size_t at = 0;
    // The newline and exactly two spaces match a key at the top level; a nested key is indented
    // deeper and cannot be mistaken for one. Moving the start to the last hit turns a wrong order
    // into a failed search.
    for (auto key : kTopLevelKeys) {
        const auto found = text.find(fmt::format("\n  \"{}\": ", key), at);
        ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
        at = found;
    }
    EXPECT_EQ(reread(), config);
    // Saving goes through a temporary file that is renamed onto the target, so one still present
    // would mean the last step did not happen.
    EXPECT_FALSE(fs::exists(cfg::temporary_path_for(path())));
}

// One bad value spoils the whole document: load_config does not keep the readable part, but moves
// the file away, returns the defaults and writes them in its place.
TEST_F(ConfigFileTest, UnreadableFileIsSetAsideAndReplaced) {
    const std::pair<std::string, std::string> broken[] = {
        {"{", "brace only"},
        {"{\"language\": \"pt\xff\"}", "not UTF-8"},
        {"{\"selected_game_id\": null}", "null in a defaulted key"},
        {"{\"saved_accounts\": [{\"token\": \"secret-token\"}]}", "account without user"},
    };
    for (const auto& [content, why] : broken) {
        SCOPED_TRACE(why);
        // Removes the copy of the previous round, so the count of one below speaks for this
        // round's file alone.
        for (const auto& old : set_aside_files()) fs::remove(old);
        write_file(content);
        LogCapture logs;
        EXPECT_EQ(load(), cfg::default_config());
        EXPECT_EQ(reread(), cfg::default_config());
        const auto aside = set_aside_files();
        ASSERT_EQ(aside.size(), 1u);
        // The copy must match byte for byte, since it is all that is left of the user's settings.
        // The case with the 0xff byte would show any re-encoding.
        EXPECT_EQ(slurp(aside[0]), content);
        EXPECT_EQ(logs.count("Configuration file is unreadable; it was set aside"), 1u);
        // Matters for the last case, whose rejected account carries a token: the log may say that
        // reading failed, but must not quote the content.
        EXPECT_EQ(logs.text().find("secret-token"), std::string::npos);
    }
}

TEST(ConfigLoad, UnreadableFileThatCannotBeMovedIsNotOverwritten) {
    // The set-aside name would be longer than a file name may be, so the rename fails (even as root).
    TempDir dir;
    // The name has 240 + 5 = 245 bytes, and the temporary name 249, so both fit a usual limit of
    // 255. An attempt to save would therefore succeed, and the unchanged file shows that none was
    // made. The set-aside name adds \".bad-\" and a suffix, which goes over the limit.
    const fs::path path = dir / (std::string(240, 'c') + ".json");
    ScopedEnv config_path("HALVENPORT_CONFIG_PATH", path.c_str());
    ScopedEnv writes_allowed("HALVENPORT_TEST_ENV", nullptr);
    ScopedEnv vault_off("HALVENPORT_DISABLE_VAULT", "");
    secrets::Vault vault;
    spit(path, "{");
    LogCapture logs;
    EXPECT_EQ(cfg::load_config(vault), cfg::default_config());
    EXPECT_EQ(slurp(path), "{");
    // One entry means the broken file is alone: neither a temporary file nor a partial copy was
    // left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(logs.count("could not be set aside; using the defaults without saving them"), 1u);
}

TEST_F(ConfigFileTest, TestEnvironmentRenamesAndWritesNothing) {
    // Covers the fixture's own setting of the same variable for the length of this test.
    ScopedEnv test_env("HALVENPORT_TEST_ENV", "");
    write_file("{");
    EXPECT_EQ(load(), cfg::default_config());
    EXPECT_EQ(slurp(path()), "{");
    EXPECT_TRUE(set_aside_files().empty());

    // This text parses but needs two repairs, the empty api_url and the empty folder list. The
    // caller still gets the repaired record; just the write back is left out.
    write_file(R"({"api_url": "", "library_folders": []})");
    const auto before = fs::last_write_time(path());
    const auto repaired = load();
    EXPECT_EQ(repaired.api_url, cfg::default_api_url());
    EXPECT_EQ(repaired.library_folders.size(), 1u);
    // The time is compared as well as the text, because a rewrite with equal content would pass
    // the text check.
    EXPECT_EQ(fs::last_write_time(path()), before);
    EXPECT_EQ(slurp(path()), R"({"api_url": "", "library_folders": []})");
    // Saving reports success although it writes nothing, so callers need no special case for the
    // test environment.
    EXPECT_TRUE(cfg::save_config(repaired, vault));
    EXPECT_EQ(fs::last_write_time(path()), before);
}

// Every case runs its check twice, on the record load returned and on the file reread afterwards,
// because a repair has to reach the disk too.
TEST_F(ConfigFileTest, EachRepairIsSaved) {
    const std::string dev_manifest = R"({"server_url": "http://localhost:8080/manifest.json"})";
    const std::string u1 = user_json("u1");
    struct Case {
        std::string file;
        std::function<void(const cfg::LauncherConfig&)> check;
    };
    const Case cases[] = {
        {dev_manifest, [](const auto& c) { EXPECT_EQ(c.server_url, cfg::default_server_url()); }},
        {R"({"server_url": "http://localhost:8080/manifest.json/"})",
         [](const auto& c) { EXPECT_EQ(c.server_url, "http://localhost:8080/manifest.json/"); }},
        {R"({"api_url": ""})", [](const auto& c) { EXPECT_EQ(c.api_url, cfg::default_api_url()); }},
        {R"({"api_url": "http://localhost:8080"})",
         [](const auto& c) { EXPECT_EQ(c.api_url, cfg::default_api_url()); }},
        {R"({"api_url": "http://localhost:8080/"})",
         [](const auto& c) { EXPECT_EQ(c.api_url, "http://localhost:8080/"); }},
        {R"({"api_url": "http://127.0.0.1:9"})", [](const auto& c) { EXPECT_EQ(c.api_url, "http://127.0.0.1:9"); }},
        {R"({"auth_token": "T", "auth_user": )" + u1 + "}",
         [](const auto& c) {
             // The older form held one session and no list. The load adds that user to
             // saved_accounts with last_used 1 and keeps auth_token, so the user stays signed in.
             ASSERT_EQ(c.saved_accounts.size(), 1u);
             EXPECT_EQ(c.saved_accounts[0], (cfg::SavedAccount{"T", make_user("u1"), 1}));
             EXPECT_EQ(c.auth_token, "T");
         }},
        {R"({"install_dir": "/srv/games", "library_folders": []})",
         [](const auto& c) {
             // With no folders listed, one is built from install_dir and marked as the default, so
             // the list is not empty after a load.
             EXPECT_EQ(c.library_folders, (std::vector<cfg::LibraryFolder>{{"/srv/games", "Biblioteca Padrão", true}}));
         }},
        {R"({"install_dir": "/old", "library_folders": [{"path": "/a", "label": "A"}, {"path": "/b", "label": "B"}]})",
         [](const auto& c) {
             // When no folder is marked, the first one becomes the default and install_dir follows
             // it, here from /old to /a.
             EXPECT_TRUE(c.library_folders.at(0).is_default);
             EXPECT_FALSE(c.library_folders.at(1).is_default);
             EXPECT_EQ(c.install_dir, "/a");
         }},
        {R"({"install_dir": "/old", "library_folders": [{"path": "/a", "label": "A", "is_default": true},
            {"path": "/b", "label": "B", "is_default": true}]})",
         [](const auto& c) {
             // Two marked folders are left as they are, and so is install_dir, although /old
             // matches neither. The repair acts on a missing default and not on a surplus one.
             EXPECT_TRUE(c.library_folders.at(0).is_default && c.library_folders.at(1).is_default);
             EXPECT_EQ(c.install_dir, "/old");
         }},
    };
    for (const auto& [file, check] : cases) {
        SCOPED_TRACE(file);
        write_file(file);
        const auto loaded = load();
        check(loaded);
        check(reread());
        // Compares the whole record, which catches a saved difference in a field the case's own
        // check does not look at.
        EXPECT_EQ(reread(), loaded);
    }
}

TEST_F(ConfigFileTest, VaultOffKeepsTokensInTheFileAndTheAccounts) {
    const std::string u1 = user_json("u1");
    const std::string u2 = user_json("u2");
    write_file(R"({"auth_token": "T", "auth_user": )" + u1 + R"(, "saved_accounts": [{"token": "T", "user": )" + u1 +
               R"(}, {"token": "", "user": )" + u2 + "}]}");
    // Started before the load, so that a migration message from the load itself would be counted.
    LogCapture logs;
    const auto config = load();
    // The second account's token cannot be read now; it is kept, with an empty token.
    ASSERT_EQ(config.saved_accounts.size(), 2u);
    EXPECT_EQ(config.saved_accounts[1].token, "");
    EXPECT_EQ(config.auth_token, "T");
    EXPECT_EQ(logs.count("Migrating session tokens"), 0u);

    // Without a vault the file is the one place a token can live. Blanking it on save, as if a
    // vault held it, would sign the user out at the next start.
    ASSERT_TRUE(cfg::save_config(config, vault));
    const auto saved = reread();
    EXPECT_EQ(saved.auth_token, "T");
    EXPECT_EQ(saved.saved_accounts.at(0).token, "T");
    EXPECT_EQ(mode_of(path()), 0600u);
}

TEST_F(ConfigFileTest, SingleAccountFormWithVaultOffKeepsTheTokenTwice) {
    write_file(R"({"auth_token": "T", "auth_user": )" + user_json("u1") + "}");
    LogCapture logs;
    const auto config = load();
    ASSERT_EQ(config.saved_accounts.size(), 1u);
    // Read straight after the load with no save in between, so the upgraded form must have been
    // written by the load.
    const auto saved = reread();
    EXPECT_EQ(saved.auth_token, "T");
    ASSERT_EQ(saved.saved_accounts.size(), 1u);
    EXPECT_EQ(saved.saved_accounts[0].token, "T");
    // An account without this key reads as 0, so 1 shows the value was set when the entry was
    // made.
    EXPECT_EQ(saved.saved_accounts[0].last_used, 1u);
    EXPECT_EQ(logs.count("Migrating session tokens"), 0u);
}

TEST_F(ConfigFileTest, ActiveUserWithoutTokenStaysSignedInWithoutOne) {
    write_file(R"({"auth_user": )" + user_json("u1") + R"(, "saved_accounts": [{"user": )" + user_json("u1") + "}]}");
    const auto config = load();
    // The token stays absent and is not turned into an empty one. The user is kept, and the entry
    // already in the list is matched, not added a second time.
    EXPECT_FALSE(config.auth_token);
    ASSERT_TRUE(config.auth_user);
    EXPECT_EQ(config.auth_user->id, "u1");
    EXPECT_EQ(config.saved_accounts.size(), 1u);
}

TEST(ConfigSave, OverridePathWritesEvenInTheTestEnvironment) {
    TempDir dir;
    ScopedEnv test_env("HALVENPORT_TEST_ENV", "");
    ScopedEnv vault_off("HALVENPORT_DISABLE_VAULT", "");
    secrets::Vault vault;
    auto config = cfg::default_config();
    // A path set on the record wins over both the usual path and the test environment. Two of its
    // folders do not exist yet, so the save has to create them.
    config.path_override = dir / "deep" / "er" / "settings";
    config.auth_token = "tok";
    config.auth_user = make_user("u1");
    ASSERT_TRUE(cfg::save_config(config, vault));
    const fs::path written = dir / "deep" / "er" / "settings";
    EXPECT_EQ(mode_of(written), 0600u);
    auto back = cfg::parse_config(slurp(written));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->path_override);
    // The override says where to write and is not part of the file, so it has to be cleared before
    // the two records can be equal.
    config.path_override.reset();
    EXPECT_EQ(*back, config);
    // The target has no extension, so its temporary name is settings.json.tmp and not
    // settings.tmp.
    EXPECT_FALSE(fs::exists(dir / "deep" / "er" / "settings.json.tmp"));
}

TEST(ConfigSave, LeftoverTemporaryFileNeverWidensTheMode) {
    TempDir dir;
    ScopedEnv vault_off("HALVENPORT_DISABLE_VAULT", "");
    secrets::Vault vault;
    const fs::path target = dir / "config.json";
    spit(cfg::temporary_path_for(target), "leftover from a crash, much longer than what comes next............");
    // Set by hand because the process umask may have narrowed the mode when the file was created.
    // If the writer kept the leftover's mode, the rename would carry 0666 onto a file that holds a
    // token.
    chmod(cfg::temporary_path_for(target).c_str(), 0666);
    auto config = cfg::default_config();
    config.auth_token = "tok";
    ASSERT_TRUE(cfg::write_config_file(config, target, vault));
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(cfg::parse_config(slurp(target)), config);
}

TEST(ConfigSave, FailuresLeaveTheOldFileAlone) {
    TempDir dir;
    ScopedEnv vault_off("HALVENPORT_DISABLE_VAULT", "");
    secrets::Vault vault;
    const auto config = cfg::default_config();

    // The parent "directory" is a file.
    spit(dir / "plain", "x");
    // The folder cannot be created because a plain file has its name, so the write fails before
    // the target is reached.
    auto failed = cfg::write_config_file(config, dir / "plain" / "config.json", vault);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().code);
    // The number comes from the error code itself, so the check holds whichever system error this
    // path produces.
    EXPECT_TRUE(failed.error().message.ends_with(fmt::format("(os error {})", failed.error().code.value())))
        << failed.error().message;
    EXPECT_EQ(slurp(dir / "plain"), "x");

    // The target is a directory: the rename fails, and what was there stays.
    fs::create_directories(dir / "taken" / "inside");
    failed = cfg::write_config_file(config, dir / "taken", vault);
    ASSERT_FALSE(failed);
    // Renaming a file onto a directory gives EISDIR, which is 21 on Linux. The code and the text
    // are both checked because callers can use either.
    EXPECT_EQ(failed.error().code, std::error_code(EISDIR, std::generic_category()));
    EXPECT_EQ(failed.error().message, "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));

    // A path the file cannot hold: nothing is written at all.
    auto bad = config;
    // 0xc3 opens a two-byte UTF-8 sequence that has no second byte here, so the path cannot be
    // written as JSON text.
    bad.install_dir = "/x/\xc3";
    failed = cfg::write_config_file(bad, dir / "config.json", vault);
    ASSERT_FALSE(failed);
    // No system call failed, so the error code is empty and the message alone tells the reason.
    // The record is turned into text before a file is opened, which is why not even a temporary
    // one exists.
    EXPECT_FALSE(failed.error().code);
    EXPECT_EQ(failed.error().message, "path contains invalid UTF-8 characters");
    EXPECT_FALSE(fs::exists(dir / "config.json"));
    EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
}

TEST(ConfigSave, ReadOnlyDirectoryFailsWithTheSystemError) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    TempDir dir;
    ScopedEnv vault_off("HALVENPORT_DISABLE_VAULT", "");
    secrets::Vault vault;
    auto config = cfg::default_config();
    // Writes once while the directory is still writable, so there is an old file whose survival
    // can be checked.
    ASSERT_TRUE(cfg::write_config_file(config, dir / "config.json", vault));
    const std::string before = slurp(dir / "config.json");
    // Read and execute still let the path be looked up, but no new name can be created, so the
    // temporary file is refused.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    config.language = "en";
    auto failed = cfg::write_config_file(config, dir / "config.json", vault);
    // Restored before the assertions, because a failed ASSERT leaves the test at once and the
    // directory could then not be emptied.
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Permission denied (os error 13)");
    EXPECT_EQ(slurp(dir / "config.json"), before);
}

TEST_F(ConfigFileTest, AWritersChangeIsSavedWholeAndAnEditThatChangesNothingWritesNothing) {
    namespace state = halvenport::core::state;
    // Both writers share this one record, which is why a save by either carries the changes of
    // both.
    const auto file = std::make_shared<const state::ConfigFile>(load());
    const state::LibrarySettingsWriter library(file);
    const state::PresenceSettingsWriter presence(file);

    library.change([](cfg::LauncherConfig& config) { config.selected_game_id = "emberfold"; });
    // The record has no entry for u1 yet; account_settings_for creates it, while
    // account_settings_of further down just reads.
    presence.change([](cfg::LauncherConfig& config) { cfg::account_settings_for(config, "u1")->offline_mode = true; });
    file->flush();
    auto written = reread();
    EXPECT_EQ(written.selected_game_id, "emberfold");
    EXPECT_TRUE(cfg::account_settings_of(written, "u1").offline_mode);
    EXPECT_EQ(written, file->copy());

    // With the file gone, any write would bring it back, so its absence after the flush proves
    // that nothing was written.
    fs::remove(path());
    std::optional<state::SaveResult> unchanged;
    // An edit that returns false says it changed nothing; one that returns no value, as above,
    // counts as a change. The caller is answered in both cases.
    library.change([](cfg::LauncherConfig&) { return false; },
                   [&](const state::SaveResult& result) { unchanged = result; });
    ASSERT_TRUE(unchanged) << "nothing to write: answered at once";
    EXPECT_TRUE(*unchanged);
    file->flush();
    EXPECT_FALSE(fs::exists(path()));

    // A failed write keeps the change in memory and says why; the next save writes it.
    fs::remove_all(path().parent_path());
    spit(path().parent_path(), "a file where the folder should be");
    std::optional<state::SaveResult> failed;
    library.change([](cfg::LauncherConfig& config) { config.selected_game_id = "the-gloam"; },
                   [&](const state::SaveResult& result) { failed = result; });
    file->flush();
    ASSERT_TRUE(failed);
    ASSERT_FALSE(*failed);
    EXPECT_FALSE(failed->error().message.empty());
    EXPECT_EQ(library.read([](const cfg::LauncherConfig& config) { return config.selected_game_id; }), "the-gloam");
    // Clears the obstacle so that the folder can be created again. The presence change that
    // follows does not touch the selected game, yet the-gloam reaches the disk, since a write
    // takes the full record.
    fs::remove(path().parent_path());
    presence.change([](cfg::LauncherConfig& config) { cfg::account_settings_for(config, "u1")->offline_mode = false; });
    file->flush();
    EXPECT_EQ(reread().selected_game_id, "the-gloam");
}

// The file's writer against a disk the test holds, as another program's big write holds it: a change
// returns with its write still waiting, a burst becomes one write of the last record, and stopping the
// writer (the end of the process) writes what is pending first.
class ConfigWriterTest : public ConfigFileTest {
protected:
    // load() writes the defaults to the real file before the held disk is in place, so
    // disk.written() starts out empty.
    void SetUp() override { file = std::make_shared<const state::ConfigFile>(load(), disk.store()); }
    // The edit refers to id without copying it, which works because change runs the edit before it
    // returns. The answer can come much later, so done is moved into the call.
    void select(const std::string& id, state::SaveDone done = {}) {
        library().change([&](cfg::LauncherConfig& config) { config.selected_game_id = id; }, std::move(done));
    }
    state::LibrarySettingsWriter library() const { return state::LibrarySettingsWriter(file); }

    // Declared before file so that it is destroyed after it: letting the file go may still write
    // through this disk.
    HeldDisk disk;
    std::shared_ptr<const state::ConfigFile> file;
};

TEST_F(ConfigWriterTest, AChangeReturnsWhileItsWriteWaitsAndABurstIsWrittenOnceWithTheLastRecord) {
    disk.hold();
    // Atomic because the answers can arrive on the writer's thread while the test reads the count.
    std::atomic<int> answered = 0;
    select("game-0", [&](const state::SaveResult& result) {
        EXPECT_TRUE(result);
        ++answered;
    });
    // The first write must have taken its record before the burst starts. Otherwise game-0 could
    // be merged with the nine later changes, and the number of writes would depend on timing.
    ASSERT_TRUE(disk.wait_until_a_write_waits());
    for (int i = 1; i <= 9; ++i) select("game-" + std::to_string(i), [&](const state::SaveResult&) { ++answered; });
    // Every change returned with the first write still held, and the record has the last one.
    EXPECT_TRUE(disk.written().empty());
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(file->copy().selected_game_id, "game-9");

    disk.release();
    file->flush();
    // One answer for the held write and nine for the merged one: changes that share a write are
    // still answered one by one.
    EXPECT_EQ(answered, 10);
    const auto written = disk.written();
    ASSERT_EQ(written.size(), 2u) << "the held write, then one for the nine that came during it";
    EXPECT_EQ(written[1].selected_game_id, "game-9");
    EXPECT_EQ(reread().selected_game_id, "game-9");
    EXPECT_FALSE(fs::exists(cfg::temporary_path_for(path())));
}

TEST_F(ConfigWriterTest, AFailedWriteTellsEveryChangeItHeldAndTheNextWriteHasThemAll) {
    disk.fail_with(
        cfg::SaveError{std::error_code(ENOSPC, std::generic_category()), "No space left on device (os error 28)"});
    std::vector<state::SaveResult> answers;
    std::mutex answers_mutex;
    // May run on the writer's thread, so the list is guarded. After flush() the answers are
    // complete and are read without the lock.
    const auto hear = [&](const state::SaveResult& result) {
        std::lock_guard lock(answers_mutex);
        answers.push_back(result);
    };
    disk.hold();
    select("emberfold", hear);
    // Puts emberfold in the held write and lanterns in the one after it, so the failure is met by
    // two writes and not by one merged write.
    ASSERT_TRUE(disk.wait_until_a_write_waits());
    select("lanterns", hear);
    disk.release();
    file->flush();
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, "No space left on device (os error 28)");
    }
    EXPECT_EQ(reread().selected_game_id, "the-gloam") << "the file as load wrote it";

    // The disk works again, but nothing is retried by itself here. The next change, made through
    // another writer, is what carries lanterns to the file.
    disk.fail_with(std::nullopt);
    state::PresenceSettingsWriter(file).change(
        [](cfg::LauncherConfig& config) { cfg::account_settings_for(config, "u1")->offline_mode = true; });
    file->flush();
    EXPECT_EQ(reread().selected_game_id, "lanterns");
    EXPECT_TRUE(cfg::account_settings_of(reread(), "u1").offline_mode);
}

// The end of the process stops the writer; a file let go stops it too.
TEST_F(ConfigWriterTest, AQuitWithAWritePendingWritesItBeforeItEnds) {
    // stop() leaves the object usable, while reset() drops the last reference and ends the writer
    // through the destructor. Both must finish the held write and the one behind it.
    const std::pair<const char*, std::function<void()>> quits[] = {
        {"stop", [&] { file->stop(); }},
        {"let go", [&] { file.reset(); }},
    };
    for (const auto& [name, quit] : quits) {
        SCOPED_TRACE(name);
        file = std::make_shared<const state::ConfigFile>(cfg::default_config(), disk.store());
        // The disk is shared by both rounds and keeps its list of writes, so the rounds are
        // measured from the count at their start.
        const std::size_t before = disk.written().size();
        disk.hold();
        select("emberfold");
        ASSERT_TRUE(disk.wait_until_a_write_waits());
        select("lanterns");
        std::atomic<bool> ended = false;
        // The quit blocks until the held write ends, and releasing the disk is this thread's job,
        // so the quit needs a thread of its own.
        std::thread quitting([&] {
            quit();
            ended = true;
        });
        // True whether the other thread has not started yet or is already waiting, so timing
        // cannot make this fail.
        EXPECT_FALSE(ended) << "the quit cannot end before the held write";
        disk.release();
        quitting.join();
        // Two more writes: emberfold, which was held, and lanterns, which was pending when the
        // quit began.
        EXPECT_EQ(disk.written().size(), before + 2);
        EXPECT_EQ(reread().selected_game_id, "lanterns");
    }

    // Once stopped, a change stays in memory and is not written: a job that outlived the quit must not
    // overwrite what another launcher saved since. It hears that it was not saved.
    file = std::make_shared<const state::ConfigFile>(cfg::default_config(), disk.store());
    file->stop();
    const std::size_t before = disk.written().size();
    std::optional<state::SaveResult> answer;
    select("emberfold", [&](const state::SaveResult& result) { answer = result; });
    // There is no flush before this check: a stopped file answers during the call, because no
    // later write will do it.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    EXPECT_EQ(disk.written().size(), before);
    EXPECT_EQ(reread().selected_game_id, "lanterns");
    EXPECT_EQ(file->copy().selected_game_id, "emberfold");
}

// A change saved with another vault than the changes before it gets a write with its own vault, so the
// tokens it stores reach that vault.
TEST_F(ConfigWriterTest, EachVaultHearsAWriteOfTheChangesMadeWithIt) {
    secrets::Vault other;
    disk.hold();
    select("game-0");
    ASSERT_TRUE(disk.wait_until_a_write_waits());
    // Comes between two changes that use the process vault. Merging game-2 with game-0's vault or
    // with this one would send tokens to the wrong place, so three writes are expected and not
    // two.
    library().change(other, [](cfg::LauncherConfig& config) { config.selected_game_id = "game-1"; });
    select("game-2");
    disk.release();
    file->flush();
    const auto vaults = disk.vaults();
    ASSERT_EQ(vaults.size(), 3u);
    // Addresses are compared, since what matters is which vault object the write was given.
    EXPECT_EQ(vaults[0], &secrets::process_vault());
    EXPECT_EQ(vaults[1], &other);
    EXPECT_EQ(vaults[2], &secrets::process_vault());
    EXPECT_EQ(disk.written().back().selected_game_id, "game-2");
}

// ---------------------------------------------------------------------------------------------------
// Each account's own values: presence, offline mode, play time and betas

namespace {

// One value an account keeps: what a change sets, how it reads, and what an account that never set it reads.
struct AccountValue {
    const char* name;
    std::function<void(cfg::AccountSettings&)> set;
    // Turns the value into text, so that one test body can compare a flag, a number and a pair of
    // strings in the same way.
    std::function<std::string(const cfg::AccountSettings&)> read;
    std::string unset;
    std::string set_to;
};

const std::vector<AccountValue>& account_values() {
    static const std::vector<AccountValue> values = {
        {"chosen presence", [](cfg::AccountSettings& s) { s.persona_status = "invisible"; },
         [](const cfg::AccountSettings& s) { return s.persona_status; }, "online", "invisible"},
        {"offline mode", [](cfg::AccountSettings& s) { s.offline_mode = true; },
         [](const cfg::AccountSettings& s) { return std::string(s.offline_mode ? "offline" : "online"); }, "online",
         "offline"},
        {"play time", [](cfg::AccountSettings& s) { s.playtime_seconds["lanterns"] += 60; },
         [](const cfg::AccountSettings& s) {
             // The settings are const and the game may have no entry, so it is looked up without
             // creating one, and a missing entry reads as 0. The setter adds 60 to a new entry,
             // which starts at 0, and gives 60.
             const auto found = s.playtime_seconds.find("lanterns");
             return std::to_string(found != s.playtime_seconds.end() ? found->second : 0);
         },
         "0", "60"},
        {"private beta",
         [](cfg::AccountSettings& s) {
             s.betas["lanterns"] = {"noite", "code-x", false};
         },
         [](const cfg::AccountSettings& s) {
             const auto found = s.betas.find("lanterns");
             return found == s.betas.end() ? std::string("none")
                                           : found->second.branch + "/" + found->second.branch_code_fallback;
         },
         "none", "noite/code-x"},
    };
    return values;
}

}  // namespace

// Set as demo, then a switch to amiga: she reads her own (the defaults); back to demo, his are there, also
// after he signed out and in again, and after a restart.
TEST_F(ConfigFileTest, EachAccountReadsOnlyItsOwnValuesAcrossSwitchesSignOutsAndRestarts) {
    for (const AccountValue& value : account_values()) {
        SCOPED_TRACE(value.name);
        // Each value starts from a fresh default file, so nothing set in the previous round can
        // make this one pass.
        fs::remove(path());
        cfg::LauncherConfig config = load();
        // upsert_saved_account also signs the user in, so the order counts: demo comes second and
        // is the active account when the value is set.
        cfg::upsert_saved_account(config, "t-amiga", make_user("u-2", "amiga"));
        cfg::upsert_saved_account(config, "t-demo", make_user("u-1", "demo"));
        value.set(*cfg::account_settings_for(config, cfg::signed_in_user_id(config)));
        EXPECT_EQ(value.read(cfg::signed_in_settings(config)), value.set_to);

        ASSERT_TRUE(cfg::switch_saved_account(config, "u-2"));
        EXPECT_EQ(value.read(cfg::signed_in_settings(config)), value.unset) << "demo's value shows for amiga";

        ASSERT_TRUE(cfg::switch_saved_account(config, "u-1"));
        EXPECT_EQ(value.read(cfg::signed_in_settings(config)), value.set_to);
        // Takes the account off the list and ends its session, but its settings stay stored under
        // the user id. With nobody signed in, reads give the defaults.
        cfg::remove_saved_account(config, "u-1");
        EXPECT_EQ(value.read(cfg::signed_in_settings(config)), value.unset) << "signed out";
        // The token differs from the first sign-in while the id is the same, which shows that
        // settings are found by user id and not by session.
        cfg::upsert_saved_account(config, "t-demo-2", make_user("u-1", "demo"));
        EXPECT_EQ(value.read(cfg::signed_in_settings(config)), value.set_to) << "demo signed in again";

        ASSERT_TRUE(cfg::save_config(config, vault));
        cfg::LauncherConfig restarted = load();
        EXPECT_EQ(restarted, config);
        EXPECT_EQ(value.read(cfg::signed_in_settings(restarted)), value.set_to) << "after a restart";
        EXPECT_EQ(value.read(cfg::account_settings_of(restarted, "u-2")), value.unset);
    }
}

// A file of the older form kept the values once for the machine: they load as the signed-in account's,
// every other account starts from the defaults, and an older launcher reading the file written after it
// finds the signed-in account's values where it always read them. Loading alone writes nothing for it.
TEST_F(ConfigFileTest, AnOlderFilesValuesBecomeTheSignedInAccountsAndStayReadableWhereTheyWere) {
    const std::string demo = user_json("u-1");
    const std::string older = (R"({"auth_token": "t-demo", "auth_user": )" + demo + R"(, "saved_accounts": [
        {"token": "t-demo", "user": )" +
                               demo + R"(, "last_used": 5},
        {"token": "t-amiga", "user": )" +
                               user_json("u-2") + R"(, "last_used": 4}],
        "persona_status": "invisible", "offline_mode": true, "playtime_seconds": {"lanterns": 60},
        "game_settings": {"lanterns": {"launch_options": "-w", "branch": "noite", "branch_code_fallback": "code-x"}}})");
    write_file(older);
    cfg::LauncherConfig config = load();
    // Kept as a copy, because the record changes below and the final check compares against these
    // values.
    const cfg::AccountSettings demos = cfg::signed_in_settings(config);
    EXPECT_EQ(demos.persona_status, "invisible");
    EXPECT_TRUE(demos.offline_mode);
    EXPECT_EQ(demos.playtime_seconds, (cfg::GameMap<std::uint64_t>{{"lanterns", 60}}));
    EXPECT_EQ(demos.betas, (cfg::GameMap<cfg::BetaChoice>{{"lanterns", {"noite", "code-x", true}}}));
    EXPECT_EQ(cfg::account_settings_of(config, "u-2"), cfg::AccountSettings{});
    EXPECT_EQ(config.game_settings.at("lanterns").launch_options, "-w") << "launch options stay the machine's";

    // The conversion so far exists in memory alone; the file keeps its bytes until something is
    // saved.
    EXPECT_EQ(slurp(path()), older);
    ASSERT_TRUE(cfg::save_config(config, vault));
    const auto written = nlohmann::json::parse(slurp(path()));
    // The save writes the values twice: under the account's id for this launcher, and at the old
    // top-level keys for an older one.
    EXPECT_EQ(written.at("account_settings").at("u-1").at("persona_status"), "invisible");
    EXPECT_EQ(written.at("persona_status"), "invisible");
    EXPECT_EQ(written.at("offline_mode"), true);
    EXPECT_EQ(written.at("playtime_seconds").at("lanterns"), 60);
    EXPECT_EQ(written.at("game_settings").at("lanterns").at("branch"), "noite");

    // Amiga signed in: the older form's keys hold her values, and demo's stay his.
    ASSERT_TRUE(cfg::switch_saved_account(config, "u-2"));
    ASSERT_TRUE(cfg::save_config(config, vault));
    const auto as_amiga = nlohmann::json::parse(slurp(path()));
    EXPECT_EQ(as_amiga.at("persona_status"), "online");
    EXPECT_EQ(as_amiga.at("offline_mode"), false);
    // Empty and not left at 60, and the branch below is cleared too. Otherwise an older launcher
    // would show amiga the play time and beta of demo.
    EXPECT_TRUE(as_amiga.at("playtime_seconds").empty());
    EXPECT_EQ(as_amiga.at("game_settings").at("lanterns").at("branch"), "");
    const cfg::LauncherConfig restarted = load();
    EXPECT_EQ(cfg::signed_in_settings(restarted), cfg::AccountSettings{});
    // The old keys now hold amiga's values, so demo's can come back from account_settings alone.
    // This also shows that the loaded file is not converted a second time.
    EXPECT_EQ(cfg::account_settings_of(restarted, "u-1"), demos);
}

// With nobody signed in, the older form's values wait for the next account to sign in.
TEST_F(ConfigFileTest, AnOlderFilesValuesWithNobodySignedInGoToTheNextToSignIn) {
    write_file(R"({"persona_status": "away", "playtime_seconds": {"lanterns": 60}})");
    cfg::LauncherConfig config = load();
    // Asking for an account that is not signed in does not claim the waiting values.
    EXPECT_EQ(cfg::account_settings_of(config, "u-2").persona_status, "online");
    cfg::upsert_saved_account(config, "t-amiga", make_user("u-2", "amiga"));
    EXPECT_EQ(cfg::signed_in_settings(config).persona_status, "away");
    EXPECT_EQ(cfg::playtime_of(config, "u-2", "lanterns"), 60u);
    // The waiting values were used up by the first sign-in, so the second account starts from the
    // defaults instead of inheriting 60 seconds.
    cfg::upsert_saved_account(config, "t-demo", make_user("u-1", "demo"));
    EXPECT_EQ(cfg::signed_in_settings(config), cfg::AccountSettings{});
}
