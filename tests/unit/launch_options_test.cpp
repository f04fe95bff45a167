#include "core/content/launch_options.hpp"

#include "test_env.hpp"

#include <gtest/gtest.h>

namespace halvenport::core::content::launch_options {
namespace {

using Words = std::vector<std::string>;
using Env = std::vector<std::pair<std::string, std::string>>;

TEST(LaunchOptionsParse, TemplateLinesGiveEnvWrapperAndArgs) {
    struct Case {
        std::string_view line;
        LaunchOptions expected;
    };
    const Case cases[] = {
        {"", {}},
        {" \t  ", {}},
        {"%command%", {}},
        {"-windowed -w 1280", {{}, {}, {"-windowed", "-w", "1280"}}},
        {"FOO=1 gamemoderun %command% -dx11", {{{"FOO", "1"}}, {"gamemoderun"}, {"-dx11"}}},
        {"FOO=1 1BAR=2 BAZ=3 %command%", {{{"FOO", "1"}}, {"1BAR=2", "BAZ=3"}, {}}},
        {"=x %command%", {{}, {"=x"}, {}}},
        {"A-B=1 %command%", {{}, {"A-B=1"}, {}}},
        {"\xC3\x89=1 %command%", {{}, {"\xC3\x89=1"}, {}}},
        {"a_b=1 _X9=2 %command%", {{{"a_b", "1"}, {"_X9", "2"}}, {}, {}}},
        {"A=b=c %command%", {{{"A", "b=c"}}, {}, {}}},
        {"A= %command%", {{{"A", ""}}, {}, {}}},
        {"A=1 A=2 %command%", {{{"A", "1"}, {"A", "2"}}, {}, {}}},
        {"orvek_x=1 %command%", {{{"orvek_x", "1"}}, {}, {}}},
        {"\"%command%\" -a", {{}, {}, {"-a"}}},
        {"x%command% -a", {{}, {}, {"x%command%", "-a"}}},
        {"%COMMAND% -a", {{}, {}, {"%COMMAND%", "-a"}}},
        {"env FOO=1 %command%", {{}, {"env", "FOO=1"}, {}}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_launch_options(c.line);
        ASSERT_TRUE(parsed.has_value()) << c.line;
        EXPECT_EQ(*parsed, c.expected) << c.line;
    }
}

TEST(LaunchOptionsParse, ReservedVariablesAreDroppedWithAWarningEach) {
    test::LogCapture logs;
    auto parsed = parse_launch_options("ORVEK_GAME_ID=x FOO=1 ORVEK_=2 %command%");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->env, (Env{{"FOO", "1"}}));
    EXPECT_TRUE(parsed->wrapper.empty());
    EXPECT_EQ(logs.count("Launch options: reserved environment variable ignored"), 2u);
    EXPECT_NE(logs.text().find("ORVEK_GAME_ID"), std::string::npos);
}

TEST(LaunchOptionsParse, FailuresCarryTheirTexts) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"%command% %command%", "%command% aparece mais de uma vez"},
        {"a %command% b %command%", "%command% aparece mais de uma vez"},
        {"\"open", "aspas duplas sem fechamento"},
        {"\"ends with \\", "aspas duplas sem fechamento"},
        {"it's", "aspas simples sem fechamento"},
    };
    for (const auto& [line, text] : cases) {
        auto parsed = parse_launch_options(line);
        ASSERT_FALSE(parsed.has_value()) << line;
        EXPECT_EQ(parsed.error(), text) << line;
    }
}

TEST(LaunchWordSplit, QuotesAndEscapesFollowTheShellRules) {
    const std::pair<std::string_view, Words> cases[] = {
        {R"(a"b c"'d')", {"ab cd"}},
        {R"("" x)", {"", "x"}},
        {R"('' x)", {"", "x"}},
        {R"(a\ b)", {"a b"}},
        {R"("a\nb")", {R"(a\nb)"}},
        {R"("say \"hi\" \$HOME \\ \`")", {R"(say "hi" $HOME \ `)"}},
        {R"('a\b')", {R"(a\b)"}},
        {R"(abc\)", {R"(abc\)"}},
        {"a\xC2\xA0"
         "b\xE3\x80\x80"
         "c",
         {"a", "b", "c"}},  // no-break and ideographic spaces separate
        {"a\\\xC2\xA0"
         "b",
         {"a\xC2\xA0"
          "b"}},  // an escaped blank is kept whole
        {"$HOME ~ * ; | &", {"$HOME", "~", "*", ";", "|", "&"}},
    };
    for (const auto& [line, words] : cases) {
        auto split = split_launch_words(line);
        ASSERT_TRUE(split.has_value()) << line;
        EXPECT_EQ(*split, words) << line;
    }
}

}  // namespace
}  // namespace halvenport::core::content::launch_options
