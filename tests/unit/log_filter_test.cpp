#include "base/log_filter.hpp"

#include <gtest/gtest.h>

using halvenport::base::LogFilter;
using halvenport::base::LogLevel;

TEST(LogFilter, DefaultCoversOwnTargetsAtDebugAndQuietsTheNoisyOnes) {
    const auto filter = LogFilter::default_filter();
    EXPECT_TRUE(LogFilter::kDefault.starts_with("info,halvenport=debug,"));
    const std::tuple<const char*, LogLevel, bool> cases[] = {
        {"halvenport::lifecycle", LogLevel::debug, true}, {"halvenport", LogLevel::debug, true},
        {"halvenportx", LogLevel::debug, false},  // a prefix only counts at a "::" boundary
        {"boost::beast", LogLevel::debug, false},         {"boost::beast", LogLevel::info, true},
        {"qt.qpa.clipboard", LogLevel::info, false},      {"qt.qpa.clipboard", LogLevel::error, true},
        {"libnice::agent::stun", LogLevel::warn, false},  {"crash_handler", LogLevel::error, true},
        {"halvenport::core", LogLevel::trace, false},
    };
    for (const auto& [target, level, passes] : cases)
        EXPECT_EQ(filter.enabled(target, level), passes) << target << " " << static_cast<int>(level);
}

TEST(LogFilter, ParsesDirectivesAndRejectsBadOnes) {
    const auto filter = LogFilter::parse(" warn , halvenport::core=TRACE, halvenport::core::secrets=off,a::b ");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->threshold("other"), LogLevel::warn);
    EXPECT_EQ(filter->threshold("halvenport::core::config"), LogLevel::trace);
    EXPECT_EQ(filter->threshold("halvenport::core::secrets::vault"), LogLevel::off);
    EXPECT_EQ(filter->threshold("halvenport::lifecycle"), LogLevel::warn);
    EXPECT_EQ(filter->threshold("a::b::c"), LogLevel::trace);

    for (const char* bad : {"", ",", "info,foo=loud", "foo[span]=debug", "=debug", "foo=", "a b=info"})
        EXPECT_FALSE(LogFilter::parse(bad)) << bad;
}
