#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records.hpp"

namespace halvenport::api {
namespace {

using json::read_json_record;

struct Failure {
    std::string body;
    std::string message;  // positions are pinned by the reader's own tests
};

template <class T>
void expect_failures(const std::vector<Failure>& cases) {
    for (const auto& c : cases) {
        const auto result = read_json_record<T>(c.body);
        ASSERT_FALSE(result.has_value()) << c.body;
        EXPECT_EQ(result.error().message, c.message) << c.body;
    }
}

template <class T>
T read_ok(std::string_view body) {
    auto result = read_json_record<T>(body);
    EXPECT_TRUE(result.has_value()) << body << ": " << result.error().to_string();
    return result.value_or(T{});
}

TEST(AccountRecords, UserWithOnlyRequiredFieldsAndNullOptionals) {
    const auto reply = read_ok<AuthResponse>(
        R"({"token":"t","user":{"id":"1","username":"ana","email":"a@x","is_admin":null,"account_id":null,
            "owned_game_ids":null,"extra":{"nested":[1,{"x":null}]}}})");
    EXPECT_EQ(reply.user, (AuthUserInfo{.id = "1", .username = "ana", .email = "a@x"}));
}

TEST(AccountRecords, Failures) {
    expect_failures<AuthUserInfo>({
        {R"({"id":"1","username":"ana","email":null})", "invalid type: null, expected a string"},
        {R"({"id":"1","username":"ana"})", "missing field `email`"},
        {R"({"id":"1","username":"a","email":"e","wallet_balance_cents":2147483648})",
         "invalid value: integer `2147483648`, expected i32"},
        {R"({"id":"1","username":"a","email":"e","account_id":12.0})",
         "invalid type: floating point `12.0`, expected i32"},
        {R"({"id":"1","username":"a","email":"e","account_id":"12"})", "invalid type: string \"12\", expected i32"},
        {R"({"id":"1","username":"a","email":"e"} x)", "trailing characters"},
    });
    const std::string twice = R"({"user":{"id":"1","username":"a","email":"e"},"user":{}})";
    EXPECT_EQ(read_json_record<MeWrapper>(twice).error().to_string(), "duplicate field `user` at line 1 column 52");
    EXPECT_EQ(read_json_record<AuthUserInfo>(twice).error().to_string(), "missing field `id` at line 1 column 56");
    EXPECT_EQ(read_json_record<AuthUserInfo>(R"({"id":"1","username":"a","email":"e"} )"
                                             "\n ")
                  ->id,
              "1");
}

TEST(AccountRecords, ErrorBodies) {
    EXPECT_EQ(read_ok<ApiErrorResponse>("{}").error, std::nullopt);
    EXPECT_EQ(read_ok<ApiErrorResponse>(R"({"error":null})").error, std::nullopt);
    EXPECT_EQ(read_ok<ApiMessageResponse>(R"({"message":"ok"})").message, "ok");
    EXPECT_EQ(read_ok<ApiError>(R"({"error":"x"})").error, "x");
}

TEST(AccountRecords, UserWritesAllKeysInOrderAndReadsBack) {
    const AuthUserInfo user{.id = "1",
                            .username = "ana",
                            .email = "a@x",
                            .account_id = 7,
                            .owned_game_ids = std::vector<std::string>{"emberfold"}};
    const std::string written = json::write_json(user);
    EXPECT_EQ(written,
              R"({"id":"1","username":"ana","email":"a@x","display_name":null,"avatar_url":null,"is_admin":null,)"
              R"("is_banned":null,"account_id":7,"wallet_balance_cents":null,"owned_game_ids":["emberfold"],)"
              R"("bio":null,"country":null})");
    EXPECT_EQ(read_json_record<AuthUserInfo>(written), user);
}

TEST(ProfileRecords, DefaultsAndFailures) {
    const auto profile = read_ok<FullProfileData>(R"({"id":"1","username":"u","bio":null,"friends_count":4294967296})");
    EXPECT_EQ(profile.status, "");
    EXPECT_FALSE(profile.is_own_profile);
    EXPECT_EQ(profile.friends_count, 4294967296u);
    EXPECT_TRUE(profile.friends.empty() && profile.comments.empty() && profile.recent_games.empty());
    EXPECT_EQ(read_ok<FullProfileData>(R"({"id":"1","username":"u","total_playtime_seconds":9223372036854775807})")
                  .total_playtime_seconds,
              9223372036854775807);

    expect_failures<FullProfileData>({
        {R"({"id":"1","username":"u","friends":null})", "invalid type: null, expected a sequence"},
        {R"({"id":"1","username":"u","status":null})", "invalid type: null, expected a string"},
        {R"({"id":"1","username":"u","friends_count":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"id":"1","username":"u","total_playtime_seconds":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"id":"1","username":"u","comments":[{"id":"c","author_id":"a","author_username":"a",)"
         R"("author_display_name":"A","author_avatar_url":"","content":"x","created_at":"t"}]})",
         "missing field `can_delete`"},
    });
    expect_failures<FullProfileFriend>({
        {R"({"user_id":"1","username":"u","avatar_url":"","status":"online"})", "missing field `display_name`"},
    });
    expect_failures<RecentGame>({
        {R"({"game_id":"g","title":"t","playtime_seconds":3600.0,"last_played_at":""})",
         "invalid type: floating point `3600.0`, expected i64"},
    });
}

TEST(StoreRecords, GameWithOnlyIdAndTitleTakesEveryDefault) {
    const auto game = read_ok<StoreGame>(R"({"id":"g","title":"T","app_id":null})");
    StoreGame expected;
    expected.id = "g";
    expected.title = "T";
    EXPECT_EQ(game, expected);
    EXPECT_TRUE(game.supports_windows);
    EXPECT_FALSE(game.supports_linux);
    EXPECT_EQ(game.page, StorePage{});
}

TEST(StoreRecords, NestedPageValues) {
    const auto game = read_ok<StoreGame>(
        R"({"id":"g","title":"T","price_cents":-1,"tags":"a, b,,c","page":{"links":{"x":"https://x","other":"s"},
            "requirements":{"linux":{"minimum":{"cpu":"i5"}}},"languages":[{"code":"pt-BR","audio":true}],
            "unused":{"deep":[[[{}]]]}}})");
    EXPECT_EQ(game.price_cents, -1);
    EXPECT_EQ(game.tags, "a, b,,c");
    EXPECT_EQ(game.page.links.x, "https://x");
    EXPECT_EQ(game.page.requirements.linux.minimum, Requirements{.cpu = "i5"});
    EXPECT_EQ(game.page.languages.at(0), (Language{.code = "pt-BR", .audio = true}));
}

TEST(StoreRecords, Failures) {
    expect_failures<StoreGame>({
        {R"({"id":"g","title":"T","tagline":null})", "invalid type: null, expected a string"},
        {R"({"id":"g","title":"T","page":null})", "invalid type: null, expected struct StorePage"},
        {R"({"id":"g","title":"T","page":{"links":null}})", "invalid type: null, expected struct Links"},
        {R"({"id":"g","title":"T","screenshots":null})", "invalid type: null, expected a sequence"},
        {R"({"id":"g","title":"T","price_cents":1999.0})", "invalid type: floating point `1999.0`, expected i32"},
        {R"({"id":"g","title":"T","price_cents":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"id":"g","title":"T","tags":["a"]})", "invalid type: sequence, expected a string"},
        {R"({"id":"g","title":"T","title":"U"})", "duplicate field `title`"},
    });
    expect_failures<std::vector<StoreGame>>({
        {R"([{"id":"a","title":"A"},{"id":"b"}])", "missing field `title`"},
        // Counting the elements ahead must not let a later syntax error overtake an earlier one.
        {R"([{"id":5,"title":"T"},{])", "invalid type: integer `5`, expected a string"},
    });
}

TEST(InventoryRecords, ItemsAndClaims) {
    const std::string item = R"({"id":"i","user_id":"u","item_def_id":"founder-badge","name":"n","description":"d",)"
                             R"("item_type":"Badge","rarity":"LEGENDARY","icon_url":null,"price":5,"acquired_at":"x"})";
    const auto items = read_ok<std::vector<InventoryItem>>("[" + item + "]");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].icon_url, std::nullopt);
    EXPECT_EQ(read_ok<ClaimResponse>("{}"), ClaimResponse{});
    EXPECT_EQ(read_ok<ClaimResponse>(R"({"items":[)" + item + "]}").items->at(0).item_def_id, "founder-badge");
    expect_failures<InventoryItem>({
        {R"({"id":"i","user_id":"u","item_def_id":"d","name":"n","description":"d","item_type":"t","rarity":"r"})",
         "missing field `acquired_at`"},
        {R"({"id":"i","user_id":"u","item_def_id":"d","name":null})", "invalid type: null, expected a string"},
    });
}

TEST(SocialRecords, FriendsAndInbox) {
    const std::string friend_entry = R"({"friendship_id":"f","user_id":"u","username":"n","display_name":"",)"
                                     R"("avatar_url":"","status":"online","friendship_status":"accepted","since":"s")";
    EXPECT_EQ(read_ok<FriendEntry>(friend_entry + R"(,"account_id":null,"x":[1]})").account_id, std::nullopt);
    expect_failures<FriendEntry>({
        {friend_entry + R"(,"account_id":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {friend_entry + R"(,"account_id":5.0})", "invalid type: floating point `5.0`, expected i32"},
        {friend_entry + R"(,"user_id":"v"})", "duplicate field `user_id`"},
    });

    const auto page = read_ok<Page<NotificationItem>>(
        R"({"unread":3,"items":[{"id":"1","kind":"purchase","title":"t","created_at":"2024-05-01T10:00:00-03:00"}]})");
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.unread, 3);
    EXPECT_EQ(page.items[0].body, "");
    EXPECT_FALSE(page.items[0].read);
    EXPECT_EQ(json::format_rfc3339(page.items[0].created_at), "2024-05-01T13:00:00Z");
    expect_failures<Page<NotificationItem>>({
        {R"({"unread":0,"items":[{"id":"1","kind":"k","title":"t","body":null,"created_at":"2024-05-01T10:00:00Z"}]})",
         "invalid type: null, expected a string"},
        {R"({"unread":0,"items":[{"id":"1","kind":"k","title":"t","created_at":"2024-05-01 10:00:00"}]})",
         "premature end of input"},
    });
    expect_failures<UnreadResponse>({
        {R"({"unread":3.5})", "invalid type: floating point `3.5`, expected i64"},
        {R"({"unread":"3"})", "invalid type: string \"3\", expected i64"},
    });
    EXPECT_EQ(read_ok<ChatMessageDto>(R"({"id":"1","sender_id":"s","sender_username":"u","sender_display_name":"d",)"
                                      R"("sender_avatar_letter":"D","recipient_id":"r","content":"c","is_me":true,)"
                                      R"("created_at":"not a date"})")
                  .created_at,
              "not a date");
}

TEST(AchievementRecords, DefaultsRangesAndStatOrder) {
    const auto list = read_ok<GameAchievements>(
        R"({"total":3,"unlocked":null,"achievements":[{"api_name":"a","display_name":"A","global_percent":12,)"
        R"("unlocked_at":""}]})");
    EXPECT_EQ(list.unlocked, std::nullopt);
    EXPECT_EQ(list.achievements.at(0).global_percent, 12.0);
    EXPECT_EQ(list.achievements.at(0).unlocked_at, "");
    expect_failures<GameAchievements>({
        {R"({"achievements":[]})", "missing field `total`"},
        {R"({"total":-1,"achievements":[]})", "invalid value: integer `-1`, expected u64"},
        {R"({"total":2.0,"achievements":[]})", "invalid type: floating point `2.0`, expected u64"},
        {R"({"total":1,"achievements":[{"api_name":"a","display_name":"A","global_percent":null}]})",
         "invalid type: null, expected f64"},
    });
    const auto stats = read_ok<PlayerStats>(R"({"stats":{"b":1,"a":2,"b":3}})");
    EXPECT_EQ(stats.stats, (std::map<std::string, double>{{"a", 2.0}, {"b", 3.0}}));
    EXPECT_EQ(json::write_json(stats.stats), R"({"a":2.0,"b":3.0})");
    expect_failures<PlayerStats>({{R"({"stats":{"a":"1"}})", "invalid type: string \"1\", expected f64"}});
    expect_failures<Stored>({{"{}", "missing field `unlocked`"}});
    EXPECT_TRUE(read_ok<Stored>(R"({"unlocked":[]})").unlocked.empty());
}

TEST(ContentRecords, DefaultsAndFailures) {
    EXPECT_EQ(read_ok<CloudRule>(R"({"os":"linux","root":"home","path":"p"})"),
              (CloudRule{"linux", "home", "p", "*", true}));
    EXPECT_EQ(read_ok<LauncherPlatformUpdate>(R"({"url":"https://u"})"), LauncherPlatformUpdate{"https://u"});
    EXPECT_EQ(read_ok<LauncherVersionManifest>(R"({"version":"0.3.19","linux_x86_64":null})").linux_x86_64,
              std::nullopt);
    EXPECT_EQ(read_ok<SignedUrls>(R"({"urls":{"a":"1","a":"2"},"expires_in":3600})").urls.at("a"), "2");
    EXPECT_EQ(read_ok<RemoteFile>(R"({"path":"p","sha256":"h","size":-9223372036854775808,)"
                                  R"("updated_at":"2024-05-01T12:00:00+02:00"})")
                  .updated_at,
              json::parse_rfc3339("2024-05-01T10:00:00Z").value());
    EXPECT_TRUE(read_ok<Resp>(R"({"ice_servers":[]})").ice_servers.empty());
    EXPECT_TRUE(read_ok<std::vector<W>>("[]").empty());
    EXPECT_EQ(read_ok<std::vector<BranchInfo>>(R"([{"name":"beta","description":null,"created_at":"x"}])").at(0),
              BranchInfo{"beta"});

    expect_failures<CloudRule>(
        {{R"({"os":"linux","root":"home","path":"p","pattern":null})", "invalid type: null, expected a string"}});
    expect_failures<LauncherVersionManifest>({{R"({"linux_x86_64":null})", "missing field `version`"}});
    expect_failures<SignedUrls>({
        {R"({"urls":{},"expires_in":-5})", "invalid value: integer `-5`, expected u64"},
        {R"({"urls":{},"expires_in":3600.0})", "invalid type: floating point `3600.0`, expected u64"},
    });
    expect_failures<RemoteFile>({{R"({"path":"p","sha256":"h","size":9223372036854775808,"updated_at":"x"})",
                                  "invalid value: integer `9223372036854775808`, expected i64"}});
    expect_failures<CloudStatus>({{R"({"rules":[],"quota_bytes":0,"used_bytes":0,"files":[{"path":"p","sha256":"h",)"
                                   R"("size":1,"updated_at":"yesterday"}]})",
                                   "input contains invalid characters"}});
}

TEST(Catalog, ReadsAndFailsAsWhole) {
    EXPECT_TRUE(read_ok<GameCatalog>(R"({"games":[]})").games.empty());
    const auto catalog = read_ok<GameCatalog>(R"({"games":[{"id":"g","name":"G","description":"d","app_id":null}]})");
    EXPECT_TRUE(catalog.games.at(0).platforms.empty());
    EXPECT_EQ(catalog.games.at(0).app_id, std::nullopt);
    expect_failures<GameCatalog>({
        {R"({"games":[{"id":"g","name":"G"}]})", "missing field `description`"},
        {R"({"games":[{"id":"g","name":"G","description":"d","app_id":-1}]})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"games":[{"id":"g","name":"G","description":"d","app_id":4294967296}]})",
         "invalid value: integer `4294967296`, expected u32"},
    });
}

TEST(Catalog, BuiltinCatalogAndManifestUrls) {
    GameCatalog first = builtin_catalog();
    const GameCatalog second = builtin_catalog();
    EXPECT_EQ(first, second);
    first.games.clear();
    EXPECT_EQ(second.games.size(), 2u);
    EXPECT_EQ(second.games[0].id, "the-gloam");
    EXPECT_EQ(second.games[1].app_id, 1002u);

    EXPECT_EQ(platform_manifest_url(second.games[0], "https://cdn/"), std::nullopt);
    EXPECT_EQ(platform_manifest_url(second.games[1], "https://cdn"), "https://cdn/emberfold/manifest-linux.json");
    EXPECT_EQ(platform_manifest_url(second.games[1], "https://cdn/"), "https://cdn/emberfold/manifest-linux.json");
    GameEntry absolute = second.games[1];
    absolute.platforms["linux"].manifest = "https://other/m.json";
    EXPECT_EQ(platform_manifest_url(absolute, "https://cdn/"), "https://other/m.json");
    absolute.platforms["linux"].manifest = "http://plain/m.json";
    EXPECT_EQ(platform_manifest_url(absolute, "https://cdn/"), "http://plain/m.json");
}

}  // namespace
}  // namespace halvenport::api
