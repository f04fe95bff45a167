#pragma once

// Typed JSON reading and writing.
//
// A record is a plain struct plus one field table. Reading and writing both come from the table:
//
//     struct BranchInfo {
//         std::string name;
//         std::optional<std::string> description;
//         bool requires_code = false;                  // the default when the key is absent
//         std::vector<std::string> tags;
//
//         static constexpr auto json_fields() {
//             using R = BranchInfo;
//             return json::record<R>("BranchInfo",                    // errors say "struct BranchInfo"
//                 json::required("name", &R::name),                   // absent: "missing field `name`"
//                 json::optional("description", &R::description),     // absent or null: none
//                 json::defaulted("requires_code", &R::requires_code),// absent: the member initialiser
//                 json::defaulted("tags", &R::tags, [] { return std::vector<std::string>{"x"}; }));
//         }
//     };
//
//     auto branch = json::read_json_record<BranchInfo>(body);  // std::expected<BranchInfo, JsonReadError>
//     if (!branch) log(branch.error().to_string());            // "missing field `name` at line 1 column 2"
//     std::string compact = json::write_json(*branch);         // keys in table order
//     std::string pretty = json::write_json_pretty(*branch);   // two-space indent, ": " after keys
//     std::string body = json::write_json(*branch, {.sorted_keys = true});  // request bodies
//
// Field modifiers: `.also_read_as("old_key")` (alias), `.omit_when_none()` (write nothing for a none
// instead of null). Member types: std::string, bool, (u)int8..64_t, double, std::optional<X>,
// std::vector<X>, std::map/unordered_map<std::string, X>, std::filesystem::path, UtcDateTime (RFC 3339),
// other records, tagged unions, and nlohmann::json / ordered_json (include "json/value.hpp").
// Unknown keys are skipped; a known key given twice is "duplicate field `key`".
//
// A tagged union (an object whose "type" member names the alternative) is a struct holding a
// std::variant of records plus a union table:
//
//     struct ServerMessage {
//         std::variant<GameInvite, Pong> value;
//         static constexpr auto json_union() {
//             return json::tagged_union("ServerMessage", "type", &ServerMessage::value,
//                                       json::variant<GameInvite>("game_invite"), json::variant<Pong>("pong"));
//         }
//     };
//
// The tag is written first; `.tag_sorted_with_members()` on the table sorts it in with the other keys
// (and sorts those too). Union errors: a missing tag is "missing field `type`" after the closing brace;
// an unknown tag is "unknown variant `x`, expected one of `a`, `b`, `c`" (two: "expected `a` or `b`")
// just after the tag's string; a tag that is not a string is "invalid type: ..., expected variant
// identifier"; a second tag is "duplicate field `type`". Malformed JSON and tag errors are found first;
// errors in the alternative's fields then carry their exact position, as in a plain record.

#include <expected>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/read_error.hpp"

namespace halvenport::json {

// Reads a whole body as `T` (a record, a union, a list, a map or any other kind). White space may
// surround the value; anything else after it fails with "trailing characters".
template <class T>
std::expected<T, JsonReadError> read_json_record(std::string_view body, ReadOptions options = {}) {
    Reader reader(body, options);
    T value{};
    if (!Kind<T>::read(reader, value) || !reader.finish()) return std::unexpected(reader.take_error());
    return value;
}

// Compact JSON (no white space). A path that is not valid UTF-8 is written lossily; use
// `write_json_checked` where that must fail.
template <class T>
std::string write_json(const T& value, WriteOptions options = {}) {
    Writer writer(options);
    Kind<T>::write(writer, value);
    return writer.take();
}

template <class T>
std::string write_json_pretty(const T& value) {
    return write_json(value, {.pretty = true});
}

// As write_json, but fails with "path contains invalid UTF-8 characters" for such a path.
template <class T>
std::expected<std::string, JsonWriteError> write_json_checked(const T& value, WriteOptions options = {}) {
    Writer writer(options);
    Kind<T>::write(writer, value);
    if (writer.failed()) return std::unexpected(JsonWriteError{writer.failure()});
    return writer.take();
}

}  // namespace halvenport::json
