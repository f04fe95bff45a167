/*
 * Runs the request functions against a scripted HTTP server and compares what a caller would get:
 * a decoded value, or the exact sentence shown to the user. Named wrappers reduce results of
 * different types to one string, so a single table can cover many functions. The fixture holds one
 * reply under a mutex; a test sets it, runs a call to its end, and may then look at the requests
 * the server recorded. The last tests start the standalone backend as a child process, wait for
 * its port file and call it with the data of its demo world.
 */
#include "api/requests.hpp"
#include "api/api_error.hpp"
#include "api/client_factory.hpp"
#include "api/game_catalog.hpp"
#include "api/routes.hpp"
#include "build_paths.hpp"
#include "core/content/content_api.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace halvenport::api {
namespace {

using testing::FakeBackend;
using testing::json_reply;
using testing::RecordedRequest;
using testing::run_task;
using testing::ScriptedReply;

// These three members are enough for the session check to accept the user, either bare or wrapped
// in a "user" member.
constexpr std::string_view kUser = R"({"id":"u-1","username":"demo","email":"demo@example.com"})";

// What a call ended with: "ok", "no object", or the message the user would see.
using Outcome = boost::asio::awaitable<std::string>;

// Drops the value on success and keeps message() on failure, so the tables compare the user's
// sentence and not the cause that detailed() adds.
template <class T>
std::string outcome_of(const RequestResult<T>& result) {
    return result ? "ok" : result.error().message();
}

// The client is taken by value, so the coroutine keeps its own copy in its frame while it is
// suspended. The name is the key by which the test tables pick an entry.
struct Function {
    std::string name;
    std::function<Outcome(ApiClient)> call;
};

const std::vector<Function>& functions() {
    // Built once on first use and kept until the process ends, so the references that function()
    // returns stay valid, and so do the lambdas whose coroutines are running.
    static const std::vector<Function> all = {
        {"login_request",
         [](ApiClient api) -> Outcome { co_return outcome_of(co_await login_request(api, "demo", "pw")); }},
        {"register_request",
         [](ApiClient api) -> Outcome {
             co_return outcome_of(co_await register_request(api, "demo", "d@x", "pw", std::nullopt));
         }},
        {"validate_session",
         [](ApiClient api) -> Outcome {
             SessionApiClient session{std::move(api), SessionToken("tok")};
             co_return outcome_of(co_await validate_session(std::move(session)));
         }},
        {"refresh_owned_games",
         [](ApiClient api) -> Outcome {
             SessionApiClient session{std::move(api), SessionToken("tok")};
             co_return outcome_of(co_await refresh_owned_games(std::move(session)));
         }},
        {"fetch_profile",
         [](ApiClient api) -> Outcome {
             SessionApiClient session{std::move(api), SessionToken("tok")};
             co_return outcome_of(co_await fetch_profile(std::move(session), "u-2"));
         }},
        {"post_profile_comment",
         [](ApiClient api) -> Outcome {
             SessionApiClient session{std::move(api), SessionToken("tok")};
             co_return outcome_of(co_await post_profile_comment(std::move(session), "u-2", "oi"));
         }},
        {"fetch_store_catalog",
         [](ApiClient api) -> Outcome { co_return outcome_of(co_await fetch_store_catalog(api)); }},
        {"fetch_store_game",
         [](ApiClient api) -> Outcome { co_return outcome_of(co_await fetch_store_game(api, "emberfold")); }},
        {"fetch_inventory",
         [](ApiClient api) -> Outcome {
             SessionApiClient session{std::move(api), SessionToken("tok")};
             co_return outcome_of(co_await fetch_inventory(std::move(session)));
         }},
        {"sign_download_urls",
         [](ApiClient api) -> Outcome {
             // The signer is made for the one file that is then asked for. The table depends on
             // this: a reply that lists just b.pak must end in the sentence saying that a.pak was
             // not authorised.
             core::content::DownloadSource source{
                 .signer = core::content::new_download_url_signer(
                     core::content::new_content_api_client(SessionApiClient{api, SessionToken("tok")}), "1002", "linux",
                     {"a.pak"})};
             co_return outcome_of(co_await core::content::sign_download_urls(source, "a.pak"));
         }},
        {"get_signed_object",
         [](ApiClient api) -> Outcome {
             const SessionApiClient session{api, SessionToken("tok")};
             auto result = co_await core::content::get_signed_object(core::content::new_content_api_client(session),
                                                                     api.base_url + "/objects/a.pak?sig=1", 1u << 20);
             // The result has two layers. An error becomes its message, while a success can still
             // hold an empty optional, which stands for an object that is not there; the table
             // expects that for 403 and 404.
             if (!result) co_return result.error().message();
             co_return result->has_value() ? "bytes: " + **result : std::string("no object");
         }},
        {"read_api_error",
         [](ApiClient api) -> Outcome {
             // The request is sent by hand, because read_api_error is given a finished reply
             // rather than sending one. The status is not checked first, so a case has to script a
             // failure for the text to make sense.
             HttpRequest request;
             request.url = api.base_url + "/api/stats/1002";
             auto response = co_await api.client.send(request);
             if (!response) co_return response.error().message;
             co_return read_api_error(*response).message();
         }},
    };
    return all;
}

const Function& function(std::string_view name) {
    for (const auto& f : functions()) {
        if (f.name == name) return f;
    }
    // A mistyped name in a table ends in an exception, so the case fails instead of passing
    // without a call.
    throw std::invalid_argument(std::string(name));
}

// Serves one scripted reply to requests on whatever path, so a case is just a function name and a
// reply. The reply is written by the test thread and read where the server handles requests, hence
// the mutex.
class RequestFailureTexts : public ::testing::Test {
protected:
    RequestFailureTexts() {
        server.fallback([this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            // Returns a copy that is made while the lock is still held, so a later case cannot
            // change a reply that is being sent.
            return reply;
        });
    }

    // Sets the reply, then runs the named function to its end. The inner block releases the lock
    // before the call: the server's handler needs the same mutex, and holding it here would keep
    // the reply back until the client gave up. The client is a parameter so that a test can use
    // another address or a shorter time limit.
    std::string run(std::string_view name, ScriptedReply scripted, const ApiClient& api) {
        {
            std::lock_guard lock(mutex);
            reply = std::move(scripted);
        }
        return run_task(runtime, function(name).call(api));
    }
    // The usual case: a client with default settings, aimed at the fixture's own server.
    std::string run(std::string_view name, ScriptedReply scripted) {
        return run(name, std::move(scripted), new_api_client(server.base_url()));
    }

    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    FakeBackend server;
    std::mutex mutex;
    ScriptedReply reply;
};

// An error page such as a proxy sends, with a body that is not JSON. Its heading is the same for
// whatever status is passed, so a text that quoted the page instead of the status would show up at
// once.
ScriptedReply html(int status) {
    ScriptedReply r = json_reply(status, "<html><body><h1>Bad gateway</h1></body></html>");
    r.content_type = "text/html";
    return r;
}

// Pins the wording as well as the choice between the server's text and the function's own. The
// session check takes the user bare or inside a "user" member, but refuses a reply that has that
// member twice. For content, a 403 means a game not owned when URLs are signed, but a missing
// object when a signed URL is read.
TEST_F(RequestFailureTexts, EachFunctionWordsEachReplyExactly) {
    const std::string user(kUser);
    // Builds {"token":"t","user":{...}}, the smallest sign-in reply used here that is accepted.
    const std::string auth = R"({"token":"t","user":)" + user + "}";
    struct Case {
        // Must be one of the names in functions(), or the lookup throws.
        std::string function;
        ScriptedReply reply;
        std::string text;
    };
    // A body must be one whole JSON value to be believed. The 429 row has two "error" members and
    // the 403 row has an x after the object, so both fall back to the template although a text
    // could be found in them. Blanks around the value do no harm, as the padded sign-in reply
    // shows. A status without a registered phrase, such as 599, is worded with "<unknown status
    // code>".
    const std::vector<Case> cases = {
        // The error member, whatever the status; else the template with the registered phrase.
        {"login_request", json_reply(401, R"({"error":"Usuário ou senha incorretos"})"), "Usuário ou senha incorretos"},
        {"login_request", json_reply(500, R"({"error":"Manutenção"})"), "Manutenção"},
        {"login_request", html(503), "Erro HTTP 503 Service Unavailable"},
        {"login_request", json_reply(401, ""), "Erro HTTP 401 Unauthorized"},
        {"login_request", json_reply(400, R"({"error":null})"), "Erro HTTP 400 Bad Request"},
        {"login_request", json_reply(400, R"({"message":"campo ausente"})"), "Erro HTTP 400 Bad Request"},
        {"login_request", json_reply(418, R"({"error":5})"), "Erro HTTP 418 I'm a teapot"},
        {"login_request", json_reply(599, ""), "Erro HTTP 599 <unknown status code>"},
        {"login_request", json_reply(429, R"({"error":"a","error":"b"})"), "Erro HTTP 429 Too Many Requests"},
        {"login_request", json_reply(403, R"({"error":"Conta banida"} x)"), "Erro HTTP 403 Forbidden"},
        {"login_request", json_reply(200, auth), "ok"},
        {"login_request", json_reply(200, "\n " + auth + " \r\n"), "ok"},
        {"login_request", json_reply(200, R"({"user":)" + user + "}"), "Resposta inválida do servidor"},
        {"login_request", json_reply(200, ""), "Resposta inválida do servidor"},
        {"login_request", json_reply(200, auth + "x"), "Resposta inválida do servidor"},
        {"login_request", json_reply(200, R"("token")"), "Resposta inválida do servidor"},
        {"register_request", json_reply(409, R"({"error":"Nome de usuário já existe"})"), "Nome de usuário já existe"},
        {"register_request", html(500), "Erro HTTP 500 Internal Server Error"},
        {"register_request", json_reply(200, "{}"), "Resposta inválida do servidor"},
        {"validate_session", html(500), "Sessão expirada (500 Internal Server Error)"},
        {"validate_session", json_reply(401, R"({"error":"Token revogado"})"), "Token revogado"},
        {"validate_session", json_reply(404, ""), "Sessão expirada (404 Not Found)"},
        {"validate_session", json_reply(200, "[]"), "Perfil retornado em formato inválido ou corrompido"},
        {"validate_session", json_reply(200, R"({"user":)" + user + "}"), "ok"},
        {"validate_session", json_reply(200, user), "ok"},
        {"validate_session", json_reply(200, R"({"user":)" + user + R"(,"user":)" + user + "}"),
         "Perfil retornado em formato inválido ou corrompido"},
        {"refresh_owned_games", json_reply(403, ""), "Sessão expirada (403 Forbidden)"},
        {"refresh_owned_games", json_reply(200, "{}"), "Perfil retornado em formato inválido ou corrompido"},
        {"fetch_profile", json_reply(404, ""), "Usuário não encontrado (404 Not Found)"},
        {"fetch_profile", json_reply(500, html(500).body), "Usuário não encontrado (500 Internal Server Error)"},
        {"fetch_profile", json_reply(403, R"({"error":"Perfil privado"})"), "Perfil privado"},
        {"fetch_profile", json_reply(200, "{}"), "Resposta de perfil inválida"},
        {"post_profile_comment", json_reply(500, ""), "Erro ao postar comentário (500 Internal Server Error)"},
        {"post_profile_comment", json_reply(429, R"({"error":"Devagar"})"), "Devagar"},
        {"post_profile_comment", json_reply(200, "x"), "Resposta de comentário inválida"},
        // The store routes never read a failure body.
        {"fetch_store_catalog", json_reply(404, R"({"error":"não mostrar"})"),
         "Erro ao carregar catálogo da loja: HTTP 404 Not Found"},
        {"fetch_store_catalog", json_reply(502, ""), "Erro ao carregar catálogo da loja: HTTP 502 Bad Gateway"},
        {"fetch_store_catalog", json_reply(200, "{}"), "Resposta inválida da loja"},
        {"fetch_store_catalog", json_reply(200, R"([{"id":"a","title":"A"},{"id":"b"}])"), "Resposta inválida da loja"},
        {"fetch_store_catalog", json_reply(200, "[]"), "ok"},
        {"fetch_store_game", json_reply(404, R"({"error":"não mostrar"})"),
         "Erro ao obter detalhes do jogo: HTTP 404 Not Found"},
        {"fetch_store_game", json_reply(200, R"("emberfold")"), "Resposta inválida do jogo"},
        {"fetch_store_game", json_reply(200, R"({"id":"emberfold","title":"Emberfold"})"), "ok"},
        {"fetch_inventory", json_reply(401, R"({"error":"Faça login"})"), "Faça login"},
        {"fetch_inventory", json_reply(401, ""), "Erro ao obter inventário (HTTP 401 Unauthorized)"},
        {"fetch_inventory", json_reply(200, "{}"), "Resposta inválida do inventário"},
        {"fetch_inventory", json_reply(200, "[]"), "ok"},
        // Fixed sentences for some codes; the body is never read.
        {"sign_download_urls", json_reply(401, R"({"error":"x"})"), "Sessão expirada. Faça login novamente."},
        {"sign_download_urls", json_reply(403, ""), "Você não possui este jogo"},
        {"sign_download_urls", json_reply(429, ""), "Limite de downloads atingido. Tente novamente mais tarde."},
        {"sign_download_urls", json_reply(500, R"({"error":"x"})"),
         "Falha ao autorizar download (HTTP 500 Internal Server Error)"},
        {"sign_download_urls", json_reply(200, "{}"), "Resposta inválida ao assinar URLs"},
        {"sign_download_urls", json_reply(200, R"({"urls":{"b.pak":"u"},"expires_in":3600})"),
         "A API não autorizou o download de a.pak"},
        {"sign_download_urls", json_reply(200, R"({"urls":{"a.pak":"u"},"expires_in":3600})"), "ok"},
        {"get_signed_object", json_reply(404, "<Error/>"), "no object"},
        {"get_signed_object", json_reply(403, "<Error/>"), "no object"},
        {"get_signed_object", json_reply(500, ""), "Servidor de conteúdo retornou HTTP 500 Internal Server Error"},
        {"get_signed_object", json_reply(200, "raw"), "bytes: raw"},
        {"read_api_error", json_reply(500, R"({"error":"Conquista desconhecida"})"), "Conquista desconhecida"},
        {"read_api_error", json_reply(400, R"({"error":5})"), "Erro HTTP 400 Bad Request"},
        {"read_api_error", html(404), "Erro HTTP 404 Not Found"},
        {"read_api_error", json_reply(500, "[]"), "Erro HTTP 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        // The cases share this one expectation, so the failure text has to name the function, the
        // status and the body to show which row broke.
        EXPECT_EQ(run(c.function, c.reply), c.text) << c.function << " with " << c.reply.status << " " << c.reply.body;
    }
}

TEST_F(RequestFailureTexts, TransportFailuresUseEachFunctionsSentence) {
    std::string dead_base;
    {
        // This server lives only until the block ends. Its address was real a moment ago and
        // nobody answers there now, so connecting fails without depending on a fixed port. The
        // address is copied out while the server still exists.
        FakeBackend gone;
        dead_base = gone.base_url();
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"login_request", "Não foi possível conectar ao servidor de autenticação"},
        {"register_request", "Não foi possível conectar ao servidor de cadastro"},
        {"validate_session", "Não foi possível validar sessão"},
        {"refresh_owned_games", "Não foi possível validar sessão"},
        {"fetch_profile", "Não foi possível consultar perfil"},
        {"post_profile_comment", "Não foi possível postar comentário"},
        {"fetch_store_catalog", "Não foi possível conectar à loja Orvek Studios"},
        {"fetch_store_game", "Não foi possível carregar detalhes do jogo"},
        {"fetch_inventory", "Não foi possível conectar ao inventário Orvek Studios"},
        // These two have no sentence of their own: the transport's, in the user's words.
        {"sign_download_urls", "Não foi possível conectar ao servidor"},
        {"get_signed_object", "Não foi possível conectar ao servidor"},
    };
    for (const auto& [name, text] : cases) {
        // The reply passed here is not served, since the client talks to the dead address; run()
        // just needs one.
        EXPECT_EQ(run(name, json_reply(200, "{}"), new_api_client(dead_base)), text) << name;
    }
}

// Only the server's refusal of the token ends a stored session; every other failure keeps its sentence and
// says nothing about the token.
TEST_F(RequestFailureTexts, TheStoredSessionCheckTellsARefusalFromEveryOtherFailure) {
    struct Case {
        ScriptedReply reply;
        bool refused;
        std::string text;
    };
    // The flag and the sentence are independent. A 404 and a 403 both read "Sessão expirada", yet
    // only the 403 is a refusal, so a caller has to go by `refused` and not by the text. The 401
    // and 403 rows are the refusals; a 200 whose body has the wrong shape is a failure but not a
    // refusal.
    const std::vector<Case> cases = {
        {json_reply(401, R"({"error":"Token revogado"})"), true, "Token revogado"},
        {json_reply(403, ""), true, "Sessão expirada (403 Forbidden)"},
        {html(500), false, "Sessão expirada (500 Internal Server Error)"},
        {json_reply(503, R"({"error":"Em manutenção"})"), false, "Em manutenção"},
        {json_reply(404, ""), false, "Sessão expirada (404 Not Found)"},
        {json_reply(429, ""), false, "Sessão expirada (429 Too Many Requests)"},
        {json_reply(200, "[]"), false, "Perfil retornado em formato inválido ou corrompido"},
    };
    const SessionApiClient session{new_api_client(server.base_url()), SessionToken("t")};
    for (const Case& c : cases) {
        {
            std::lock_guard lock(mutex);
            // Set directly rather than through run(), because the test needs the refusal flag,
            // which the string outcomes do not carry.
            reply = c.reply;
        }
        const auto checked = run_task(runtime, check_stored_session(session));
        ASSERT_FALSE(checked.has_value()) << c.reply.status;
        EXPECT_EQ(checked.error().refused, c.refused) << c.reply.status;
        EXPECT_EQ(checked.error().error.message(), c.text) << c.reply.status;
    }
    {
        std::lock_guard lock(mutex);
        // After the failures, the same session object is accepted as soon as the server answers
        // with a user.
        reply = json_reply(200, std::string(kUser));
    }
    const auto accepted = run_task(runtime, check_stored_session(session));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->id, "u-1");

    std::string dead_base;
    {
        FakeBackend gone;
        dead_base = gone.base_url();
    }
    const auto unreachable = run_task(runtime, check_stored_session({new_api_client(dead_base), SessionToken("t")}));
    ASSERT_FALSE(unreachable.has_value());
    // With no server there is no verdict on the token, so being offline must not count as a
    // refusal.
    EXPECT_FALSE(unreachable.error().refused);
    EXPECT_EQ(unreachable.error().error.message(), "Não foi possível validar sessão");
}

TEST_F(RequestFailureTexts, ABodyCutShortByTheTimeLimitIsAnInvalidReply) {
    ScriptedReply slow = json_reply(200, R"({"token":"t","user":{"id":"u","username":"u","email":"e"}})");
    // The head goes out at once; the body would take seven seconds.
    slow.trickle = std::chrono::milliseconds(100);
    // The two seconds cover the body as well as the head, so the client stops in the middle of the
    // body even though bytes keep arriving.
    const ApiClient impatient{server.base_url(),
                              make_http_client(HttpClientOptions{.timeout = std::chrono::seconds(2)})};
    // The status 200 had already come in, so the server was reached: the half body is reported as
    // an invalid reply and not as a failed connection.
    EXPECT_EQ(run("login_request", slow, impatient), "Resposta inválida do servidor");
    slow.status = 500;
    // With a failure status the cut body yields no error member, and the text is built from the
    // status alone.
    EXPECT_EQ(run("login_request", slow, impatient), "Erro HTTP 500 Internal Server Error");
    ScriptedReply late = json_reply(200, "{}");
    // Here nothing arrives within the two seconds, not even a status, so the function's connection
    // sentence is used.
    late.delay = std::chrono::seconds(6);
    EXPECT_EQ(run("login_request", late, impatient), "Não foi possível conectar ao servidor de autenticação");
}

TEST_F(RequestFailureTexts, TokensThatCannotBeHeadersFailBeforeSending) {
    const ApiClient api = new_api_client(server.base_url());
    // The line break would end the Authorization header and start a second one that the token's
    // text chose. The call has to fail with the usual sentence for a request that did not get
    // through.
    const auto validated = run_task(runtime, validate_session({api, SessionToken("tok\r\nX-Evil: 1")}));
    ASSERT_FALSE(validated);
    EXPECT_EQ(validated.error().message(), "Não foi possível validar sessão");
    // The token is a secret, so the detailed text, which may end up in a log, must not repeat it.
    EXPECT_EQ(validated.error().detailed().find("X-Evil"), std::string::npos);
    const auto profile = run_task(runtime, fetch_profile({api, SessionToken("a\nb")}, "u-2"));
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().message(), "Não foi possível consultar perfil");
    // A game id of ".." would name the parent in the path and reach a different route. It is
    // refused while the URL is built, and detailed() carries the reason that the user's sentence
    // leaves out.
    const auto game = run_task(runtime, fetch_store_game(api, ".."));
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error().message(), "Não foi possível carregar detalhes do jogo");
    EXPECT_EQ(game.error().detailed(), "Não foi possível carregar detalhes do jogo: invalid path segment");
    // The sentences above are the same as for a failed connection, so the empty request list is
    // what proves that the three calls stopped before sending.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestFailureTexts, AnUnreadableReplyKeepsTheDecodingErrorAsItsCause) {
    {
        std::lock_guard lock(mutex);
        reply = json_reply(200, "{}");
    }
    const auto result = run_task(runtime, login_request(new_api_client(server.base_url()), "a", "b"));
    ASSERT_FALSE(result);
    // message() is the part before the first colon, and detailed() adds the cause. The position
    // can be followed by hand: the body is "{}", and the missing token is noticed at the closing
    // brace, which is column 2.
    EXPECT_EQ(result.error().detailed(),
              "Resposta inválida do servidor: error decoding response body: missing field `token` at line 1 column 2");
}

TEST_F(RequestFailureTexts, SessionRequestsSendWhatTheRoutesSay) {
    {
        std::lock_guard lock(mutex);
        reply = json_reply(200, R"({"user":)" + std::string(kUser) + "}");
    }
    // The base ends in two slashes on purpose. The server must still see /api/users/me, without a
    // doubled slash in front.
    const ApiClient api = new_api_client(server.base_url() + "//");
    const auto user = run_task(runtime, validate_session({api, SessionToken("tok-9")}));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->username, "demo");
    const auto seen = server.requests_to("/api/users/me");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("authorization"), "Bearer tok-9");

    // Starts the record afresh, so the count and the positions below belong to the next two calls.
    server.clear_requests();
    // The results are ignored, since the scripted reply fits neither call; what matters is the
    // request. An empty token must send no Authorization header at all rather than a bare
    // "Bearer", and the slash in the id is sent as %2F so that "a/b" stays one path segment.
    run_task(runtime, fetch_profile({api, SessionToken("")}, "a/b"));
    run_task(runtime, fetch_store_catalog(api));
    const auto requests = server.requests();
    // Each call runs to its end before the next one starts, so the order in the record is the
    // order of the calls.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/users/profile/a%2Fb");
    EXPECT_FALSE(requests[0].header("authorization"));
    EXPECT_EQ(requests[1].path, "/api/store/catalog");
    EXPECT_FALSE(requests[1].header("authorization"));
}

// The session routes whose callers judge the reply: each is sent with the session's bearer and handed
// back as it came; a token that cannot be a header fails before anything is sent.
TEST_F(RequestFailureTexts, SessionSendsReachTheirRouteOrNothing) {
    {
        std::lock_guard lock(mutex);
        // A status with no special meaning for these routes. Seeing 418 come back shows that the
        // senders hand over the reply without judging it or turning it into an error.
        reply = json_reply(418, "{}");
    }
    struct Send {
        std::string method;
        std::string path;
        std::function<SentRequest(SessionApiClient)> send;
    };
    // The flag of send_logout chooses between ending this session and ending every session, so it
    // gets a row for each value. The comment id "c~1" shows the escaping of path segments: the
    // tilde travels as %7E.
    const std::vector<Send> sends = {
        {"GET", "/api/users/me", [](SessionApiClient c) { return send_users_me(std::move(c)); }},
        {"POST", "/api/auth/logout", [](SessionApiClient c) { return send_logout(std::move(c), false); }},
        {"POST", "/api/auth/logout-all", [](SessionApiClient c) { return send_logout(std::move(c), true); }},
        {"DELETE", "/api/users/comments/c%7E1",
         [](SessionApiClient c) { return send_delete_comment(std::move(c), "c~1"); }},
        {"PUT", "/api/users/me/avatar", [](SessionApiClient c) { return send_upload_avatar(std::move(c), "png"); }},
        {"DELETE", "/api/users/me/avatar", [](SessionApiClient c) { return send_delete_avatar(std::move(c)); }},
        {"POST", "/api/inventory/claim-starter", [](SessionApiClient c) { return send_claim_starter(std::move(c)); }},
    };
    for (const Send& s : sends) {
        server.clear_requests();
        // Only the HTTP client is taken from the throwaway ApiClient; the address comes from the
        // first argument, again with a trailing slash that must not show in the path.
        const auto sent = run_task(
            runtime,
            s.send(new_session_api_client(server.base_url() + "/", new_api_client("").client, SessionToken("tok-7"))));
        ASSERT_TRUE(sent) << s.path;
        // There are two layers to open. The outer one is set in both halves of this loop, even for
        // the bad token, and the inner one holds either the response or the error.
        ASSERT_TRUE(*sent) << s.path;
        EXPECT_EQ((*sent)->status(), 418) << s.path;
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u) << s.path;
        EXPECT_EQ(seen[0].method, s.method);
        EXPECT_EQ(seen[0].path, s.path);
        EXPECT_EQ(seen[0].header("authorization"), "Bearer tok-7") << s.path;

        // Cleared again, so that the empty list at the end speaks for the refused send alone.
        server.clear_requests();
        const auto refused =
            run_task(runtime, s.send(new_session_api_client(server.base_url(), new_api_client("").client,
                                                            SessionToken("tok\r\nX-Evil: 1"))));
        ASSERT_TRUE(refused) << s.path;
        ASSERT_FALSE(*refused) << s.path;
        // No status means that the error arose before a reply existed, which tells it apart from a
        // server that answered with a failure.
        EXPECT_FALSE(refused->error().status) << s.path;
        EXPECT_TRUE(server.requests().empty()) << s.path;
    }
}

TEST_F(RequestFailureTexts, TheSessionReplyIsDecodedByItsCharset) {
    // The bytes E9 and E1 are é and á in ISO-8859-1. Neither is valid UTF-8 where it stands, so
    // the reply can be read correctly only if the charset of the content type is honoured.
    ScriptedReply latin1 =
        json_reply(200, "{\"user\":{\"id\":\"u-1\",\"username\":\"Jos\xE9\",\"email\":\"j@x\",\"bio\":\"ol\xE1\"}}");
    latin1.content_type = "application/json; charset=ISO-8859-1";
    {
        std::lock_guard lock(mutex);
        reply = latin1;
    }
    const ApiClient api = new_api_client(server.base_url());
    auto user = run_task(runtime, validate_session({api, SessionToken("t")}));
    ASSERT_TRUE(user) << user.error().detailed();
    // The expected text is UTF-8, so the single byte E9 must have become the two bytes C3 A9.
    EXPECT_EQ(user->username, "José");
    EXPECT_EQ(user->bio, "olá");

    // Without a charset the bytes are UTF-8, and a byte that is not becomes U+FFFD instead of failing.
    latin1.content_type = "application/json";
    {
        std::lock_guard lock(mutex);
        reply = latin1;
    }
    user = run_task(runtime, validate_session({api, SessionToken("t")}));
    ASSERT_TRUE(user) << user.error().detailed();
    // EF BF BD is U+FFFD in UTF-8. The lone byte E9 is replaced and the quote after it is kept, so
    // the JSON still parses and the user can still sign in.
    EXPECT_EQ(user->username, "Jos\xEF\xBF\xBD");
}

TEST(ExtractApiError, TakesOnlyAStringErrorMemberOfAnObject) {
    const auto extract = [](std::string_view body) {
        const auto value = parse_json_value(body);
        // A body that is not JSON has no value to point at and is passed as a null pointer, which
        // has to read as "no error text" just like an object without the member.
        return extract_api_error(value ? &*value : nullptr);
    };
    EXPECT_EQ(extract(R"({"error":"x"})"), "x");
    EXPECT_EQ(extract(R"({"message":"x"})"), std::nullopt);
    EXPECT_EQ(extract(R"({"error":null})"), std::nullopt);
    EXPECT_EQ(extract(R"({"error":5})"), std::nullopt);
    EXPECT_EQ(extract(R"({"error":{"text":"x"}})"), std::nullopt);
    EXPECT_EQ(extract(R"(["error"])"), std::nullopt);
    EXPECT_EQ(extract("<html>"), std::nullopt);
    EXPECT_EQ(extract(""), std::nullopt);
    // A value built in memory is read in the same way as one parsed from a reply.
    const nlohmann::ordered_json ordered = {{"error", "y"}};
    EXPECT_EQ(extract_api_error(&ordered), "y");
    // The fixed sentence is the fallback; a text from the server goes through unchanged.
    EXPECT_EQ(wishlist_error_text(std::nullopt), "Falha na lista de desejos");
    EXPECT_EQ(wishlist_error_text("Jogo já está na lista"), "Jogo já está na lista");
}

// The catalogue is read without an ApiClient or a session. Its errors carry the bare cause, with
// no sentence of the launcher's own in front.
TEST(GameCatalogFetch, ReadsTheCatalogueAndReportsEveryFailure) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    FakeBackend server;
    server.put_object("/cdn/catalog.json", R"({"games":[{"id":"x","name":"X","description":"D",
        "platforms":{"linux":{"manifest":"x/manifest-linux.json"}}}]})");
    // The same game without its description, to show that one incomplete entry makes the whole
    // catalogue fail.
    server.put_object("/bad/catalog.json", R"({"games":[{"id":"x","name":"X"}]})");

    // The CDN address may be configured with or without its final slash, and both must lead to the
    // same URL.
    EXPECT_EQ(catalog_url(server.base_url() + "/cdn"), server.base_url() + "/cdn/catalog.json");
    EXPECT_EQ(catalog_url(server.base_url() + "/cdn/"), server.base_url() + "/cdn/catalog.json");

    const auto catalog =
        run_task(runtime, fetch_game_catalog(make_http_client(), catalog_url(server.base_url() + "/cdn/")));
    ASSERT_TRUE(catalog) << catalog.error().detailed();
    ASSERT_EQ(catalog->games.size(), 1u);
    EXPECT_EQ(catalog->games[0].platforms.at("linux").manifest, "x/manifest-linux.json");
    // Taking the first element is fine here, because the catalogue above could not have arrived
    // without a request to this path.
    EXPECT_FALSE(server.requests_to("/cdn/catalog.json")[0].header("authorization"));

    const auto bad = run_task(runtime, fetch_game_catalog(make_http_client(), catalog_url(server.base_url() + "/bad")));
    ASSERT_FALSE(bad);
    // The position is the brace that closes the game: {"games":[ takes 10 characters, {"id":"x",
    // another 10 and "name":"X" another 10, so the brace is column 31.
    EXPECT_EQ(bad.error().detailed(), "error decoding response body: missing field `description` at line 1 column 31");
    const auto missing =
        run_task(runtime, fetch_game_catalog(make_http_client(), catalog_url(server.base_url() + "/none")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "HTTP 404 Not Found");
}

}  // namespace
}  // namespace halvenport::api

// The standalone program, as `make run` starts it, serves a world the request functions can read.
namespace halvenport::api {
namespace {

// The program under test, stopped on every way out of the test: a child left running would keep the test
// runner's output pipe open, so a failed assertion would look like a hang.
struct SpawnedBackend {
    // Zero means that there is no child to stop. It is set by posix_spawn and goes back to zero
    // once the child has been reaped, either in running() or by a test that waits for the program
    // itself.
    pid_t pid = 0;
    // Holds the port file. Empty until the directory has been made, and then removed together with
    // the child.
    std::filesystem::path dir;

    ~SpawnedBackend() {
        // The check matters for more than tidiness: kill with a pid of 0 would signal the whole
        // process group, the test runner's own process included.
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so it does not stay behind as a zombie. SIGKILL cannot be
            // caught, so this wait is short.
            waitpid(pid, nullptr, 0);
        }
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor that may run while an assertion is ending the test.
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }

    // Reaps the program once it has ended, so the stop above never signals a reused id.
    bool running() {
        if (pid <= 0) return false;
        // With WNOHANG, waitpid answers 0 while the child still runs. Its pid means the child
        // ended and is now reaped, and -1 means there is no such child; both count as not running.
        if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
        pid = 0;
        return false;
    }
};

// Starts the program with `extra` after its port file; answers its base URL, or nothing when it wrote no port.
std::optional<std::string> start_backend(SpawnedBackend& backend, const std::vector<std::string>& extra) {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X letters in
    // place.
    char dir_template[] = "/tmp/hp-fake-backend-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return std::nullopt;
    // Stored right away, so the directory is removed by the destructor even if a later step
    // returns without a port.
    backend.dir = dir_template;
    const std::string port_file = (backend.dir / "port").string();

    std::vector<std::string> args = {test::build::fake_backend_exe, "--port-file", port_file};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must be complete before this loop and stay
    // unchanged until the program is started. The list has to end with a null pointer.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Reports failure through its return value. The child gets the test's own environment.
    if (posix_spawn(&backend.pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;

    // Ready once it wrote its port; a program that ended first will never be. The bound only turns a
    // real hang into a failure before the runner's own limit.
    std::string port;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (port.empty() && backend.running() && std::chrono::steady_clock::now() < give_up) {
        // The file is opened anew on each turn, and while it is missing the read leaves `port`
        // empty and the loop goes on.
        std::ifstream(port_file) >> port;
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The caller's SpawnedBackend still owns whatever was started and cleans it up, so nothing has
    // to be stopped here.
    if (port.empty()) return std::nullopt;
    return "http://127.0.0.1:" + port;
}

// Walks the path of a real user with the token the program itself hands out: sign in, check the
// session, read the store, one game and the inventory. It shows that the standalone program and
// the request functions agree on their formats.
TEST(StandaloneFakeBackend, ServesTheDemoWorldToTheRequestFunctions) {
    SpawnedBackend backend;
    const auto started = start_backend(backend, {});
    ASSERT_TRUE(started) << "the fake backend wrote no port";
    const std::string base = *started;

    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    const ApiClient api = new_api_client(base + "/");
    const auto session = run_task(runtime, login_request(api, "demo", "demo1234"));
    ASSERT_TRUE(session) << session.error().detailed();
    EXPECT_EQ(session->user.username, "demo");
    const auto me = run_task(runtime, validate_session({api, SessionToken(session->token)}));
    ASSERT_TRUE(me) << me.error().detailed();
    EXPECT_EQ(me->id, session->user.id);
    // Both sentences come from the error member of the program's replies; without it the functions
    // would fall back to their own wording with the status in it.
    EXPECT_EQ(run_task(runtime, login_request(api, "demo", "wrong")).error().message(), "Usuário ou senha incorretos");
    EXPECT_EQ(run_task(runtime, validate_session({api, SessionToken("forged")})).error().message(),
              "Sessão inválida ou expirada");

    const auto store = run_task(runtime, fetch_store_catalog(api));
    ASSERT_TRUE(store) << store.error().detailed();
    ASSERT_FALSE(store->empty());
    // The id is taken from the catalogue just read, so the test does not depend on which games the
    // demo world holds. The check for an empty store above protects the [0].
    const auto game = run_task(runtime, fetch_store_game(api, (*store)[0].id));
    ASSERT_TRUE(game) << game.error().detailed();
    EXPECT_EQ(game->title, (*store)[0].title);
    const auto inventory = run_task(runtime, fetch_inventory(SessionApiClient{api, SessionToken(session->token)}));
    ASSERT_TRUE(inventory) << inventory.error().detailed();
    EXPECT_FALSE(inventory->empty());

    // The catalogue names the games the store sells.
    const auto catalog = run_task(runtime, fetch_game_catalog(make_http_client(), catalog_url(base + "/cdn/")));
    ASSERT_TRUE(catalog) << catalog.error().detailed();
    // Goes one way only: a game in the catalogue must be sold in the store, while a store game
    // without a catalogue entry is accepted.
    for (const auto& entry : catalog->games) {
        EXPECT_TRUE(std::ranges::any_of(*store, [&](const StoreGame& g) { return g.id == entry.id; })) << entry.id;
    }

    // The stop is part of the test. WIFEXITED with status 0 means that the program handled SIGTERM
    // and left by itself; death by the signal would fail the check.
    kill(backend.pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(backend.pid, &status, 0), backend.pid);
    // The child is already reaped and its id may be given to another process, so the destructor
    // must not signal it.
    backend.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Each route the launcher calls, with ids of the demo world, is answered signed in as demo with the session
// `make run` hands the launcher: none is missing from the demo (404). The routes that end the session go last.
TEST(StandaloneFakeBackend, AnswersEveryRouteOfTheLauncherSignedInAsDemo) {
    SpawnedBackend backend;
    // A directory of its own, since the one in SpawnedBackend is made later, inside start_backend.
    char config_template[] = "/tmp/hp-demo-config-XXXXXX";
    ASSERT_NE(mkdtemp(config_template), nullptr);
    const std::filesystem::path config_dir = config_template;
    const std::string config_file = (config_dir / "config.json").string();
    const auto started = start_backend(backend, {"--demo-config", config_file});
    ASSERT_TRUE(started) << "the fake backend wrote no port";
    // Read as soon as the port is known, so the program has to write its configuration before its
    // port file. With exceptions turned off, a missing or broken file gives a discarded value,
    // which is_object() turns down below.
    const auto config = nlohmann::json::parse(std::ifstream(config_file), nullptr, false);
    // The content is in memory by now. Removing the directory before the next assertion means that
    // a failure there leaves nothing behind.
    std::filesystem::remove_all(config_dir);
    ASSERT_TRUE(config.is_object() && config.contains("auth_token")) << "the demo configuration carries no session";
    const SessionToken demo(config["auth_token"].get<std::string>());

    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    const ApiClient api = new_api_client(*started + "/");
    // A view into `api`, which has to outlive the building of the table.
    const std::string_view base = api.base_url;
    // A list with one save file, which the upload and the commit share. The hash is made up but
    // has the right length, 64 hex digits.
    const nlohmann::json save =
        nlohmann::json::array({{{"path", "0/slot2.sav"}, {"sha256", std::string(64, 'a')}, {"size", 4}}});
    // The requests are all built before the first one is sent, then sent from top to bottom, so a
    // row can meet changes made by the rows above it. Logging out earlier would take the session
    // from the rows that follow. The second logout may find its token already ended, and that is
    // fine as long as the answer is not 404.
    const struct {
        const char* name;
        BuiltRequest request;
    } table[] = {
        {"login", routes::login(base, "demo", "demo1234")},
        {"register_account", routes::register_account(base, "novato", "novato@example.com", "novato123", {})},
        {"users_me", routes::users_me(base, demo)},
        {"sso_code", routes::sso_code(base, demo, "https://loja.example.com")},
        {"profile", routes::profile(base, demo, "u-2")},
        {"update_profile", routes::update_profile(base, demo, {.bio = "Bio nova"})},
        {"upload_avatar", routes::upload_avatar(base, demo, "\x89PNG\r\n\x1a\n")},
        {"delete_avatar", routes::delete_avatar(base, demo)},
        {"post_comment", routes::post_comment(base, demo, "u-2", "Boa partida!")},
        {"delete_comment", routes::delete_comment(base, demo, "c-1")},
        {"report_playtime", routes::report_playtime(base, demo, "emberfold", 60)},
        {"add_game", routes::add_game(base, demo, "the-gloam")},
        {"wishlist", routes::wishlist(base, demo)},
        {"wishlist_add", routes::wishlist_add(base, demo, "the-gloam")},
        {"wishlist_remove", routes::wishlist_remove(base, demo, "starfall-tactics")},
        {"report", routes::report(base, demo, "user", "u-troll", "spam")},
        {"store_catalog", routes::store_catalog(base)},
        {"store_game", routes::store_game(base, "emberfold")},
        {"store_reviews", routes::store_reviews(base, "emberfold")},
        {"inventory", routes::inventory(base, demo)},
        {"claim_starter", routes::claim_starter(base, demo)},
        {"friends", routes::friends(base, demo)},
        {"friend_request", routes::friend_request(base, demo, "amiga")},
        {"friend_respond", routes::friend_respond(base, demo, "f-3", "accept")},
        {"friend_remove", routes::friend_remove(base, demo, "u-bia")},
        {"blocked_users", routes::blocked_users(base, demo)},
        {"block", routes::block(base, demo, "u-troll")},
        {"unblock", routes::unblock(base, demo, "u-troll")},
        {"chat_history", routes::chat_history(base, demo, "u-2")},
        {"chat_send", routes::chat_send(base, demo, "u-2", "Oi!")},
        {"chat_unread", routes::chat_unread(base, demo)},
        {"notifications", routes::notifications(base, demo)},
        {"notifications_read", routes::notifications_read(base, demo)},
        {"notifications_clear", routes::notifications_clear(base, demo)},
        {"announcements", routes::announcements(base, demo)},
        {"announcements_read", routes::announcements_read(base, demo)},
        {"achievements", routes::achievements(base, demo, "emberfold")},
        {"stats", routes::stats(base, demo, "emberfold")},
        {"store_stats", routes::store_stats(base, demo, "emberfold", {"DEEP_MINER"}, {{"nights_survived", 8.0}})},
        {"ice_servers", routes::ice_servers(base, demo)},
        {"content_branches", routes::content_branches(base, demo, "emberfold")},
        {"content_branch_check", routes::content_branch_check(base, demo, "emberfold", "ORVEK-PLAY")},
        {"content_manifest", routes::content_manifest(base, demo, "1002", std::nullopt, std::nullopt)},
        {"content_sign_urls", routes::content_sign_urls(base, demo, "1002", "linux", {"chunks/a"})},
        {"cloud_status", routes::cloud_status(base, demo, "emberfold")},
        {"cloud_download", routes::cloud_download(base, demo, "emberfold", {"0/slot1.sav"})},
        {"cloud_upload", routes::cloud_upload(base, demo, "emberfold", save, {})},
        {"cloud_commit", routes::cloud_commit(base, demo, "emberfold", save, {})},
        {"logout", routes::logout(base, demo)},
        {"logout_all", routes::logout_all(base, demo)},
    };
    for (const auto& route : table) {
        // Building can fail by itself, for example on a token or an id that cannot be sent, and
        // that is reported by route name before anything is dereferenced.
        ASSERT_TRUE(route.request) << route.name;
        const std::string what = std::string(route.name) + ": " + route.request->method + " " + route.request->url;
        const auto reply = run_task(runtime, api.client.send(*route.request));
        ASSERT_TRUE(reply) << what;
        // Only 404 fails the test. A refusal such as 400, 401 or 409 still shows that the route
        // exists, and the check asks for no more than that.
        EXPECT_NE(reply->status(), 404) << what << " answered " << reply->body;
    }
}

}  // namespace
}  // namespace halvenport::api
