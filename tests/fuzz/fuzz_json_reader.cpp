// Fuzz target of the JSON reader (driver and options: fuzz_driver.hpp; seeds: tests/data/json).
//
// Each input is read as several record kinds, with and without the SDK options. Besides crashes, a
// read that succeeds must write and read back to the same value, and an error must point inside the
// input.

#include "api/records.hpp"
#include "fuzz_driver.hpp"
#include "json/value.hpp"

namespace {

using namespace halvenport;

// Its only field is optional and is left out of the text when none, so it covers an object that
// writes no field of its own.
struct Ping {
    std::optional<std::string> note;
    friend bool operator==(const Ping&, const Ping&) = default;
    static constexpr auto json_fields() {
        return json::record<Ping>("Ping", json::optional("note", &Ping::note).omit_when_none());
    }
};

// The string under "type" picks the alternative. The names "ping" and "branch" also stand in
// kTokens and in the first seed of main; renamed only here, that text would no longer select these
// alternatives.
struct Frame {
    std::variant<api::BranchInfo, Ping, api::NotificationItem> value;
    friend bool operator==(const Frame&, const Frame&) = default;
    static constexpr auto json_union() {
        return json::tagged_union("Frame", "type", &Frame::value, json::variant<api::BranchInfo>("branch"),
                                  json::variant<Ping>("ping"), json::variant<api::NotificationItem>("notification"));
    }
};

// Reads input as T, then writes the value and reads it back. Values are compared, not texts, since
// spacing may differ from the input's. fail does not return, so the code after each test may use
// the value it checked.
template <class T>
void check(const std::string& input, json::ReadOptions options) {
    const auto value = json::read_json_record<T>(input, options);
    if (!value) {
        const auto& error = value.error();
        // The end of the input is still allowed: for 5 bytes, column 5 passes and 6 fails, and for
        // an empty input only column 0 passes. Lines count from 1.
        if (error.line == 0 || error.column > input.size() || error.message.empty()) {
            fuzz::fail("error position outside the input: " + error.to_string());
        }
        return;
    }
    for (const auto& written : {json::write_json(*value), json::write_json_pretty(*value)}) {
        const auto again = json::read_json_record<T>(written, options);
        if (!again) fuzz::fail("written form does not read: " + again.error().to_string() + "\n" + written);
        // Floats are written in their shortest exact form, so even they must read back equal.
        if (!(*again == *value)) fuzz::fail("written form reads differently: " + written);
    }
}

// Makes twelve reads per input, six types under two option sets, as text that one type refuses may
// be read by another. A failed check aborts, so later types are not tried.
void run_all(const std::string& input) {
    for (const json::ReadOptions options : {json::ReadOptions{}, json::ReadOptions{true, true}}) {
        check<nlohmann::ordered_json>(input, options);
        check<std::vector<api::StoreGame>>(input, options);
        check<api::AuthResponse>(input, options);
        check<api::CloudStatus>(input, options);
        check<api::PlayerStats>(input, options);
        check<std::vector<Frame>>(input, options);
    }
}

const std::vector<std::string> kTokens = {"{",
                                          "}",
                                          "[",
                                          "]",
                                          ",",
                                          ":",
                                          "\"",
                                          "\\",
                                          "\\u",
                                          "\\ud800",
                                          "\\udc00",
                                          "null",
                                          "true",
                                          "false",
                                          "-0",
                                          "1e999",
                                          "1.5",
                                          "18446744073709551616",
                                          "-9223372036854775809",
                                          "\xff",
                                          "\xc3\xa9",
                                          "\x01",
                                          " ",
                                          "\n",
                                          "\"type\":\"ping\"",
                                          "\"type\":\"branch\"",
                                          "\"name\":\"x\"",
                                          "\"created_at\":\"2024-05-01T10:00:00Z\"",
                                          "\"id\":\"i\"",
                                          "\"title\":\"t\"",
                                          "\"token\":\"t\"",
                                          "\"user\":{}",
                                          "[[[[[[[[",
                                          "]]]]]]]]",
                                          "{\"a\":{\"b\":"};

}  // namespace

// max_size is not set, so inputs are cut at the default 65536 bytes. The last seed comes from the
// writer itself and follows StoreGame's fields, while the other three are fixed text.
int main(int argc, char** argv) {
    return fuzz::run_fuzzer(
        argc, argv,
        {.name = "json_reader",
         .corpus_dir = HP_FUZZ_CORPUS_DIR,
         .tokens = kTokens,
         .seeds = {R"([{"type":"ping"},{"type":"branch","name":"b","description":null}])",
                   R"({"token":"t","user":{"id":"1","username":"u","email":"e","owned_game_ids":["a"]}})",
                   R"({"stats":{"a":1.5,"b":-2},"achievements":["x"]})",
                   json::write_json(std::vector<api::StoreGame>{api::StoreGame{.id = "g", .title = "T"}})},
         .run = run_all});
}
