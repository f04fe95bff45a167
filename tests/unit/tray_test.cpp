#include "app/tray.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using halvenport::test::ScopedEnv;

// Puts a stub busctl first on PATH; it answers "b true" for the names listed, and notes that it ran. The
// environment names a session bus, so the stub is asked.
class StubBusctl {
public:
    explicit StubBusctl(std::optional<std::string> owned_names) {
        std::string templ = (fs::temp_directory_path() / "hp-busctl-XXXXXX").string();
        m_dir = mkdtemp(templ.data());
        if (owned_names) {
            std::ofstream script(m_dir / "busctl");
            script << "#!/bin/sh\n"
                   << "touch '" << ran_marker().string() << "'\n"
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

    const fs::path& dir() const { return m_dir; }
    bool ran() const { return fs::exists(ran_marker()); }

private:
    fs::path ran_marker() const { return m_dir / "ran"; }

    fs::path m_dir;
    std::string m_old_path;
    ScopedEnv m_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus"};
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

// Without a session bus (no address, and no bus socket in the runtime directory) nothing is asked: busctl
// would only complain on the console at every start. A bus socket in the runtime directory is asked, as
// busctl finds it there.
TEST(TraySupported, WithoutASessionBusAsksNothing) {
    StubBusctl stub("org.kde.StatusNotifierWatcher");
    const fs::path runtime_dir = stub.dir() / "runtime";
    fs::create_directories(runtime_dir);
    ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_dir.c_str());
    {
        ScopedEnv no_address("DBUS_SESSION_BUS_ADDRESS", nullptr);
        for (const std::optional<std::string>& dir :
             {std::optional<std::string>(), std::optional(runtime_dir.string())}) {
            ScopedEnv where("XDG_RUNTIME_DIR", dir ? dir->c_str() : nullptr);
            EXPECT_FALSE(halvenport::app::session_bus_present()) << dir.value_or("<no runtime directory>");
            EXPECT_FALSE(halvenport::app::tray_supported());
            EXPECT_FALSE(stub.ran());
        }
        ScopedEnv empty_address("DBUS_SESSION_BUS_ADDRESS", "");
        EXPECT_FALSE(halvenport::app::tray_supported());
        EXPECT_FALSE(stub.ran());

        const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(bus, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (runtime_dir / "bus").string();
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size());
        ASSERT_EQ(::bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_TRUE(halvenport::app::session_bus_present());
        EXPECT_TRUE(halvenport::app::tray_supported());
        EXPECT_TRUE(stub.ran());
        ::close(bus);
    }
}

TEST(TrayCreate, FailsWithoutAWatcher) {
    StubBusctl stub(std::nullopt);
    auto tray = halvenport::app::Tray::create({[] {}, [] {}});
    ASSERT_FALSE(tray);
    EXPECT_EQ(tray.error(), "System tray is not supported or no tray watcher is active on this desktop");
}
