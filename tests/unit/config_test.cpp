/*
 * Checks the text form of the configuration in both directions, with no configuration file on
 * disk: what parse_config accepts, fills in or refuses, and what serialize_config prints. Parsing
 * does not repair: an empty folder list or an empty api_url comes back just as it was read. The
 * round trip joins both halves and compares full records. The last two tests cover the temporary
 * file's name and the conversion of a clock time to seconds.
 */
#include "core/state/config.hpp"
#include "config_fixtures.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace cfg = halvenport::core::state::config;
namespace fs = std::filesystem;
using halvenport::test::make_user;
using halvenport::test::ScopedEnv;
using halvenport::test::TempDir;
using halvenport::test::user_json;

namespace {

// For documents that must be accepted. The failure message is built just when the expectation
// fails, so error() is not asked of a result that holds a record. A plain record is returned then,
// and the caller's checks go on.
cfg::LauncherConfig parse(std::string_view text) {
    auto parsed = cfg::parse_config(text);
    EXPECT_TRUE(parsed) << text << " -> " << parsed.error().to_string();
    return parsed ? *parsed : cfg::LauncherConfig{};
}

}  // namespace

TEST(ConfigRead, EmptyObjectIsTheDefaultConfiguration) {
    TempDir data;
    // The default folders are derived from this variable, so parsing and default_config() must
    // both run while it is set.
    ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
    const auto config = parse("{}");
    EXPECT_EQ(config, cfg::default_config());
    EXPECT_EQ(config.server_url, cfg::default_server_url());
    // The two addresses follow opposite rules: the server address ends with a slash and the API
    // address does not. Code that appends a path to either depends on this.
    EXPECT_TRUE(config.server_url.starts_with("https://") && config.server_url.ends_with("/"));
    EXPECT_TRUE(config.api_url.starts_with("https://") && !config.api_url.ends_with("/"));
    EXPECT_TRUE(config.saved_accounts.empty());
    EXPECT_FALSE(config.auth_token || config.auth_user);
    EXPECT_EQ(config.install_dir, data.path() / "halvenport" / "games");
    ASSERT_EQ(config.library_folders.size(), 1u);
    EXPECT_EQ(config.library_folders[0],
              (cfg::LibraryFolder{data.path() / "halvenport" / "games", "Biblioteca Padrão", true}));
    EXPECT_EQ(config.selected_game_id, "the-gloam");
    EXPECT_EQ(config.language, "pt-BR");
    EXPECT_EQ(config.legacy_persona_status, "online");
    EXPECT_FALSE(config.setup_completed);
    EXPECT_TRUE(config.start_with_system && config.auto_update && config.menu_shortcut);
    EXPECT_FALSE(config.legacy_offline_mode);
    // Absent is not the same as an empty map: an unset value is left out of the written file.
    EXPECT_FALSE(config.account_settings);
    EXPECT_FALSE(config.path_override);
    EXPECT_FALSE(fs::exists(data.path() / "halvenport")) << "the default games directory is not created";
}

TEST(ConfigRead, AcceptedDocuments) {
    const auto u1 = user_json("u1");
    struct Case {
        std::string text;
        std::function<void(const cfg::LauncherConfig&)> check;
    };
    // A game named twice in a map is accepted and the last path wins, here /b over /a. This
    // differs from a repeated field of the record itself, which is refused.
    const Case cases[] = {
        {R"({"manifest_url": "https://m.example/"})",
         [](const auto& c) { EXPECT_EQ(c.server_url, "https://m.example/"); }},
        {R"({"auth_token": null, "auth_user": null})",
         [](const auto& c) { EXPECT_FALSE(c.auth_token || c.auth_user); }},
        {R"({"auth_token": ""})", [](const auto& c) { EXPECT_EQ(c.auth_token, ""); }},
        {R"({"saved_accounts": [{"user": )" + u1 + "}]}",
         [](const auto& c) {
             ASSERT_EQ(c.saved_accounts.size(), 1u);
             EXPECT_EQ(c.saved_accounts[0].token, "");
             EXPECT_EQ(c.saved_accounts[0].last_used, 0u);
             EXPECT_EQ(c.saved_accounts[0].user.id, "u1");
         }},
        {R"({"playtime_seconds": {"g": 18446744073709551615, "h": 0}})",
         [](const auto& c) {
             // This is 2^64 - 1, the largest value the field can hold. One more is among the
             // refused documents, so the two tests fix the limit from both sides.
             EXPECT_EQ(c.legacy_playtime_seconds.at("g"), 18446744073709551615u);
             EXPECT_EQ(c.legacy_playtime_seconds.at("h"), 0u);
         }},
        {R"({"game_settings": {"g": {}}})",
         [](const auto& c) { EXPECT_EQ(c.game_settings.at("g"), cfg::GameLaunchSettings{}); }},
        {R"({"game_locations": {"g": "/a", "g": "/b"}})",
         [](const auto& c) { EXPECT_EQ(c.game_locations.at("g"), fs::path("/b")); }},
        {R"({"library_folders": []})", [](const auto& c) { EXPECT_TRUE(c.library_folders.empty()); }},
        {R"({"library_folders": [{"path": "/x", "label": "X"}]})",
         [](const auto& c) {
             // A folder without is_default reads as not default, even when it is the only one.
             // Choosing a default is left to load_config.
             EXPECT_EQ(c.library_folders, (std::vector<cfg::LibraryFolder>{{"/x", "X", false}}));
         }},
        // Unknown keys of any type, at any level, are skipped.
        {R"({"theme": {"a": [1, {"b": null}]}, "legacy": 12.5, "saved_accounts": [{"user": {"id": "u", "username": "n",
           "email": "e", "shoe_size": [44]}, "note": "x"}], "game_settings": {"g": {"fps": 60}},
           "library_folders": [{"path": "/p", "label": "L", "colour": "red"}]})",
         [](const auto& c) {
             EXPECT_EQ(c.saved_accounts.at(0).user.id, "u");
             EXPECT_EQ(c.library_folders.at(0).label, "L");
             EXPECT_EQ(c.game_settings.at("g"), cfg::GameLaunchSettings{});
         }},
        {"  {\"start_with_system\": false}\n\n ", [](const auto& c) { EXPECT_FALSE(c.start_with_system); }},
        {R"({"extra_args": ["-w", "--fast"], "offline_mode": true, "setup_completed": true})",
         [](const auto& c) {
             EXPECT_EQ(c.extra_args, (std::vector<std::string>{"-w", "--fast"}));
             EXPECT_TRUE(c.legacy_offline_mode && c.setup_completed);
         }},
    };
    for (const auto& [text, check] : cases) {
        SCOPED_TRACE(text);
        check(parse(text));
    }
}

TEST(ConfigRead, RefusedDocuments) {
    // Null is refused here although auth_token and auth_user accept it, because these keys have a
    // default and no absent state. The numbers cover a negative one, a fraction and 2^64, one
    // above the limit. The last entries are about the document itself: text after the object, a
    // cut-off object, an array and no text.
    const std::string refused[] = {
        R"({"server_url": "https://a/", "manifest_url": "https://b/"})",
        R"({"selected_game_id": null})",
        R"({"offline_mode": null})",
        R"({"saved_accounts": [{"token": "t"}]})",
        R"({"saved_accounts": [{"user": {"id": "u", "username": "n"}}]})",
        R"({"library_folders": [{"path": "/p"}]})",
        R"({"playtime_seconds": {"g": -5}})",
        R"({"playtime_seconds": {"g": 12.5}})",
        R"({"playtime_seconds": {"g": 18446744073709551616}})",
        R"({"start_with_system": "yes"})",
        R"({"game_settings": {"g": {"show_console": null}}})",
        R"({"language": "pt-BR", "language": "en"})",
        R"({} x)",
        R"({)",
        R"([])",
        "",
    };
    // Calls parse_config directly, since the helper above would report the expected refusal as a
    // failure.
    for (const auto& text : refused) EXPECT_FALSE(cfg::parse_config(text)) << text;
}

TEST(ConfigRead, BothServerUrlNamesAreADuplicate) {
    // manifest_url is an older name read into the same field. It comes first here, so the error
    // appears at server_url; with the opposite order the document is refused as well.
    auto parsed = cfg::parse_config(R"({"manifest_url": "https://b/", "server_url": "https://a/"})");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "duplicate field `server_url`");
}

TEST(ConfigWrite, ExactPrettyForm) {
    // Starts from a plain record and not from default_config(), so no path of the machine gets
    // into the expected text.
    cfg::LauncherConfig config;
    config.server_url = "https://cdn.example/";
    config.api_url = "https://api.example";
    config.saved_accounts = {{"", make_user("u1"), 1700000000}};
    // The quotes have to come out escaped, while the ã in the folder label below stays as plain
    // UTF-8.
    config.saved_accounts[0].user.display_name = "Ana \"A\"";
    config.install_dir = "/srv/games";
    config.library_folders = {{"/srv/games", "Biblioteca Padrão", true}};
    config.game_locations = {{"g1", "/srv/games"}};
    config.selected_game_id = "g1";
    config.language = "pt-BR";
    config.start_with_system = false;
    config.extra_args = {"-w"};
    config.legacy_persona_status = "away";
    config.game_settings = {{"g1", {"--x", true, "beta", ""}}};
    config.legacy_playtime_seconds = {{"g1", 90}};
    // Set so that a leak would show: the expected text has no place for it.
    config.path_override = "/never/written";
    // Compared character by character, so key order, the two-space indent, null for absent values
    // and the missing newline at the end are all fixed. account_settings does not appear because
    // it is unset here.
    const std::string expected = R"({
  "server_url": "https://cdn.example/",
  "api_url": "https://api.example",
  "saved_accounts": [
    {
      "token": "",
      "user": {
        "id": "u1",
        "username": "name-u1",
        "email": "name-u1@example.com",
        "display_name": "Ana \"A\"",
        "avatar_url": null,
        "is_admin": null,
        "is_banned": null,
        "account_id": null,
        "wallet_balance_cents": null,
        "owned_game_ids": null,
        "bio": null,
        "country": null
      },
      "last_used": 1700000000
    }
  ],
  "auth_token": null,
  "auth_user": null,
  "install_dir": "/srv/games",
  "library_folders": [
    {
      "path": "/srv/games",
      "label": "Biblioteca Padrão",
      "is_default": true
    }
  ],
  "game_locations": {
    "g1": "/srv/games"
  },
  "selected_game_id": "g1",
  "language": "pt-BR",
  "setup_completed": false,
  "start_with_system": false,
  "auto_update": true,
  "menu_shortcut": true,
  "extra_args": [
    "-w"
  ],
  "persona_status": "away",
  "game_settings": {
    "g1": {
      "launch_options": "--x",
      "show_console": true,
      "branch": "beta",
      "branch_code_fallback": ""
    }
  },
  "playtime_seconds": {
    "g1": 90
  },
  "offline_mode": false
})";
    EXPECT_EQ(cfg::serialize_config(config), expected);
}

TEST(ConfigWrite, EmptyCollectionsAndAbsentSession) {
    cfg::LauncherConfig config;
    auto text = cfg::serialize_config(config);
    ASSERT_TRUE(text);
    // Empty lists and maps stay on one line, unlike filled ones, which put each entry on its own
    // line.
    EXPECT_NE(text->find("\n  \"saved_accounts\": [],\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("\n  \"auth_token\": null,\n  \"auth_user\": null,\n"), std::string::npos);
    EXPECT_NE(text->find("\n  \"game_settings\": {},\n"), std::string::npos);
    EXPECT_TRUE(text->ends_with("\n}"));
}

TEST(ConfigWrite, PathThatIsNotUtf8FailsTheWrite) {
    auto config = cfg::default_config();
    // The bytes 0xff and 0xfe do not occur in valid UTF-8. Replacing them would store the name of
    // a different folder, so the whole write is refused.
    config.game_locations["g"] = fs::path("/games/\xff\xfe");
    auto text = cfg::serialize_config(config);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "path contains invalid UTF-8 characters");
}

TEST(ConfigWrite, RoundTripKeepsEverything) {
    cfg::LauncherConfig config = cfg::default_config();
    config.server_url = "https://cdn.example/x/";
    // Survives because parsing does not repair; load_config would replace it with the default
    // address.
    config.api_url = "";
    auto u1 = make_user("u1");
    // False must come back as false and not as null, since the field also has an absent state. The
    // values below add a negative number and the largest 32-bit one.
    u1.is_admin = false;
    u1.account_id = -7;
    u1.wallet_balance_cents = 2147483647;
    u1.owned_game_ids = std::vector<std::string>{"a", "b"};
    u1.country = "Portugal";
    config.saved_accounts = {{"tok-1", u1, 5}, {"", make_user("u2", "Zé"), 18446744073709551615u}};
    config.auth_token = "tok-1";
    config.auth_user = u1;
    // Mixes a letter outside ASCII with a tab and quotes, so both plain UTF-8 and escapes have to
    // survive the trip.
    config.library_folders.push_back({"/mnt/ssd/jogos", "SSD \u00e9\t\"novo\"", false});
    config.game_locations = {{"a", "/mnt/ssd/jogos"}, {"b", "/x"}, {"\u00e7", "/y"}};
    // The empty argument must not be dropped and the single backslash must not be doubled, or a
    // game would be started with other arguments.
    config.extra_args = {"a b", "", "\\"};
    config.game_settings = {{"a", {"-opt", false, "beta", "code"}}, {"c", {}}};
    config.legacy_playtime_seconds = {{"a", 3600}, {"b", 0}};
    config.legacy_offline_mode = true;
    // u2 has an entry with nothing but defaults, which must come back as an entry and not vanish.
    config.account_settings = {{{"u1", {"invisible", true, {{"a", 7}}, {{"a", {"beta", "code", true}}}}}, {"u2", {}}}};
    auto text = cfg::serialize_config(config);
    ASSERT_TRUE(text);
    EXPECT_EQ(parse(*text), config);
}

TEST(ConfigPaths, TemporaryNameReplacesTheExtension) {
    // Just the last extension is replaced, so a.b.c becomes a.b.json.tmp. A leading dot does not
    // start an extension, so .hidden keeps its name and gets the ending added. A single dot at the
    // end counts as an empty extension and is replaced.
    const std::pair<fs::path, fs::path> cases[] = {
        {"config.json", "config.json.tmp"},    {"/a/b/launcher_config.json", "/a/b/launcher_config.json.tmp"},
        {"settings", "settings.json.tmp"},     {"/etc/.hidden", "/etc/.hidden.json.tmp"},
        {"dir.d/a.b.c", "dir.d/a.b.json.tmp"}, {"name.", "name.json.tmp"},
    };
    for (const auto& [target, temporary] : cases) EXPECT_EQ(cfg::temporary_path_for(target), temporary) << target;
}

TEST(ConfigPaths, UnixSecondsNeverGoBelowZero) {
    using std::chrono::system_clock;
    EXPECT_EQ(cfg::unix_seconds(system_clock::time_point{}), 0u);
    // A day before the epoch is -86400 seconds. Converted straight to an unsigned number it would
    // become a huge time, so it is held at 0.
    EXPECT_EQ(cfg::unix_seconds(system_clock::time_point{} - std::chrono::hours(24)), 0u);
    // 1999 milliseconds give 1: the fraction is cut off and not rounded up.
    EXPECT_EQ(cfg::unix_seconds(system_clock::time_point{} + std::chrono::milliseconds(1999)), 1u);
    EXPECT_EQ(cfg::unix_seconds(system_clock::from_time_t(1700000000)), 1700000000u);
}
