#include "app/tray.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Puts a stub busctl first on PATH; it answers "b true" for the names listed.
class StubBusctl {
public:
    explicit StubBusctl(std::optional<std::string> owned_names) {
        std::string templ = (fs::temp_directory_path() / "hp-busctl-XXXXXX").string();
        m_dir = mkdtemp(templ.data());
        if (owned_names) {
            std::ofstream script(m_dir / "busctl");
            script << "#!/bin/sh\n"
                   << "for name in " << *owned_names << "; do\n"
                   << "  if [ \"$8\" = \"$name\" ]; then echo 'b true'; exit 0; fi\n"
                   << "done\n"
                   << "echo 'b false'\n";
            script.close();
            fs::permissions(m_dir / "busctl", fs::perms::owner_all);
        }
        m_old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        // Without a stub the PATH holds only the empty folder: busctl cannot be started.
        setenv("PATH", owned_names ? (m_dir.string() + ":" + m_old_path).c_str() : m_dir.c_str(), 1);
    }
    ~StubBusctl() {
        setenv("PATH", m_old_path.c_str(), 1);
        fs::remove_all(m_dir);
    }

private:
    fs::path m_dir;
    std::string m_old_path;
};

}  // namespace

TEST(TraySupported, AsksForEitherWatcherName) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"org.kde.StatusNotifierWatcher", true},
        {"org.freedesktop.StatusNotifierWatcher", true},
        {"org.example.Other", false},
        {std::nullopt, false},  // no busctl at all
    };
    for (const auto& [names, expected] : cases) {
        StubBusctl stub(names);
        EXPECT_EQ(halvenport::app::tray_supported(), expected) << names.value_or("<no busctl>");
    }
}

TEST(TrayCreate, FailsWithoutAWatcher) {
    StubBusctl stub(std::nullopt);
    auto tray = halvenport::app::Tray::create({[] {}, [] {}});
    ASSERT_FALSE(tray);
    EXPECT_EQ(tray.error(), "System tray is not supported or no tray watcher is active on this desktop");
}
