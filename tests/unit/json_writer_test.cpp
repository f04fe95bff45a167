#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "json/value.hpp"
#include "json_test_records.hpp"

namespace halvenport::json {
namespace {

using test::Probe;

struct Folder {
    std::filesystem::path path;
    std::string label;
    bool is_default = false;
    friend bool operator==(const Folder&, const Folder&) = default;
    static constexpr auto json_fields() {
        return json::record<Folder>("Folder", json::required("path", &Folder::path),
                                    json::required("label", &Folder::label),
                                    json::defaulted("is_default", &Folder::is_default));
    }
};

struct Settings {
    std::optional<std::string> token;
    std::vector<Folder> folders;
    std::vector<std::string> args;
    std::map<std::string, std::uint64_t> playtime;
    friend bool operator==(const Settings&, const Settings&) = default;
    static constexpr auto json_fields() {
        using R = Settings;
        return json::record<R>("Settings", json::optional("token", &R::token), json::defaulted("folders", &R::folders),
                               json::defaulted("args", &R::args), json::defaulted("playtime", &R::playtime));
    }
};

TEST(JsonWrite, PrettyFormIndentsTwoSpacesAndKeepsEmptyContainersOnTheKeyLine) {
    const Settings settings{std::nullopt, {{"/games", "Biblioteca Padrão", true}}, {}, {}};
    EXPECT_EQ(write_json_pretty(settings),
              "{\n"
              "  \"token\": null,\n"
              "  \"folders\": [\n"
              "    {\n"
              "      \"path\": \"/games\",\n"
              "      \"label\": \"Biblioteca Padrão\",\n"
              "      \"is_default\": true\n"
              "    }\n"
              "  ],\n"
              "  \"args\": [],\n"
              "  \"playtime\": {}\n"
              "}");
    EXPECT_EQ(read_json_record<Settings>(write_json_pretty(settings)), settings);
}

TEST(JsonWrite, CompactFormInTableOrderOrSorted) {
    const Settings settings{"t", {}, {"-a", "b"}, {{"g", 18446744073709551615ull}}};
    EXPECT_EQ(write_json(settings),
              R"({"token":"t","folders":[],"args":["-a","b"],"playtime":{"g":18446744073709551615}})");
    EXPECT_EQ(write_json(settings, {.sorted_keys = true}),
              R"({"args":["-a","b"],"folders":[],"playtime":{"g":18446744073709551615},"token":"t"})");
}

TEST(JsonWrite, EveryKindRoundTrips) {
    auto probe = read_json_record<Probe>(
        R"({"text":"q\"\\\b\f\n\r\t\u0001\u007f/é😀","opt":"o","u64":18446744073709551615,"i64":-9223372036854775808,
            "i32":-5,"u32":5,"f64":0.1,"flag":true,"list":["x"],"map":{"k":"v"},
            "when":"1999-12-31T23:59:59.123456789-03:00","inner":{"id":"i"},"renamed":"r","computed":[]})");
    ASSERT_TRUE(probe.has_value()) << probe.error().to_string();
    const std::string written = write_json(*probe);
    EXPECT_NE(written.find(R"("text":"q\"\\\b\f\n\r\t\u0001)"
                           "\x7f"
                           R"(/é😀")"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(R"("when":"2000-01-01T02:59:59.123456789Z")"), std::string::npos) << written;
    EXPECT_EQ(read_json_record<Probe>(written), *probe);
    EXPECT_EQ(read_json_record<Probe>(write_json_pretty(*probe)), *probe);
}

TEST(JsonWrite, FloatsUseTheShortestFormAndNonFiniteBecomesNull) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1e20, "1e20"},
        {1.5e-7, "1.5e-7"},
        {0.0001, "0.0001"},
        {123.456, "123.456"},
        {-2.5e300, "-2.5e300"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(write_json(value), text) << value;
}

TEST(JsonWrite, InvalidUtf8TextBecomesReplacementCharacter) {
    EXPECT_EQ(write_json(std::string("a\xff"
                                     "b")),
              "\"a\xEF\xBF\xBD"
              "b\"");
}

TEST(JsonWrite, PathThatIsNotUtf8FailsTheCheckedWrite) {
    const Folder bad{std::filesystem::path("/games/\xff"), "x", false};
    const auto result = write_json_checked(bad);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "path contains invalid UTF-8 characters");
    EXPECT_TRUE(write_json_checked(Folder{"/games/é", "x", false}).has_value());
}

TEST(JsonWrite, FreeFormValuesSortedOrInReadOrder) {
    const auto ordered =
        read_json_record<nlohmann::ordered_json>(R"({"kind":"offer","ufrag":"u","pwd":{"b":1,"a":2}})");
    ASSERT_TRUE(ordered.has_value());
    EXPECT_EQ(write_json(*ordered), R"({"kind":"offer","ufrag":"u","pwd":{"b":1,"a":2}})");
    EXPECT_EQ(write_json(*ordered, {.sorted_keys = true}), R"({"kind":"offer","pwd":{"a":2,"b":1},"ufrag":"u"})");
    const auto sorted = read_json_record<nlohmann::json>(R"({"kind":"offer","ufrag":"u","pwd":{"b":1,"a":2.5}})");
    EXPECT_EQ(write_json(*sorted), R"({"kind":"offer","pwd":{"a":2.5,"b":1},"ufrag":"u"})");
}

TEST(JsonDateTime, ConvertsOffsetsToUtcAndFormatsFractions) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00Z"},
        {"2024-05-01t12:00:00z", "2024-05-01T12:00:00Z"},
        {"2024-05-01 12:00:00.5-01:30", "2024-05-01T13:30:00.500Z"},
        {"2024-02-29T23:59:59.000001Z", "2024-02-29T23:59:59.000001Z"},
        {"1969-12-31T23:59:59.1234567891Z", "1969-12-31T23:59:59.123456789Z"},
        {"2024-05-01T00:00:00UTC", "2024-05-01T00:00:00Z"},
    };
    for (const auto& [text, utc] : cases) {
        const auto parsed = parse_rfc3339(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error();
        EXPECT_EQ(format_rfc3339(*parsed), utc) << text;
    }
    EXPECT_EQ(parse_rfc3339("2023-02-29T00:00:00Z").error(), "input is out of range");
    EXPECT_EQ(parse_rfc3339("2024-05-01T10:00:00+2").error(), "premature end of input");
    EXPECT_EQ(parse_rfc3339("2024-05-01T10:00:00 02:00").error(), "input contains invalid characters");
    EXPECT_EQ(parse_rfc3339("").error(), "premature end of input");
}

}  // namespace
}  // namespace halvenport::json
