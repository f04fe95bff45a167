/*
 * Checks the helpers that turn numbers into short display text and those that trim, split and
 * shorten text, mostly through tables of input and expected output. The number tables concentrate
 * on unit thresholds, clamping and exact ties, where rounding could go either way. The text tests
 * mix multi-byte characters with invalid UTF-8 to show what counts as white space or as one
 * character. One test queries the real file system for disk space, and another changes the process
 * locale for a moment.
 */
#include "base/format.hpp"
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace hb = halvenport::base;

TEST(FormatBytes, StepsOf1024WithOneDecimal) {
    // The unit is chosen before rounding: 1048575 bytes are still below 1 MB, and 1023.999 KB is
    // then printed as 1024.0 KB. TB is the largest unit, so 2^50 bytes stay at 1024.0 TB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},
        {std::uint64_t{1} << 30, "1.0 GB"},
        {(std::uint64_t{1} << 40) * 3 / 2, "1.5 TB"},
        {std::uint64_t{1} << 50, "1024.0 TB"},
        // 1.25 KB and 1.75 KB are exact binary ties: they go to the even digit.
        {1280, "1.2 KB"},
        {1792, "1.8 KB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(hb::format_bytes(bytes), text) << bytes;
}

TEST(FormatPercent, ClampedWholePercentWithTiesToEven) {
    // Values outside 0 to 1 are clamped, and NaN, which no comparison would catch, reads as 0%.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0%"},
        {0.004, "0%"},
        {0.456, "46%"},
        {1.0, "100%"},
        // 12.5 and 37.5 are exact binary ties: they go to the even digit.
        {0.125, "12%"},
        {0.375, "38%"},
        {0.135, "14%"},
        {1.5, "100%"},
        {-0.2, "0%"},
        {std::nan(""), "0%"},
    };
    for (const auto& [fraction, text] : cases) EXPECT_EQ(hb::format_percent(fraction), text) << fraction;
}

TEST(FormatPlaytime, ThresholdsAndTies) {
    // An id missing from the map reads the same as zero seconds. Minutes are cut down, so 3599
    // seconds give 59 min, while hours are rounded to one decimal: 4500 / 3600 = 1.25 becomes 1.2.
    const std::map<std::string, std::uint64_t, std::less<>> playtime = {
        {"zero", 0},     {"s1", 1},           {"s59", 59},
        {"s60", 60},     {"s3599", 3599},     {"s3600", 3600},
        {"s5400", 5400}, {"tie", 900 + 3600}, {"tie_odd", 3 * 900 + 3600}};
    const std::pair<const char*, const char*> cases[] = {
        {"absent", "Nunca jogado"},   {"zero", "Nunca jogado"},
        {"s1", "< 1 min jogado"},     {"s59", "< 1 min jogado"},
        {"s60", "1 min jogados"},     {"s3599", "59 min jogados"},
        {"s3600", "1.0 h jogadas"},   {"s5400", "1.5 h jogadas"},
        {"tie", "1.2 h jogadas"},      // 1.25 h, an exact tie, goes to the even digit
        {"tie_odd", "1.8 h jogadas"},  // 1.75 h
    };
    for (const auto& [id, text] : cases) EXPECT_EQ(hb::format_playtime(playtime, id), text) << id;
}

TEST(FormatOneDecimal, IgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string setlocale returns may be overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
    if (std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(hb::format_one_decimal(1.5), "1.5");
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DiskSpaceAt, WalksUpToTheNearestExistingAncestor) {
    const auto tmp = std::filesystem::temp_directory_path();
    const auto existing = hb::disk_space_at(tmp);
    ASSERT_TRUE(existing);
    EXPECT_GT(existing->total, 0u);
    EXPECT_LE(existing->available, existing->total);

    const auto missing = hb::disk_space_at(tmp / "does-not-exist" / "deeper");
    ASSERT_TRUE(missing);
    // Only the total is compared, as free space can change between the two calls.
    EXPECT_EQ(missing->total, existing->total);

    // None of this relative path's parents exist, so the walk ends without a result.
    EXPECT_FALSE(hb::disk_space_at("no-such-relative-dir-a1/b2/c3"));
}

TEST(UnicodeWhiteSpace, TrimmingAndSplittingKnowEveryWhiteSpaceCodePoint) {
    // Every white space code point, at both ends and between words.
    const std::string every = "\t\n\v\f\r \u0085\u00a0\u1680\u2000\u2005\u200a\u2028\u2029\u202f\u205f\u3000";
    EXPECT_EQ(hb::trim_white_space(every + "#4242" + every), "#4242");
    EXPECT_EQ(hb::trim_white_space(every), "");
    // A run of separators counts as one break and yields no empty pieces.
    EXPECT_EQ(hb::split_at_white_space("-a" + every + "-b\u00a0c"), (std::vector<std::string>{"-a", "-b", "c"}));
    EXPECT_TRUE(hb::split_at_white_space(every).empty());
    // Look-alikes that are no white space stay: zero-width space, word joiner, the Mongolian vowel separator.
    EXPECT_EQ(hb::trim_white_space("\u200bx\u2060\u180e"), "\u200bx\u2060\u180e");
    EXPECT_EQ(hb::split_at_white_space("a\u200bb"), (std::vector<std::string>{"a\u200bb"}));
    // Bytes that are no UTF-8 are kept, even a lone lead byte of a space's sequence.
    EXPECT_EQ(hb::trim_white_space("\xc2 x \xc2"), "\xc2 x \xc2");
    EXPECT_EQ(hb::trim_white_space("\xe3\x80"), "\xe3\x80");
    // Invalid bytes do not stop the real space between them from splitting the text.
    EXPECT_EQ(hb::split_at_white_space("\xff\u3000\xfe"), (std::vector<std::string>{"\xff", "\xfe"}));
    // The ASCII trim stays ASCII: protocol text is not user text.
    EXPECT_EQ(hb::trim("\u00a0x\u00a0"), "\u00a0x\u00a0");
}

TEST(TextLength, CutAndElideCountCodePointsNotBytes) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string cut;
        std::string elided;
    };
    // Text that fits is returned unchanged. Otherwise the ellipsis takes one of the allowed
    // places: seven letters with a limit of 6 become five letters and the mark. A limit of 0
    // leaves no room even for that. An invalid byte counts as one character, so "ab\xff\xfe" has
    // four.
    const Case cases[] = {
        {"abcdef", 6, "abcdef", "abcdef"},
        {"abcdefg", 6, "abcdef", "abcde…"},
        {"ação ção", 4, "ação", "açã…"},
        {"日本語テキスト", 3, "日本語", "日本…"},
        {"😀😀😀", 2, "😀😀", "😀…"},
        {"", 3, "", ""},
        {"abc", 0, "", ""},
        {"ab\xff\xfe", 3, "ab\xff", "ab…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hb::cut_text(c.text, c.max), c.cut) << c.text << " " << c.max;
        EXPECT_EQ(hb::elide_text(c.text, c.max), c.elided) << c.text << " " << c.max;
    }
}
