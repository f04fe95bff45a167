#include <gtest/gtest.h>

#include <string>

#include "json_test_records.hpp"

namespace halvenport::json {
namespace {

using test::Invite;
using test::Message;
using test::Pong;
using test::ServerError;

struct UnionErrorCase {
    std::string body;
    std::string error;
};

// The texts every tagged union reports (the realtime, SDK and peer-to-peer messages reuse them).
const UnionErrorCase kUnionErrors[] = {
    {R"({"type":"GAME_INVITE"})",
     "unknown variant `GAME_INVITE`, expected one of `game_invite`, `pong`, `error` at line 1 column 21"},
    {R"({"from":"ana"})", "missing field `type` at line 1 column 14"},
    {R"({"type":"pong","type":"pong"})", "duplicate field `type` at line 1 column 21"},
    {R"({"type":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
    {R"({"type":null})", "invalid type: null, expected variant identifier at line 1 column 12"},
    {"[]", "invalid type: sequence, expected internally tagged enum Message at line 1 column 0"},
    {R"({"type":"game_invite"})", "missing field `from` at line 1 column 22"},
    {R"({"type":"game_invite","from":5})", "invalid type: integer `5`, expected a string at line 1 column 30"},
    {R"({"from":5,"type":"game_invite"})", "invalid type: integer `5`, expected a string at line 1 column 9"},
    {R"({"type":"game_invite","from":"a","from":"b"})", "duplicate field `from` at line 1 column 39"},
    {R"({"type":"game_invite","app_id":2147483648,"from":"a"})",
     "invalid value: integer `2147483648`, expected i32 at line 1 column 41"},
    // Malformed JSON and the tag are checked before the alternative's fields.
    {R"({"from":5,"type":"nope"})",
     "unknown variant `nope`, expected one of `game_invite`, `pong`, `error` at line 1 column 23"},
    {R"({"from":5,"type":"pong",})", "trailing comma at line 1 column 25"},
};

TEST(JsonUnion, ErrorTable) {
    for (const auto& c : kUnionErrors) {
        const auto result = read_json_record<Message>(c.body);
        ASSERT_FALSE(result.has_value()) << c.body;
        EXPECT_EQ(result.error().to_string(), c.error) << c.body;
    }
}

struct Two {
    std::variant<Invite, Pong> value;
    static constexpr auto json_union() {
        return json::tagged_union("Two", "type", &Two::value, json::variant<Invite>("a"), json::variant<Pong>("b"));
    }
};

TEST(JsonUnion, UnknownTagListsTwoAlternativesWithOr) {
    EXPECT_EQ(read_json_record<Two>(R"({"type":"c"})").error().message, "unknown variant `c`, expected `a` or `b`");
}

TEST(JsonUnion, ReadsTheTaggedAlternativeWhereverTheTagIs) {
    const auto pong = read_json_record<Message>(R"({"type":"pong","extra":{"nested":[1,2]}})");
    ASSERT_TRUE(pong.has_value()) << pong.error().to_string();
    EXPECT_TRUE(std::holds_alternative<Pong>(pong->value));

    const auto invite = read_json_record<Message>(R"({"app_id":null,"from":"ana","type":"game_invite"})");
    ASSERT_TRUE(invite.has_value()) << invite.error().to_string();
    EXPECT_EQ(std::get<Invite>(invite->value), (Invite{"ana", std::nullopt}));

    const auto list = read_json_record<std::vector<Message>>(R"([{"type":"error","message":"m"},{"type":"pong"}])");
    ASSERT_TRUE(list.has_value()) << list.error().to_string();
    EXPECT_EQ(std::get<ServerError>(list->at(0).value).message, "m");
}

TEST(JsonUnion, WritesTheTagFirstAndLeavesOutAbsentOptionals) {
    EXPECT_EQ(write_json(Message{Pong{}}), R"({"type":"pong"})");
    EXPECT_EQ(write_json(Message{Invite{"ana", std::nullopt}}), R"({"type":"game_invite","from":"ana"})");
    EXPECT_EQ(write_json(Message{Invite{"ana", -3}}), R"({"type":"game_invite","from":"ana","app_id":-3})");
    EXPECT_EQ(write_json(Message{Invite{"ana", -3}}, {.sorted_keys = true}),
              R"({"type":"game_invite","app_id":-3,"from":"ana"})");
    const Message round_trip{Invite{"b\"ob", 7}};
    EXPECT_EQ(read_json_record<Message>(write_json(round_trip)), round_trip);
}

struct Offer {
    std::string ufrag;
    std::string pwd;
    static constexpr auto json_fields() {
        return json::record<Offer>("Offer", json::required("ufrag", &Offer::ufrag), json::required("pwd", &Offer::pwd));
    }
};

struct Signal {
    std::variant<Offer> value;
    static constexpr auto json_union() {
        return json::tagged_union("Signal", "kind", &Signal::value, json::variant<Offer>("offer"))
            .tag_sorted_with_members();
    }
};

TEST(JsonUnion, SortedTagTakesItsPlaceAmongTheMembers) {
    EXPECT_EQ(write_json(Signal{Offer{"u", "p"}}), R"({"kind":"offer","pwd":"p","ufrag":"u"})");
}

}  // namespace
}  // namespace halvenport::json
