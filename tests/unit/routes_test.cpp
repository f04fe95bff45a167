#include "api/routes.hpp"
#include "api/client_factory.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvenport::api {
namespace {

using testing::FakeBackend;
using testing::json_reply;
using testing::run_task;

struct RouteCase {
    std::string name;
    BuiltRequest built;
    std::string method;
    std::string target;                  // path and query as the server sees them
    std::optional<std::string> session;  // the Authorization value, or none when no header may be sent
    std::optional<std::string> body;     // exact bytes, or none for no body and no content type
    std::string content_type = "application/json";
};

class RouteTable : public ::testing::Test {
protected:
    RouteTable() {
        server.fallback([](const testing::RecordedRequest&) { return json_reply(200, "{}"); });
    }

    std::string base() const { return server.base_url(); }

    // Sends the built request for real and checks what arrived.
    void check(const RouteCase& route) {
        SCOPED_TRACE(route.name);
        ASSERT_TRUE(route.built.has_value());
        server.clear_requests();
        const HttpResult result = run_task(runtime, client.send(*route.built));
        ASSERT_TRUE(result) << result.error().to_error().detailed();
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, route.method);
        EXPECT_EQ(seen[0].target, route.target);
        EXPECT_EQ(seen[0].header("authorization"), route.session);
        if (route.body) {
            EXPECT_EQ(seen[0].body, *route.body);
            EXPECT_EQ(seen[0].header("content-type"), route.content_type);
        } else {
            EXPECT_EQ(seen[0].body, "");
            EXPECT_FALSE(seen[0].header("content-type"));
        }
    }

    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    FakeBackend server;
    HttpClient client = make_http_client();
};

TEST_F(RouteTable, AccountAndProfileRoutes) {
    const std::string b = base();
    const SessionToken t("tok-1");
    const std::string bearer = "Bearer tok-1";
    const std::vector<RouteCase> cases = {
        {"login", routes::login(b, "ana@x.com", "p\"w"), "POST", "/api/auth/login", std::nullopt,
         R"({"login":"ana@x.com","password":"p\"w"})"},
        {"register with invite", routes::register_account(b, "ana", "a@x", "pw", "  abc  "), "POST",
         "/api/auth/register", std::nullopt, R"({"email":"a@x","invite_code":"abc","password":"pw","username":"ana"})"},
        {"register with blank invite", routes::register_account(b, "ana", "a@x", "pw", "   "), "POST",
         "/api/auth/register", std::nullopt, R"({"email":"a@x","password":"pw","username":"ana"})"},
        {"register without invite", routes::register_account(b, "ana", "a@x", "pw", std::nullopt), "POST",
         "/api/auth/register", std::nullopt, R"({"email":"a@x","password":"pw","username":"ana"})"},
        {"me", routes::users_me(b, t), "GET", "/api/users/me", bearer, std::nullopt},
        {"logout", routes::logout(b, t), "POST", "/api/auth/logout", bearer, std::nullopt},
        {"logout all", routes::logout_all(b, t), "POST", "/api/auth/logout-all", bearer, std::nullopt},
        {"sso code", routes::sso_code(b, t, "https://orvek.example"), "POST", "/api/auth/sso/code", bearer,
         R"({"target_origin":"https://orvek.example"})"},
        {"profile signed out", routes::profile(b, SessionToken(), "a/b"), "GET", "/api/users/profile/a%2Fb",
         std::nullopt, std::nullopt},
        {"profile signed in", routes::profile(b, t, " u 1 "), "GET", "/api/users/profile/u%201", bearer, std::nullopt},
        {"update profile", routes::update_profile(b, t, {.display_name = "Ana", .bio = "oi"}), "PUT",
         "/api/users/profile", bearer, R"({"avatar_url":null,"bio":"oi","country":null,"display_name":"Ana"})"},
        {"upload avatar", routes::upload_avatar(b, t, std::string("\x89PNG\0\x01", 6)), "PUT", "/api/users/me/avatar",
         bearer, std::string("\x89PNG\0\x01", 6), "application/octet-stream"},
        {"delete avatar", routes::delete_avatar(b, t), "DELETE", "/api/users/me/avatar", bearer, std::nullopt},
        {"post comment", routes::post_comment(b, t, "a/b", "olá \"mundo\""), "POST", "/api/users/a%2Fb/comments",
         bearer, R"({"content":"olá \"mundo\""})"},
        {"delete comment", routes::delete_comment(b, t, "c~1"), "DELETE", "/api/users/comments/c%7E1", bearer,
         std::nullopt},
        {"playtime capped", routes::report_playtime(b, t, "emberfold", 200000), "POST", "/api/users/me/playtime",
         bearer, R"({"game_id":"emberfold","seconds":86400})"},
        {"playtime", routes::report_playtime(b, t, "emberfold", 61), "POST", "/api/users/me/playtime", bearer,
         R"({"game_id":"emberfold","seconds":61})"},
        {"add game", routes::add_game(b, t, "lanterns"), "POST", "/api/users/me/games", bearer,
         R"({"game_id":"lanterns"})"},
        {"wishlist", routes::wishlist(b, t), "GET", "/api/users/me/wishlist", bearer, std::nullopt},
        {"wishlist add", routes::wishlist_add(b, t, "emberfold"), "PUT", "/api/users/me/wishlist/emberfold", bearer,
         std::nullopt},
        {"wishlist remove", routes::wishlist_remove(b, t, "the gloam"), "DELETE", "/api/users/me/wishlist/the%20gloam",
         bearer, std::nullopt},
        {"report", routes::report(b, t, "user", "u-2", "spam"), "POST", "/api/reports", bearer,
         R"({"reason":"spam","target_id":"u-2","target_type":"user"})"},
    };
    for (const auto& route : cases) check(route);
}

TEST_F(RouteTable, StoreSocialAndStatisticsRoutes) {
    const std::string b = base();
    const SessionToken t("tok-2");
    const std::string bearer = "Bearer tok-2";
    const std::vector<RouteCase> cases = {
        {"catalogue", routes::store_catalog(b), "GET", "/api/store/catalog", std::nullopt, std::nullopt},
        {"store game", routes::store_game(b, "emberfold"), "GET", "/api/store/game/emberfold", std::nullopt,
         std::nullopt},
        {"reviews", routes::store_reviews(b, "emberfold"), "GET", "/api/store/game/emberfold/reviews", std::nullopt,
         std::nullopt},
        {"inventory", routes::inventory(b, t), "GET", "/api/inventory/me", bearer, std::nullopt},
        {"claim starter", routes::claim_starter(b, t), "POST", "/api/inventory/claim-starter", bearer, std::nullopt},
        {"friends", routes::friends(b, t), "GET", "/api/friends", bearer, std::nullopt},
        {"friend request", routes::friend_request(b, t, "amiga#1234"), "POST", "/api/friends/request", bearer,
         R"({"target":"amiga#1234"})"},
        {"friend respond", routes::friend_respond(b, t, "f-9", "accept"), "POST", "/api/friends/respond", bearer,
         R"({"action":"accept","friendship_id":"f-9"})"},
        {"friend remove", routes::friend_remove(b, t, "u-2"), "DELETE", "/api/friends/u-2", bearer, std::nullopt},
        {"blocked", routes::blocked_users(b, t), "GET", "/api/friends/blocked", bearer, std::nullopt},
        {"block", routes::block(b, t, "u-3"), "POST", "/api/friends/block", bearer, R"({"target":"u-3"})"},
        {"unblock", routes::unblock(b, t, "u-3"), "DELETE", "/api/friends/block/u-3", bearer, std::nullopt},
        {"chat history", routes::chat_history(b, t, "u-2"), "GET", "/api/chat/u-2", bearer, std::nullopt},
        {"chat send", routes::chat_send(b, t, "u-2", "oi\n"), "POST", "/api/chat/u-2", bearer, R"({"content":"oi\n"})"},
        {"chat unread", routes::chat_unread(b, t), "GET", "/api/chat/unread", bearer, std::nullopt},
        {"notifications", routes::notifications(b, t), "GET", "/api/notifications", bearer, std::nullopt},
        {"notifications read", routes::notifications_read(b, t), "POST", "/api/notifications/read", bearer, "{}"},
        {"notifications clear", routes::notifications_clear(b, t), "DELETE", "/api/notifications", bearer,
         std::nullopt},
        {"announcements", routes::announcements(b, t), "GET", "/api/announcements", bearer, std::nullopt},
        {"announcements read", routes::announcements_read(b, t), "POST", "/api/announcements/read", bearer,
         std::nullopt},
        {"achievements", routes::achievements(b, t, "1002"), "GET", "/api/apps/1002/achievements", bearer,
         std::nullopt},
        {"stats", routes::stats(b, t, "1002"), "GET", "/api/stats/1002", bearer, std::nullopt},
        {"store stats",
         routes::store_stats(
             b, t, "1002", {"FIRST_WIN", "ção"},
             {{"time", 1.5}, {"kills", 3.0}, {"bad", std::numeric_limits<double>::infinity()}, {"nan", std::nan("")}}),
         "POST", "/api/stats/1002", bearer,
         R"({"achievements":["FIRST_WIN","ção"],"stats":{"bad":null,"kills":3.0,"nan":null,"time":1.5}})"},
        {"ice servers", routes::ice_servers(b, t), "POST", "/api/net/ice-servers", bearer, std::nullopt},
    };
    for (const auto& route : cases) check(route);
}

TEST_F(RouteTable, ContentAndCloudRoutes) {
    const std::string b = base();
    const SessionToken t("tok-3");
    const std::string bearer = "Bearer tok-3";
    const nlohmann::json files = nlohmann::json::array({{{"size", 3}, {"path", "save/1.dat"}, {"sha256", "ab"}}});
    const std::vector<RouteCase> cases = {
        {"branches", routes::content_branches(b, t, "1002"), "GET", "/api/content/1002/branches", bearer, std::nullopt},
        {"branch check", routes::content_branch_check(b, t, "1002", "c0de"), "POST", "/api/content/1002/branches/check",
         bearer, R"({"password":"c0de"})"},
        {"manifest", routes::content_manifest(b, t, "1002", std::nullopt, std::nullopt), "GET",
         "/api/content/1002/linux/manifest", bearer, std::nullopt},
        {"beta manifest", routes::content_manifest(b, t, "1002", "beta 2", "c&d"), "GET",
         "/api/content/1002/linux/manifest?branch=beta+2&password=c%26d", bearer, std::nullopt},
        {"sign urls", routes::content_sign_urls(b, t, "1002", "linux", {"a/b.pak", "c.pak"}), "POST",
         "/api/content/1002/linux/urls", bearer, R"({"paths":["a/b.pak","c.pak"]})"},
        {"cloud status", routes::cloud_status(b, t, "1002"), "GET", "/api/cloud/1002", bearer, std::nullopt},
        {"cloud upload", routes::cloud_upload(b, t, "1002", files, {"old.dat"}), "POST", "/api/cloud/1002/upload",
         bearer, R"({"deleted":["old.dat"],"files":[{"path":"save/1.dat","sha256":"ab","size":3}]})"},
        {"cloud commit", routes::cloud_commit(b, t, "1002", files, {}), "POST", "/api/cloud/1002/commit", bearer,
         R"({"deleted":[],"files":[{"path":"save/1.dat","sha256":"ab","size":3}]})"},
        {"cloud download", routes::cloud_download(b, t, "1002", {"save/1.dat"}), "POST", "/api/cloud/1002/download",
         bearer, R"({"paths":["save/1.dat"]})"},
    };
    for (const auto& route : cases) check(route);
}

TEST(RouteManifestPath, CarriesABranchQueryOnlyForANamedBranch) {
    using routes::content_manifest_path;
    EXPECT_EQ(content_manifest_path("1002", std::nullopt, std::nullopt), "/api/content/1002/linux/manifest");
    EXPECT_EQ(content_manifest_path("1002", "", "x"), "/api/content/1002/linux/manifest");
    EXPECT_EQ(content_manifest_path("1002", "default", "x"), "/api/content/1002/linux/manifest");
    EXPECT_EQ(content_manifest_path("1002", "beta 2", std::nullopt), "/api/content/1002/linux/manifest?branch=beta+2");
    EXPECT_EQ(content_manifest_path("1002", "beta", "c&d=e"),
              "/api/content/1002/linux/manifest?branch=beta&password=c%26d%3De");
    EXPECT_EQ(content_manifest_path("..", "beta", std::nullopt), std::unexpected(BuildFailure::invalid_path_segment));
}

TEST(RouteFailures, AreFoundBeforeAnythingIsSent) {
    const std::string b = "http://127.0.0.1:9";
    EXPECT_EQ(routes::store_game(b, "").error(), BuildFailure::invalid_path_segment);
    EXPECT_EQ(routes::content_manifest(b, SessionToken("t"), "..", std::nullopt, std::nullopt).error(),
              BuildFailure::invalid_path_segment);
    EXPECT_EQ(routes::friend_remove(b, SessionToken("t"), "..").error(), BuildFailure::invalid_path_segment);
    EXPECT_EQ(routes::wishlist_add(b, SessionToken("t"), ".").error(), BuildFailure::invalid_path_segment);
    EXPECT_EQ(routes::content_sign_urls(b, SessionToken("t"), "1002", "", {}).error(),
              BuildFailure::invalid_path_segment);
    for (const auto& built :
         {routes::chat_history(b, SessionToken("a\nb"), "u-2"), routes::chat_send(b, SessionToken("a\rb"), "u-2", "x"),
          routes::chat_unread(b, SessionToken("a\x7f")), routes::blocked_users(b, SessionToken("\n"))}) {
        EXPECT_EQ(built.error(), BuildFailure::invalid_token_header);
    }
    // Routes that format the header themselves leave the check to the send, which fails as a transport failure.
    EXPECT_TRUE(routes::users_me(b, SessionToken("a\nb")));

    const std::vector<std::string> names(501, "A");
    EXPECT_EQ(routes::store_stats(b, SessionToken("t"), "1", names, {}).error(), BuildFailure::stats_batch_too_large);
    std::map<std::string, double> many;
    for (int i = 0; i < 201; ++i) many["s" + std::to_string(i)] = i;
    EXPECT_EQ(routes::store_stats(b, SessionToken("t"), "1", {}, many).error(), BuildFailure::stats_batch_too_large);
    many.erase("s0");
    EXPECT_TRUE(routes::store_stats(b, SessionToken("t"), "1", std::vector<std::string>(500, "A"), many));
}

TEST(RouteRealtime, TurnsTheApiBaseIntoAWebSocketUrl) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://api.example", "wss://api.example/ws"},
        {"https://api.example//", "wss://api.example/ws"},
        {"http://127.0.0.1:5000", "ws://127.0.0.1:5000/ws"},
        {"ws://host/", "ws://host/ws"},
        {"wss://host/base", "wss://host/base/ws"},
        {"api.example", "ws://api.example/ws"},
        {"HTTPS://api.example", "ws://HTTPS://api.example/ws"},  // scheme prefixes are lower case only
        {"", "ws:///ws"},
        {"///", "ws:///ws"},
    };
    for (const auto& [base, url] : cases) EXPECT_EQ(routes::realtime_url(base), url) << base;
}

}  // namespace
}  // namespace halvenport::api
