// The demo world's social side as two launchers see it: each account's realtime connection gets its
// own events only, so two signed-in accounts befriend, see and invite each other through it.
#include "core/realtime/presence.hpp"
#include "poll.hpp"

#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <mutex>

namespace halvenport::core::realtime {
namespace {

using namespace std::chrono_literals;
using testing::FakeBackend;

// Events arrive on other threads at no fixed time, so the tests poll for a condition instead of
// sleeping. The ten seconds are an upper bound, spent in full when the condition never comes true.
template <class F>
bool wait_until(F done) {
    return halvenport::test::poll_until(done, std::chrono::seconds(10));
}

// Filled by a connection's callback and read by the test's thread, so both take the mutex before
// they touch the messages.
struct Inbox {
    std::mutex mutex;
    std::vector<WsServerNotification> messages;

    // Returns copies of the messages of one type, in the order they arrived. The caller can index
    // them without the lock, but each call is a new snapshot that later messages do not enter.
    template <class T>
    std::vector<T> of() {
        std::lock_guard lock(mutex);
        std::vector<T> out;
        for (const auto& m : messages)
            if (const auto* typed = m.get_if<T>()) out.push_back(*typed);
        return out;
    }
};

class DemoSocial : public ::testing::Test {
protected:
    // The world comes first, since amiga can log in only once the account exists. The login
    // already goes through the runtime and the client, which are declared before the tokens and so
    // are ready here.
    explicit DemoSocial(const testing::DemoWorldOptions& options = {}) {
        demo_session = testing::install_demo_world(backend, options);
        demo_token = demo_session.token;
        amiga_token = login("amiga", "amiga1234");
    }
    ~DemoSocial() override { runtime.shutdown(1s); }

    std::string login(const char* name, const char* password) {
        // A refused login has no token in its reply, so at() throws and the test fails in its
        // set-up, not later with an empty token.
        const auto reply = post("/api/auth/login", "", nlohmann::json{{"login", name}, {"password", password}});
        return nlohmann::json::parse(reply).at("token").get<std::string>();
    }

    // One request to the backend's routes through the launcher's HTTP client; the reply's body.
    std::string post(const std::string& path, const std::string& token, const nlohmann::json& body,
                     const char* method = "POST") {
        api::HttpRequest request;
        request.method = method;
        request.url = backend.base_url() + path;
        // An empty token sends no Authorization header at all: this is how the tests act signed
        // out.
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        // A nullptr argument becomes JSON null and means a request without body or content type,
        // as the GET and DELETE calls use it.
        if (!body.is_null()) {
            request.body = body.dump();
            request.content_type = "application/json";
        }
        auto reply = testing::run_task(runtime, client.client.send(std::move(request)));
        // A failed send gives an empty text, which no expected reply equals and which the JSON
        // parser refuses by throwing.
        return reply ? reply->body : std::string();
    }

    RealtimeConnectionPtr connect(const std::string& token, const std::shared_ptr<Inbox>& inbox) {
        PresenceOptions options;
        // Short, so that a failed first attempt takes little of the ten seconds a test waits.
        options.retry_delay = 20ms;
        options.handshake_timeout = 2s;
        return start_presence_connection(
            runtime.executor(), backend.base_url(), api::SessionToken(token), "online",
            [inbox](const WsServerNotification& message) {
                std::lock_guard lock(inbox->mutex);
                inbox->messages.push_back(message);
            },
            options);
    }

    base::Runtime runtime;
    FakeBackend backend;
    api::ApiClient client = api::new_api_client(backend.base_url());
    testing::DemoSession demo_session;
    std::string demo_token;
    std::string amiga_token;
};

TEST_F(DemoSocial, EachAccountHearsOnlyItsOwnSocialEvents) {
    auto demo_inbox = std::make_shared<Inbox>();
    auto amiga_inbox = std::make_shared<Inbox>();
    auto demo = connect(demo_token, demo_inbox);
    auto amiga = connect(amiga_token, amiga_inbox);
    ASSERT_TRUE(wait_until([&] { return demo->connected() && amiga->connected(); }));
    // Both ends are waited for: a client may know of its connection before the backend has counted
    // it, and the events below need both connections in place.
    ASSERT_TRUE(wait_until([&] { return backend.realtime_connection_count() == 2; }));

    // demo ends the friendship by amiga's user id; amiga asks again by demo's friend code.
    EXPECT_EQ(post("/api/friends/u-2", demo_token, nullptr, "DELETE"), R"({"ok":true})");
    EXPECT_EQ(post("/api/friends/request", amiga_token, nlohmann::json{{"target", "#1001"}}), R"({"ok":true})");
    ASSERT_TRUE(wait_until([&] { return demo_inbox->of<ws::FriendRequestReceived>().size() == 1; }));
    const auto request = demo_inbox->of<ws::FriendRequestReceived>()[0];
    EXPECT_EQ(request.from_username, "amiga");
    EXPECT_TRUE(amiga_inbox->of<ws::FriendRequestReceived>().empty());
    // The first request named demo by code and this one by name. It is still refused as a
    // duplicate, so requests are compared by account and not by the text of the target.
    EXPECT_EQ(nlohmann::json::parse(post("/api/friends/request", amiga_token, nlohmann::json{{"target", "demo"}}))
                  .at("error"),
              "Vocês já são amigos ou já existe um pedido pendente");
    EXPECT_EQ(nlohmann::json::parse(post("/api/friends/request", amiga_token, nlohmann::json{{"target", "@ninguem"}}))
                  .at("error"),
              "Usuário não encontrado");

    // The id came with the pushed event, so demo can answer without asking for a list of requests
    // first.
    post("/api/friends/respond", demo_token,
         nlohmann::json{{"friendship_id", request.friendship_id}, {"action", "accept"}});
    ASSERT_TRUE(wait_until([&] { return amiga_inbox->of<ws::FriendRequestAccepted>().size() == 1; }));
    EXPECT_TRUE(demo_inbox->of<ws::FriendRequestAccepted>().empty());

    // Presence and invitations travel to the friend alone.
    demo->set_presence(ws::SetPresence{.status = "away"});
    // All updates are searched, not just the newest, because amiga may also have been told of
    // other states of demo.
    ASSERT_TRUE(wait_until([&] {
        for (const auto& update : amiga_inbox->of<ws::PresenceUpdate>())
            if (update.user_id == "u-1" && update.status == "away") return true;
        return false;
    }));
    demo->queue_invite("amiga", "emberfold", "Emberfold", "p2p:u-1");
    ASSERT_TRUE(wait_until([&] { return amiga_inbox->of<ws::GameInvite>().size() == 1; }));
    EXPECT_EQ(amiga_inbox->of<ws::GameInvite>()[0].connect_string, "p2p:u-1");
    EXPECT_TRUE(demo_inbox->of<ws::GameInvite>().empty());

    // A message is stored, answered and pushed to the recipient; a stranger's chat is refused.
    const auto sent = nlohmann::json::parse(post("/api/chat/u-2", demo_token, nlohmann::json{{"content", "bora?"}}));
    // is_me is relative to the account that asks: true in the sender's reply, false when amiga
    // reads the same message below.
    EXPECT_EQ(sent.at("is_me"), true);
    ASSERT_TRUE(wait_until([&] { return amiga_inbox->of<ws::DirectMessage>().size() == 1; }));
    EXPECT_EQ(amiga_inbox->of<ws::DirectMessage>()[0].content, "bora?");
    EXPECT_EQ(nlohmann::json::parse(post("/api/chat/unread", amiga_token, nullptr, "GET")),
              nlohmann::json::parse(R"([{"sender_id":"u-1","unread_count":1}])"));
    // Reading the conversation marks it as read, so the unread count had to be checked before
    // this; the same query afterwards gives an empty list.
    const auto history = nlohmann::json::parse(post("/api/chat/u-1", amiga_token, nullptr, "GET"));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].at("is_me"), false);
    EXPECT_EQ(nlohmann::json::parse(post("/api/chat/unread", amiga_token, nullptr, "GET")), nlohmann::json::array());
    EXPECT_EQ(nlohmann::json::parse(post("/api/chat/u-9", amiga_token, nlohmann::json{{"content", "oi"}})).at("error"),
              "Amigo não encontrado");
}

TEST_F(DemoSocial, BlockingEndsTheFriendshipAndListsTheUser) {
    post("/api/friends/block", demo_token, nlohmann::json{{"target", "u-2"}});
    // demo never removed the friend by a call of its own: the block alone empties the list.
    EXPECT_EQ(nlohmann::json::parse(post("/api/friends", demo_token, nullptr, "GET")), nlohmann::json::array());
    EXPECT_EQ(nlohmann::json::parse(post("/api/friends/blocked", demo_token, nullptr, "GET")),
              nlohmann::json::parse(R"([{"user_id":"u-2","username":"amiga","display_name":"Amiga"}])"));
    EXPECT_EQ(post("/api/friends/block/u-2", demo_token, nullptr, "DELETE"), R"({"ok":true})");
    // The first call lifted the block, so the second finds none and is refused instead of
    // answering ok again.
    EXPECT_EQ(nlohmann::json::parse(post("/api/friends/block/u-2", demo_token, nullptr, "DELETE")).at("error"),
              "Usuário não está bloqueado");
}

TEST_F(DemoSocial, ReportsAreTakenForKnownTargetsAndReasons) {
    const auto report = [&](const std::string& token, const char* type, const char* reason) {
        return post("/api/reports", token,
                    nlohmann::json{{"target_type", type}, {"target_id", "m-1"}, {"reason", reason}});
    };
    EXPECT_EQ(report(demo_token, "chat_message", "spam"), R"({"ok":true})");
    EXPECT_EQ(report(amiga_token, "profile_comment", "inappropriate"), R"({"ok":true})");
    // Each refused report has one thing wrong: the type here, then the reason, then the missing
    // session. The error text shows which check caught it.
    EXPECT_EQ(nlohmann::json::parse(report(demo_token, "game", "spam")).at("error"), "Tipo de denúncia inválido");
    EXPECT_EQ(nlohmann::json::parse(report(demo_token, "user", "rude")).at("error"), "Motivo de denúncia inválido");
    EXPECT_EQ(nlohmann::json::parse(report("", "user", "spam")).at("error"), "Sessão inválida ou expirada");
    // Two accepted and three refused reports make five: the refused ones reached the backend too,
    // so it is the backend that turns them down.
    EXPECT_EQ(backend.requests_to("/api/reports").size(), 5u);
}

// make run's world, where amiga answers demo.
class DemoSocialLive : public DemoSocial {
protected:
    // The option has to go through the base constructor, because that is where the world is
    // installed.
    DemoSocialLive() : DemoSocial({.amiga_answers = true}) {}
};

TEST_F(DemoSocialLive, AmigaTypesThenAnswersEachMessageOfDemo) {
    auto inbox = std::make_shared<Inbox>();
    auto demo = connect(demo_token, inbox);
    ASSERT_TRUE(wait_until([&] { return demo->connected(); }));
    post("/api/chat/u-2", demo_token, nlohmann::json{{"content", "oi"}});
    // demo gets no event for the message it sent itself, so the first direct message to arrive is
    // amiga's answer.
    ASSERT_TRUE(wait_until([&] { return inbox->of<ws::DirectMessage>().size() == 1; }));
    // The typing event is sent before the answer, so once the answer is here it needs no wait of
    // its own.
    const auto typing = inbox->of<ws::UserTyping>();
    ASSERT_EQ(typing.size(), 1u);
    EXPECT_EQ(typing[0].from_user_id, "u-2");
    EXPECT_TRUE(typing[0].is_typing);
    const auto answer = inbox->of<ws::DirectMessage>()[0];
    EXPECT_EQ(answer.sender_id, "u-2");
    EXPECT_FALSE(answer.content.empty());
    const nlohmann::json history = nlohmann::json::parse(post("/api/chat/u-2", demo_token, nullptr, "GET"));
    // Oldest first: demo's "oi" is entry 0 and the answer entry 1.
    ASSERT_EQ(history.size(), 2u) << "the answer is part of the conversation";
    EXPECT_EQ(history[1].at("content"), answer.content);
}

TEST_F(DemoSocial, AmigasGreetingArrivesOnceDemoConnectsAndStaysInTheConversation) {
    // Started while demo has no connection, so the greeting has to be held until there is one. The
    // handle is kept to the end of the test.
    auto greeting = testing::start_demo_greeting(backend, demo_session, 0ms);
    auto demo_inbox = std::make_shared<Inbox>();
    auto connection = connect(demo_token, demo_inbox);
    ASSERT_TRUE(wait_until([&] { return demo_inbox->of<ws::DirectMessage>().size() == 1; }));
    const ws::DirectMessage hello = demo_inbox->of<ws::DirectMessage>()[0];
    EXPECT_EQ(hello.sender_id, "u-2");
    EXPECT_EQ(hello.content, "Oi! Bora jogar Emberfold hoje?");
    const auto history = nlohmann::json::parse(post("/api/chat/u-2", demo_token, nullptr, "GET"));
    // One entry, and one event above: the greeting is pushed and stored as the same single
    // message.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].at("content"), "Oi! Bora jogar Emberfold hoje?");
}

}  // namespace
}  // namespace halvenport::core::realtime
