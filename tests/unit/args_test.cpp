#include "app/args.hpp"

#include <gtest/gtest.h>

using halvenport::app::LaunchArguments;

TEST(LaunchArguments, ScanTable) {
    struct Case {
        std::vector<std::string> args;
        bool overlay, installer, from_installer, hidden, updated;
        std::optional<std::string> launch;
    };
    const Case cases[] = {
        {{"halvenport"}, false, false, false, false, false, std::nullopt},
        {{"halvenport", "--overlay-ui-host", "--apply-installer-options"}, true, true, false, false, false, {}},
        {{"halvenport", "--launch", "game-1", "--launch", "game-2"}, false, false, false, false, false, "game-1"},
        {{"halvenport", "--launch"}, false, false, false, false, false, std::nullopt},
        {{"halvenport", "--minimized", "--updated", "--from-installer"}, false, false, true, true, true, {}},
        {{"halvenport", "--silent"}, false, false, false, true, false, {}},
        // Whole, exact, case-sensitive matches only.
        {{"halvenport", "--Silent", "--silent=1", "-silent", "--launch=x"}, false, false, false, false, false, {}},
        // The program path takes part in the scan like any other argument.
        {{"--updated"}, false, false, false, false, true, {}},
    };
    for (const auto& c : cases) {
        const auto scanned = LaunchArguments::scan(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(scanned.overlay_ui_host, c.overlay);
        EXPECT_EQ(scanned.apply_installer_options, c.installer);
        EXPECT_EQ(scanned.from_installer, c.from_installer);
        EXPECT_EQ(scanned.start_hidden, c.hidden);
        EXPECT_EQ(scanned.updated, c.updated);
        EXPECT_EQ(scanned.launch_id, c.launch);
        EXPECT_EQ(scanned.all, c.args);
    }
}
