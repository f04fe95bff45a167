#pragma once

// Small records that exercise every field kind, shared by the JSON tests.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.hpp"

namespace halvenport::json::test {

struct Inner {
    std::string id;
    friend bool operator==(const Inner&, const Inner&) = default;
    static constexpr auto json_fields() { return json::record<Inner>("Inner", json::required("id", &Inner::id)); }
};

struct Probe {
    std::string text;
    std::optional<std::string> opt;
    std::uint64_t u64 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::int32_t i32 = 0;
    double f64 = 0.0;
    bool flag = false;
    std::vector<std::string> list;
    std::map<std::string, std::string> map;
    std::optional<UtcDateTime> when;
    std::optional<Inner> inner;
    std::string renamed = "dflt";
    std::vector<std::string> computed;
    friend bool operator==(const Probe&, const Probe&) = default;

    static constexpr auto json_fields() {
        using R = Probe;
        return json::record<R>(
            "Probe", json::required("text", &R::text), json::optional("opt", &R::opt), json::defaulted("u64", &R::u64),
            json::defaulted("u32", &R::u32), json::defaulted("i64", &R::i64), json::defaulted("i32", &R::i32),
            json::defaulted("f64", &R::f64), json::defaulted("flag", &R::flag), json::defaulted("list", &R::list),
            json::defaulted("map", &R::map), json::optional("when", &R::when), json::optional("inner", &R::inner),
            json::defaulted("renamed", &R::renamed).also_read_as("old_name"),
            json::defaulted("computed", &R::computed, [] {
                return std::vector<std::string>{"made", "at run time"};
            }));
    }
};

struct Invite {
    std::string from;
    std::optional<std::int32_t> app_id;
    friend bool operator==(const Invite&, const Invite&) = default;
    static constexpr auto json_fields() {
        return json::record<Invite>("Invite", json::required("from", &Invite::from),
                                    json::optional("app_id", &Invite::app_id).omit_when_none());
    }
};

struct Pong {
    friend bool operator==(const Pong&, const Pong&) = default;
    static constexpr auto json_fields() { return json::record<Pong>("Pong"); }
};

struct ServerError {
    std::string message;
    friend bool operator==(const ServerError&, const ServerError&) = default;
    static constexpr auto json_fields() {
        return json::record<ServerError>("Error", json::required("message", &ServerError::message));
    }
};

struct Message {
    std::variant<Invite, Pong, ServerError> value;
    friend bool operator==(const Message&, const Message&) = default;
    static constexpr auto json_union() {
        return json::tagged_union("Message", "type", &Message::value, json::variant<Invite>("game_invite"),
                                  json::variant<Pong>("pong"), json::variant<ServerError>("error"));
    }
};

}  // namespace halvenport::json::test
