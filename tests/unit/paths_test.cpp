/*
 * Exercises the functions that filter profile names, build a game's log path, and choose the
 * config file and logs folder from environment variables. The tests of names run tables; the path
 * tests arrange variables with ScopedEnv and compare the results. HOME points into a temporary
 * folder where defaults are checked, because config_path makes the config's parent folder on disk
 * while logs_dir makes nothing.
 */
#include "base/paths.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace hb = halvenport::base;
namespace fs = std::filesystem;

using halvenport::test::ScopedEnv;
using halvenport::test::TempDir;

TEST(ProfileName, FilterTable) {
    // ASCII letters, digits, '-' and '_' survive; other bytes are dropped, not replaced. What is
    // left is cut to 32 characters: the 40-letter row keeps a to z (26) and A to F (6). A name
    // with nothing left gives nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"  te.st-1_x!  ", "test-1_x"},
        {"...  !!", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "abcdefghijklmnopqrstuvwxyzABCDEF"},
        {"a b", "ab"},
        {"ção", "o"},
    };
    for (const auto& [raw, expected] : cases) EXPECT_EQ(hb::filter_profile_name(raw), expected) << raw;
}

TEST(GameLogDir, SanitisesEveryOddCharacterToOneUnderscore) {
    ScopedEnv logs("HALVENPORT_LOGS_DIR", "/var/tmp/hp-logs");
    // Here an odd character is replaced, and counted as a character: é is two bytes in UTF-8 but
    // gives one underscore. The slash goes too, so "my game/1" stays one file name.
    const std::pair<const char*, const char*> cases[] = {
        {"my game/1", "my_game_1.log"},
        {"star-fall", "star-fall.log"},
        {"café", "caf_.log"},
        {"a_b", "a_b.log"},
        {"", ".log"},
    };
    for (const auto& [id, file] : cases)
        EXPECT_EQ(hb::game_log_path(id), fs::path("/var/tmp/hp-logs/games") / file) << id;
}

TEST(ConfigPath, EnvironmentOverridesAndXdgRules) {
    TempDir home;
    ScopedEnv h("HOME", home.path().c_str());
    // An override inherited from the shell would win over HOME and XDG_CONFIG_HOME and hide the
    // rules under test.
    ScopedEnv cfg_unset("HALVENPORT_CONFIG_PATH", nullptr);
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");  // relative: ignored
        const auto path = hb::config_path();
        EXPECT_EQ(path, home.path() / ".config/halvenport/config.json");
        EXPECT_TRUE(fs::is_directory(path.parent_path()));
        EXPECT_EQ(hb::config_path(), path);
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (home.path() / "cfg").c_str());
        EXPECT_EQ(hb::config_path(), home.path() / "cfg/halvenport/config.json");
    }
    {
        ScopedEnv explicit_path("HALVENPORT_CONFIG_PATH", "");
        EXPECT_EQ(hb::config_path(), fs::path(""));
    }
}

TEST(ConfigPath, ALinkInTheFilesPlaceIsFollowedToTheFileItNames) {
    TempDir dir;
    const fs::path real = dir.path() / "real";
    const fs::path links = dir.path() / "links";
    fs::create_directories(real);
    fs::create_directories(links);
    fs::create_symlink(real / "config.json", links / "absolute.json");
    // A relative target counts from the link's own folder, whatever the working directory;
    // chain.json below needs two hops to reach the same file.
    fs::create_symlink("../real/config.json", links / "relative.json");
    fs::create_symlink("relative.json", links / "chain.json");
    fs::create_symlink("loop-b.json", links / "loop-a.json");
    fs::create_symlink("loop-a.json", links / "loop-b.json");
    const std::pair<fs::path, fs::path> cases[] = {
        {real / "config.json", real / "config.json"},
        // The file need not exist yet: the first save makes it there.
        {links / "absolute.json", real / "config.json"},
        {links / "relative.json", real / "config.json"},
        {links / "chain.json", real / "config.json"},
    };
    for (const auto& [named, file] : cases) {
        ScopedEnv path("HALVENPORT_CONFIG_PATH", named.c_str());
        EXPECT_EQ(hb::config_path(), file) << named;
    }
    // A loop ends somewhere in it, not in a hang.
    ScopedEnv loop("HALVENPORT_CONFIG_PATH", (links / "loop-a.json").c_str());
    // Only the folder is compared, so either of the two links may be where the following stops.
    EXPECT_EQ(hb::config_path().parent_path(), links);
}

TEST(LogsDir, EnvironmentOverridesAndXdgRules) {
    TempDir home;
    ScopedEnv h("HOME", home.path().c_str());
    ScopedEnv logs_unset("HALVENPORT_LOGS_DIR", nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(hb::logs_dir(), home.path() / ".local/share/halvenport/logs");
        EXPECT_FALSE(fs::exists(hb::logs_dir()));  // nothing is created
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(hb::logs_dir(), fs::path("/data/halvenport/logs"));
    }
    ScopedEnv explicit_dir("HALVENPORT_LOGS_DIR", "/x/y");
    EXPECT_EQ(hb::logs_dir(), fs::path("/x/y"));
}
