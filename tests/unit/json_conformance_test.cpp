/*
 * Feeds a directory of JSON documents to the reader and checks the outcome of each one. Documents
 * under "valid" must survive a round trip through both the compact and the indented writer, and
 * those under "invalid" must fail with the text stored beside them. A last test pins which number
 * kinds come out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_paths.hpp"
#include "json/value.hpp"

namespace halvenport::json {
namespace {

const std::filesystem::path kCorpus = std::filesystem::path(halvenport::test::build::test_data_dir) / "json";

// Opened as binary so that line endings reach the reader unchanged. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every valid document reads, and what is written from it reads back as the same value.
TEST(JsonConformance, ValidDocumentsReadAndRoundTrip) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus / "valid")) {
        const std::string text = slurp(entry.path());
        const auto value = read_json_record<nlohmann::ordered_json>(text);
        ASSERT_TRUE(value.has_value()) << entry.path() << ": " << value.error().to_string();
        // ordered_json compares object members in sequence, so the round trip must keep their
        // order as well as their values.
        EXPECT_EQ(read_json_record<nlohmann::ordered_json>(write_json(*value)), *value) << entry.path();
        EXPECT_EQ(read_json_record<nlohmann::ordered_json>(write_json_pretty(*value)), *value) << entry.path();
        ++count;
    }
    // An empty directory would otherwise pass without checking anything.
    EXPECT_GT(count, 0);
}

// Every invalid document fails with the text in its ".err" sibling.
TEST(JsonConformance, InvalidDocumentsFailWithTheirText) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus / "invalid")) {
        // Skips the ".err" files, which lie in the same directory.
        if (entry.path().extension() != ".json") continue;
        auto expected_path = entry.path();
        expected_path.replace_extension(".err");
        const auto value = read_json_record<nlohmann::ordered_json>(slurp(entry.path()));
        ASSERT_FALSE(value.has_value()) << entry.path();
        // Compared byte for byte, so a newline at the end of an ".err" file would make it fail.
        EXPECT_EQ(value.error().to_string(), slurp(expected_path)) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0);
}

// The indices are positions in numbers.json; inserting a number there shifts them all.
TEST(JsonConformance, NumbersKeepTheirExactKind) {
    const auto numbers = read_json_record<nlohmann::ordered_json>(slurp(kCorpus / "valid" / "numbers.json"));
    ASSERT_TRUE(numbers.has_value());
    // The largest 64-bit unsigned value, which a double could not hold exactly.
    EXPECT_EQ((*numbers)[4].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ((*numbers)[5].get<std::int64_t>(), INT64_MIN);
    EXPECT_TRUE((*numbers)[1].is_number_float());  // "-0"
    EXPECT_TRUE((*numbers)[6].is_number_float());  // beyond 64 bits
    EXPECT_EQ((*numbers)[10].get<double>(), 0.0);
}

}  // namespace
}  // namespace halvenport::json
