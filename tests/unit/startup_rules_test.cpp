/*
 * Runs the start-up decisions (selected game, first window, badge) as functions of their
 * arguments, then checks one config file shared by two writers. The decision tests build their
 * input in memory and compare the returned value. The last test edits one ConfigFile from two
 * threads, flushes it and parses the written file again, so it judges what reached the disk and
 * not the copy in memory.
 */
#include "app/session_tasks.hpp"
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using halvenport::app::choose_first_window;
using halvenport::app::FirstWindow;
using halvenport::app::initial_selected_game_id;
namespace cfg = halvenport::core::state::config;
namespace api = halvenport::api;

TEST(InitialSelectedGame, DecisionTable) {
    const std::vector<api::GameEntry> catalog = {{.id = "the-gloam"}, {.id = "star-fall"}};
    struct Case {
        std::optional<std::string> launch;
        std::string stored;
        bool has_user;
        std::optional<std::vector<std::string>> owned;
        std::string expected;
    };
    // With a non-empty owned list, the stored id is looked up there and not in the catalogue:
    // "owned-unknown" stays, while "star-fall" gives way to the owned "the-gloam". With an empty
    // list a stored id must be in the catalogue, or nothing is selected.
    const Case cases[] = {
        {"not-in-catalog", "star-fall", false, std::nullopt, "not-in-catalog"},  // a launch id always wins
        {std::nullopt, "star-fall", false, std::nullopt, "star-fall"},
        {std::nullopt, "unknown", false, std::nullopt, "the-gloam"},   // catalogue's first game
        {std::nullopt, "star-fall", true, std::nullopt, "star-fall"},  // user without an owned list
        {std::nullopt, "star-fall", true, std::vector<std::string>{}, "star-fall"},
        {std::nullopt, "unknown", true, std::vector<std::string>{}, ""},
        {std::nullopt, "star-fall", true, std::vector<std::string>{"the-gloam", "star-fall"}, "star-fall"},
        {std::nullopt, "star-fall", true, std::vector<std::string>{"the-gloam"}, "the-gloam"},
        {std::nullopt, "owned-unknown", true, std::vector<std::string>{"owned-unknown", "x"}, "owned-unknown"},
    };
    for (const auto& c : cases) {
        cfg::LauncherConfig config = cfg::default_config();
        config.selected_game_id = c.stored;
        if (c.has_user) config.auth_user = api::AuthUserInfo{.id = "u1", .owned_game_ids = c.owned};
        EXPECT_EQ(initial_selected_game_id(c.launch, config, catalog), c.expected)
            << c.launch.value_or("-") << " " << c.stored;
    }
    // With no games at all the fallback to the first one has nothing to take, so the result is an
    // empty id.
    EXPECT_EQ(initial_selected_game_id(std::nullopt, cfg::default_config(), {}), "");
}

// The second argument decides first: when it is true no window is chosen, whatever the first one
// says.
TEST(FirstWindowChoice, DecisionTable) {
    EXPECT_EQ(choose_first_window(false, false), FirstWindow::setup_wizard);
    EXPECT_EQ(choose_first_window(false, true), FirstWindow::nothing);
    EXPECT_EQ(choose_first_window(true, true), FirstWindow::nothing);
    EXPECT_EQ(choose_first_window(true, false), FirstWindow::primary);
}

TEST(FounderBadge, MatchesTheExactItemId) {
    EXPECT_TRUE(halvenport::app::has_founder_badge({{.item_def_id = "hat"}, {.item_def_id = "founder-badge"}}));
    EXPECT_FALSE(halvenport::app::has_founder_badge({{.item_def_id = "Founder-Badge"}}));
    EXPECT_FALSE(halvenport::app::has_founder_badge({}));
}

TEST(SharedState, ConcurrentChangesAllSurviveInTheWrittenFile) {
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "hp-state-XXXXXX").string();
    // mkdtemp writes the final name over the six X characters, so it needs the mutable buffer of
    // templ.
    const fs::path dir = mkdtemp(templ.data());
    cfg::LauncherConfig seeded = cfg::default_config();
    seeded.path_override = dir / "config.json";
    const auto file = std::make_shared<const halvenport::core::state::ConfigFile>(std::move(seeded));
    std::atomic<int> failed_writes = 0;
    // The thread outlives this call, so writer and edit are captured by copy; the counter is
    // captured by reference and outlives both joined threads.
    auto change = [&](auto writer, auto edit) {
        return std::thread([&, writer, edit] {
            for (int i = 0; i < 20; ++i) {
                writer.change([&](cfg::LauncherConfig& c) { edit(c, i); },
                              [&](const halvenport::core::state::SaveResult& saved) { failed_writes += !saved; });
            }
        });
    };
    // Each thread edits its own field, so a lost update would show: the last round, i = 19, must
    // leave 100 + 19 = 119 here and "star-fall-19" there.
    auto first = change(halvenport::core::state::PlayTimeWriter(file), [](cfg::LauncherConfig& c, int i) {
        cfg::account_settings_for(c, "u1")->playtime_seconds["the-gloam"] = 100 + i;
    });
    auto second = change(halvenport::core::state::LibrarySettingsWriter(file),
                         [](cfg::LauncherConfig& c, int i) { c.selected_game_id = "star-fall-" + std::to_string(i); });
    first.join();
    second.join();
    file->flush();
    EXPECT_EQ(failed_writes, 0);

    std::ifstream in(dir / "config.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto saved = cfg::parse_config(text);
    ASSERT_TRUE(saved) << text;
    EXPECT_EQ(cfg::playtime_of(*saved, "u1", "the-gloam"), 119u);
    EXPECT_EQ(saved->selected_game_id, "star-fall-19");
    fs::remove_all(dir);
}
