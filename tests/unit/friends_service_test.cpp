// The friends routes' request functions: the reply rule of the mutating ones, the friend list's
// failures, the lists that never fail, and ids that stay one path segment.
#include "core/realtime/friends.hpp"

#include "api/client_factory.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace halvenport::core::realtime::friends {
namespace {

using testing::FakeBackend;
using testing::json_reply;
using testing::run_task;
using testing::ScriptedReply;

using Call = std::function<boost::asio::awaitable<api::RequestResult<std::string>>(api::ApiClient)>;

struct Operation {
    std::string name;
    std::string method;
    std::string path;
    Call call;
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"request", "POST", "/api/friends/request",
         [](api::ApiClient a) {
             return post_friend_request({std::move(a), api::SessionToken("t")}, "#10002");
         }},
        {"respond", "POST", "/api/friends/respond",
         [](api::ApiClient a) {
             return respond_friend_request({std::move(a), api::SessionToken("t")}, "f-9", "accept");
         }},
        {"remove", "DELETE", "/api/friends/u-2",
         [](api::ApiClient a) {
             return delete_friendship({std::move(a), api::SessionToken("t")}, "u-2");
         }},
        {"block", "POST", "/api/friends/block",
         [](api::ApiClient a) {
             return set_user_blocked({std::move(a), api::SessionToken("t")}, "u-3", false);
         }},
        {"unblock", "DELETE", "/api/friends/block/u-3",
         [](api::ApiClient a) {
             return set_user_blocked({std::move(a), api::SessionToken("t")}, "u-3", true);
         }},
    };
    return all;
}

const Operation& operation(std::string_view name) {
    for (const auto& op : operations())
        if (op.name == name) return op;
    throw std::logic_error("no such operation");
}

class FriendsService : public ::testing::Test {
protected:
    std::string outcome(std::string_view name, ScriptedReply reply) {
        const Operation& op = operation(name);
        backend.route(op.method, op.path, std::move(reply));
        const auto result = run_task(runtime, op.call(api::new_api_client(backend.base_url())));
        return result ? "ok: " + *result : "error: " + result.error().message();
    }

    FakeBackend backend;
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
};

TEST_F(FriendsService, MutationsWordEveryReplyByTheirOwnSentences) {
    struct Case {
        std::string operation;
        int status;
        std::string body;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"request", 200, "", "ok: Pedido de amizade enviado com sucesso!"},
        {"request", 201, R"({"message":"Pedido enviado para Bia"})", "ok: Pedido enviado para Bia"},
        {"request", 200, "not json", "ok: Pedido de amizade enviado com sucesso!"},
        {"request", 409, R"({"error":"Vocês já são amigos"})", "error: Vocês já são amigos"},
        {"request", 409, "{garbage", "error: Erro ao enviar pedido de amizade (HTTP 409 Conflict)"},
        {"request", 404, R"({"message":"só mensagem"})",
         "error: Erro ao enviar pedido de amizade (HTTP 404 Not Found)"},
        {"respond", 200, "{}  \n", "ok: Resposta enviada com sucesso!"},
        {"respond", 400, R"({"error":"Pedido expirado"})", "error: Pedido expirado"},
        {"respond", 500, "", "error: Erro ao responder pedido de amizade (HTTP 500 Internal Server Error)"},
        {"remove", 204, "", "ok: Amizade desfeita com sucesso."},
        {"remove", 409, "", "error: Erro ao remover amizade (HTTP 409 Conflict)"},
        {"block", 200, R"({"message":"Bloqueado"})", "ok: Bloqueado"},
        {"block", 200, "[]", "ok: Usuário bloqueado."},
        {"block", 403, "<html>", "error: Erro ao bloquear usuário (HTTP 403 Forbidden)"},
        {"unblock", 200, "", "ok: Usuário desbloqueado."},
        {"unblock", 500, "", "error: Erro ao desbloquear usuário (HTTP 500 Internal Server Error)"},
        {"unblock", 599, "", "error: Erro ao desbloquear usuário (HTTP 599 <unknown status code>)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.operation, json_reply(c.status, c.body)), c.expected)
            << c.operation << " " << c.status << " " << c.body;
    }
}

TEST_F(FriendsService, NoReplyGivesTheConnectionSentence) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"request", "Não foi possível enviar pedido de amizade"},
        {"respond", "Não foi possível responder ao pedido de amizade"},
        {"remove", "Não foi possível remover amizade"},
        {"block", "Não foi possível bloquear o usuário"},
        {"unblock", "Não foi possível desbloquear o usuário"},
    };
    // A port nothing listens on.
    const std::string dead = [] {
        FakeBackend gone;
        return gone.base_url();
    }();
    for (const auto& [name, sentence] : cases) {
        const auto result = run_task(runtime, operation(name).call(api::new_api_client(dead)));
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().message(), sentence);
    }
}

TEST_F(FriendsService, SendsTargetsAndIdsAsGivenWithIdsAsOneSegment) {
    backend.fallback([](const testing::RecordedRequest&) { return json_reply(200, "{}"); });
    const auto api = api::new_api_client(backend.base_url());
    ASSERT_TRUE(run_task(runtime, post_friend_request({api, api::SessionToken("tok")}, "@bia")));
    ASSERT_TRUE(run_task(runtime, respond_friend_request({api, api::SessionToken("tok")}, "f/1", "decline")));
    ASSERT_TRUE(run_task(runtime, delete_friendship({api, api::SessionToken("tok")}, "a/b")));
    ASSERT_TRUE(run_task(runtime, set_user_blocked({api, api::SessionToken("tok")}, "x/y", true)));
    const auto sent = backend.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].body, R"({"target":"@bia"})");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok");
    EXPECT_EQ(sent[1].body, R"({"action":"decline","friendship_id":"f/1"})");
    EXPECT_EQ(sent[2].method, "DELETE");
    EXPECT_EQ(sent[2].path, "/api/friends/a%2Fb");
    EXPECT_EQ(sent[3].path, "/api/friends/block/x%2Fy");
    // An id that cannot be a segment is not sent at all.
    const auto refused = run_task(runtime, delete_friendship({api, api::SessionToken("tok")}, ".."));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Não foi possível remover amizade");
    EXPECT_EQ(backend.requests().size(), 4u);
}

TEST_F(FriendsService, TheFriendListFailsWithItsOwnSentences) {
    const auto api = api::new_api_client(backend.base_url());
    const std::vector<std::pair<ScriptedReply, std::string>> cases = {
        {json_reply(200, "[] \n"), "ok 0"},
        {json_reply(200, "[] x"), "Resposta inválida da lista de amigos"},
        {json_reply(401, R"({"error":"Sessão expirada"})"), "Sessão expirada"},
        {json_reply(502, "bad gateway"), "Erro ao obter lista de amigos (HTTP 502 Bad Gateway)"},
    };
    for (const auto& [reply, expected] : cases) {
        backend.route("GET", "/api/friends", reply);
        const auto result = run_task(runtime, fetch_friends({api, api::SessionToken("t")}));
        EXPECT_EQ(result ? "ok " + std::to_string(result->size()) : result.error().message(), expected);
    }
}

TEST_F(FriendsService, BlockedAndUnreadListsAreEmptyOnAnyFailure) {
    const auto api = api::new_api_client(backend.base_url());
    backend.route("GET", "/api/friends/blocked", json_reply(200, R"([{"user_id":"u-5","username":"troll"}])"));
    backend.route("GET", "/api/chat/unread", json_reply(200, R"([{"sender_id":"u-6","unread_count":2}])"));
    EXPECT_EQ(run_task(runtime, fetch_blocked_users({api, api::SessionToken("t")})).size(), 1u);
    EXPECT_EQ(run_task(runtime, fetch_unread_chat_counts({api, api::SessionToken("t")})).size(), 1u);
    // A token that cannot be a header sends nothing and gives the empty list.
    backend.clear_requests();
    EXPECT_TRUE(run_task(runtime, fetch_unread_chat_counts({api, api::SessionToken("a\nb")})).empty());
    EXPECT_TRUE(backend.requests().empty());
    for (const auto& reply : {json_reply(500, ""), json_reply(200, "{}"), json_reply(200, "[{]")}) {
        backend.route("GET", "/api/friends/blocked", reply);
        backend.route("GET", "/api/chat/unread", reply);
        EXPECT_TRUE(run_task(runtime, fetch_blocked_users({api, api::SessionToken("t")})).empty());
        EXPECT_TRUE(run_task(runtime, fetch_unread_chat_counts({api, api::SessionToken("t")})).empty());
    }
}

}  // namespace
}  // namespace halvenport::core::realtime::friends
