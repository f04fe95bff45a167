#include "core/desktop_entries.hpp"

#include "base/process.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace halvenport {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

TEST(LauncherPaths, UserBinDirFollowsXdgBinHomeThenHome) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().c_str());
    {
        ScopedEnv bin("XDG_BIN_HOME", "/opt/bin");
        EXPECT_EQ(core::user_bin_dir(), fs::path("/opt/bin"));
    }
    for (const char* ignored : {"", "relative/bin"}) {
        ScopedEnv bin("XDG_BIN_HOME", ignored);
        EXPECT_EQ(core::user_bin_dir(), home.path() / ".local" / "bin") << ignored;
    }
}

// Which program the desktop entries name, for each way APPIMAGE and APPDIR can be set.
TEST(LauncherPaths, AppImageCountsOnlyWhenTheRunningProgramComesFromIt) {
    TempDir dir;
    ScopedEnv home_env("HOME", dir.path().c_str());
    ScopedEnv bin("XDG_BIN_HOME", nullptr);
    const fs::path image = dir.path() / "launcher.AppImage";
    std::ofstream(image) << "image";
    const fs::path exe = *base::current_executable();

    struct Case {
        const char* name;
        std::optional<std::string> appimage;
        std::optional<std::string> appdir;
        bool counts;
    };
    const Case cases[] = {
        {"unset", std::nullopt, std::nullopt, false},
        {"empty", "", exe.parent_path().string(), false},
        {"relative", "launcher.AppImage", exe.parent_path().string(), false},
        {"missing file", (dir.path() / "gone.AppImage").string(), exe.parent_path().string(), false},
        {"a directory", dir.path().string(), exe.parent_path().string(), false},
        {"no APPDIR", image.string(), std::nullopt, false},
        {"APPDIR elsewhere", image.string(), dir.path().string(), false},
        {"APPDIR relative", image.string(), "usr", false},
        {"APPDIR holds the program", image.string(), exe.parent_path().string(), true},
        {"APPDIR is a parent of it", image.string(), exe.parent_path().parent_path().string() + "/", true},
        {"the program itself", exe.string(), std::nullopt, true},
    };
    for (const auto& c : cases) {
        ScopedEnv appimage("APPIMAGE", c.appimage ? c.appimage->c_str() : nullptr);
        ScopedEnv appdir("APPDIR", c.appdir ? c.appdir->c_str() : nullptr);
        const fs::path expected_exe = c.counts ? fs::path(*c.appimage) : exe;
        EXPECT_EQ(core::launcher_executable_path(), expected_exe) << c.name;
        EXPECT_EQ(core::installed_launcher_path(),
                  dir.path() / ".local" / "bin" / (c.counts ? "halvenport.AppImage" : "halvenport"))
            << c.name;
    }
}

}  // namespace
}  // namespace halvenport
