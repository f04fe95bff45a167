#include "core/desktop/desktop_entries.hpp"

#include "base/process.hpp"
#include "desktop_fixture.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

namespace halvenport {
namespace {

namespace fs = std::filesystem;
using test::DesktopHome;
using test::read_text;
using test::ScopedEnv;
using test::TempDir;

// Every file under `root` with its bytes, and every directory.
std::map<fs::path, std::string> tree_of(const fs::path& root) {
    std::map<fs::path, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries[entry.path()] = entry.is_regular_file() ? read_text(entry.path()) : std::string("(directory)");
    return entries;
}

// Each writer in turn under a side-by-side profile; says on stderr which one changed the desktop.
bool profile_leaves_the_desktop_alone() {
    DesktopHome home;
    ScopedEnv profile("HALVENPORT_PROFILE", "teste");
    const fs::path desktop = home.home() / "Desktop";
    const fs::path game = home.home() / "jogos" / "emberfold";
    fs::create_directories(desktop);
    fs::create_directories(game);
    home.name_desktop(desktop);
    // What the installed launcher put there.
    for (const fs::path& file : {home.autostart() / "halvenport.desktop", home.applications() / "halvenport.desktop",
                                 desktop / "Halvenport.desktop"}) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "installed\n";
    }
    const fs::path exe = *base::current_executable();
    const auto before = tree_of(home.home());
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"autostart on", [&] { (void)core::desktop::set_autostart(exe, true); }},
        {"autostart off", [&] { (void)core::desktop::set_autostart(exe, false); }},
        {"menu entry", [&] { (void)core::desktop::create_menu_entry(exe); }},
        {"menu entry removed", [] { core::desktop::remove_menu_entry(); }},
        {"desktop shortcut", [&] { (void)core::desktop::create_desktop_shortcut(exe); }},
        {"desktop shortcuts removed", [] { core::desktop::remove_desktop_shortcuts(); }},
        {"launcher icon", [&] { (void)core::desktop::write_launcher_icon(home.theme() / "256x256" / "apps"); }},
        {"start-up integration", [] { core::desktop::install_desktop_integration(true, true); }},
        {"game entry", [&] { (void)core::desktop::write_game_desktop_entry("emberfold", "Emberfold", game); }},
    };
    bool untouched = true;
    for (const auto& [name, action] : cases) {
        action();
        if (tree_of(home.home()) != before || !home.calls().empty()) {
            std::cerr << name << " changed the desktop\n";
            untouched = false;
        }
    }
    return untouched;
}

// A side-by-side profile shares the desktop of the installed launcher: it writes no autostart, menu,
// desktop or icon entry, and removes none of the installed one's. The profile is read once per
// process, so the cases run in a fresh one.
TEST(SideBySideProfile, WritesAndRemovesNoEntryOrIcon) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(profile_leaves_the_desktop_alone() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(LauncherPaths, UserBinDirFollowsXdgBinHomeThenHome) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().c_str());
    {
        ScopedEnv bin("XDG_BIN_HOME", "/opt/bin");
        EXPECT_EQ(core::desktop::user_bin_dir(), fs::path("/opt/bin"));
    }
    for (const char* ignored : {"", "relative/bin"}) {
        ScopedEnv bin("XDG_BIN_HOME", ignored);
        EXPECT_EQ(core::desktop::user_bin_dir(), home.path() / ".local" / "bin") << ignored;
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
        EXPECT_EQ(core::desktop::launcher_executable_path(), expected_exe) << c.name;
        EXPECT_EQ(core::desktop::installed_launcher_path(),
                  dir.path() / ".local" / "bin" / (c.counts ? "halvenport.AppImage" : "halvenport"))
            << c.name;
    }
}

std::string launcher_entry(std::string_view exec, std::string_view icon) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Halvenport\n"
           "Comment=Halvenport - Official Game Launcher by Orvek Studios\n"
           "Exec=" +
           std::string(exec) + "\nIcon=" + std::string(icon) +
           "\n"
           "Terminal=false\n"
           "Categories=Game;\n"
           "StartupWMClass=halvenport\n"
           "StartupNotify=true\n";
}

// The whole text for ordinary and awkward executable paths; every one passes the validator and
// keeps the path one argument that the desktop unquotes back to the same bytes.
TEST(LauncherEntry, GoldenTextForEachExecutable) {
    DesktopHome home;
    struct Case {
        const char* executable;
        const char* extra;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/apps/launcher.AppImage", "", R"("/opt/apps/launcher.AppImage")"},
        {"/opt/apps/launcher.AppImage", "--silent", R"("/opt/apps/launcher.AppImage" --silent)"},
        {"/home/ana/Meus Jogos/halvenport", "", R"("/home/ana/Meus Jogos/halvenport")"},
        {"/tmp/a\"b`c$d", "", R"("/tmp/a\\"b\\`c\\$d")"},
        {"/tmp/back\\slash/x", "", R"("/tmp/back\\\\slash/x")"},
        {"/tmp/100%f/x", "--silent", R"("/tmp/100%%f/x" --silent)"},
    };
    for (const auto& c : cases) {
        const fs::path target = home.home() / "entry.desktop";
        ASSERT_TRUE(core::desktop::write_launcher_desktop_entry(target, c.executable, c.extra)) << c.executable;
        EXPECT_EQ(read_text(target), launcher_entry(c.exec, "halvenport")) << c.executable;
        EXPECT_EQ(test::desktop_file_complaints(target), "") << c.executable;
        EXPECT_EQ(test::file_mode(target), 0755u);
    }
}

bool is_launcher_icon(const fs::path& file) {
    const auto icon = core::desktop::launcher_icon_png();
    return read_text(file) == std::string(reinterpret_cast<const char*>(icon.data()), icon.size());
}

TEST(LauncherEntry, BuiltInIconsAre256PixelRgbaPngs) {
    for (const auto icon : {core::desktop::launcher_icon_png(), core::desktop::game_icon_png()}) {
        ASSERT_GT(icon.size(), 33u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon.data()), 8), "\x89PNG\r\n\x1a\n");
        const auto be32 = [&](std::size_t at) {
            return (unsigned(icon[at]) << 24) | (unsigned(icon[at + 1]) << 16) | (unsigned(icon[at + 2]) << 8) |
                   unsigned(icon[at + 3]);
        };
        EXPECT_EQ(be32(16), 256u);  // IHDR width
        EXPECT_EQ(be32(20), 256u);  // IHDR height
        EXPECT_EQ(icon[24], 8);     // bit depth
        EXPECT_EQ(icon[25], 6);     // RGBA
    }
}

TEST(DesktopIntegration, WritesIconsMenuEntryAndAutostartThenRefreshesTheCaches) {
    DesktopHome home;
    core::desktop::install_desktop_integration(true, true);

    for (const char* size : {"256x256", "128x128", "64x64", "48x48", "32x32"})
        EXPECT_TRUE(is_launcher_icon(home.theme() / size / "apps" / "halvenport.png")) << size;
    EXPECT_TRUE(is_launcher_icon(home.data() / "pixmaps" / "halvenport.png"));

    const std::string exe = base::current_executable()->string();
    const std::string icon = (home.theme() / "256x256" / "apps" / "halvenport.png").string();
    EXPECT_EQ(read_text(home.applications() / "halvenport.desktop"), launcher_entry("\"" + exe + "\"", icon));
    EXPECT_EQ(read_text(home.autostart() / "halvenport.desktop"), launcher_entry("\"" + exe + "\" --silent", icon));
    EXPECT_EQ(test::desktop_file_complaints(home.applications() / "halvenport.desktop"), "");
    EXPECT_EQ(home.calls(), (std::vector<std::string>{"update-desktop-database " + home.applications().string(),
                                                      "gtk-update-icon-cache -f -t " + home.theme().string()}));
}

TEST(DesktopIntegration, BothFlagsClearKeepTheMenuEntryAndRemoveTheAutostartEntry) {
    DesktopHome home;
    ASSERT_TRUE(core::desktop::create_menu_entry("/opt/halvenport"));
    ASSERT_TRUE(core::desktop::set_autostart("/opt/halvenport", true));
    core::desktop::install_desktop_integration(false, false);
    EXPECT_TRUE(fs::exists(home.applications() / "halvenport.desktop"));
    EXPECT_FALSE(fs::exists(home.autostart() / "halvenport.desktop"));
    EXPECT_EQ(home.calls(), std::vector<std::string>{"gtk-update-icon-cache -f -t " + home.theme().string()});
}

TEST(LauncherEntry, IconIsTheThemeNameUntilTheIconFileExists) {
    DesktopHome home;
    ASSERT_TRUE(core::desktop::create_menu_entry("/opt/halvenport"));
    EXPECT_EQ(read_text(home.applications() / "halvenport.desktop"),
              launcher_entry("\"/opt/halvenport\"", "halvenport"));

    ASSERT_TRUE(core::desktop::write_launcher_icon(home.theme() / "256x256" / "apps"));
    ASSERT_TRUE(core::desktop::create_menu_entry("/opt/halvenport"));
    EXPECT_EQ(read_text(home.applications() / "halvenport.desktop"),
              launcher_entry("\"/opt/halvenport\"", (home.theme() / "256x256/apps/halvenport.png").string()));
}

TEST(LauncherEntry, RemovingTheMenuEntryRefreshesTheDatabaseOnlyWhenOneWasThere) {
    DesktopHome home;
    core::desktop::remove_menu_entry();
    EXPECT_TRUE(home.calls().empty());

    ASSERT_TRUE(core::desktop::create_menu_entry("/opt/halvenport"));
    core::desktop::remove_menu_entry();
    EXPECT_FALSE(fs::exists(home.applications() / "halvenport.desktop"));
    EXPECT_EQ(home.calls(), std::vector<std::string>{"update-desktop-database " + home.applications().string()});
}

TEST(LauncherEntry, DisablingAutostartWithoutAnEntrySucceedsAndCreatesNothing) {
    DesktopHome home;
    EXPECT_TRUE(core::desktop::set_autostart("/opt/halvenport", false));
    EXPECT_FALSE(fs::exists(home.autostart()));
}

// A regular file where a directory belongs: the write's error comes back (root ignores permissions).
TEST(LauncherEntry, BlockedDirectoriesReturnTheErrorAndRunNothing) {
    DesktopHome home;
    fs::create_directories(home.data());
    fs::create_directories(home.config());
    std::ofstream(home.applications()) << "not a directory";
    std::ofstream(home.autostart()) << "not a directory";
    EXPECT_FALSE(core::desktop::create_menu_entry("/opt/halvenport"));
    EXPECT_FALSE(core::desktop::set_autostart("/opt/halvenport", true));
    EXPECT_FALSE(core::desktop::write_launcher_desktop_entry(home.applications() / "x.desktop", "/opt/halvenport", ""));
    EXPECT_TRUE(home.calls().empty());
}

TEST(DesktopShortcut, GoesIntoTheNamedDesktopOrHomeDesktopOnlyWhenItExists) {
    struct Case {
        const char* name;
        const char* named;  // the user-dirs entry below the home, or none
        bool create_named;
        bool create_home_desktop;
        const char* expected;  // where the shortcut lands, below the home, or none
    };
    const Case cases[] = {
        {"named and present", "Área de Trabalho", true, true, "Área de Trabalho"},
        {"named but missing", "Área de Trabalho", false, true, nullptr},
        {"not named, ~/Desktop present", nullptr, false, true, "Desktop"},
        {"not named, no ~/Desktop", nullptr, false, false, nullptr},
    };
    for (const auto& c : cases) {
        DesktopHome home;
        if (c.named) home.name_desktop(home.home() / c.named);
        if (c.create_named) fs::create_directories(home.home() / c.named);
        if (c.create_home_desktop) fs::create_directories(home.home() / "Desktop");
        EXPECT_TRUE(core::desktop::create_desktop_shortcut("/opt/halvenport")) << c.name;
        for (const char* dir : {"Área de Trabalho", "Desktop"}) {
            const bool expected = c.expected && std::string_view(c.expected) == dir;
            EXPECT_EQ(fs::exists(home.home() / dir / "Halvenport.desktop"), expected) << c.name << " " << dir;
        }
    }
}

TEST(DesktopShortcut, RemovalUsesOnlyTheNamedDesktop) {
    DesktopHome home;
    fs::create_directories(home.home() / "Desktop");
    std::ofstream(home.home() / "Desktop" / "Halvenport.desktop") << "kept";
    core::desktop::remove_desktop_shortcuts();
    EXPECT_TRUE(fs::exists(home.home() / "Desktop" / "Halvenport.desktop")) << "no fallback without a named desktop";

    const fs::path desk = home.home() / "Mesa";
    fs::create_directories(desk);
    home.name_desktop(desk);
    for (const char* name : {"Halvenport.desktop", "Halvenport.lnk", "Halvenport.command", "Other.desktop"})
        std::ofstream(desk / name) << "x";
    core::desktop::remove_desktop_shortcuts();
    EXPECT_EQ(std::distance(fs::directory_iterator(desk), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(desk / "Other.desktop"));
}

TEST(InstallerOptions, OnlyExactlyTrueOrOneTurnsAnOptionOn) {
    struct Case {
        std::vector<std::string> args;
        bool start_with_system;
        bool auto_update;
    };
    // Loaded values: both on; the first argument with a prefix decides.
    const Case cases[] = {
        {{"--apply-installer-options"}, true, true},
        {{"--autostart=yes", "--auto-update=TRUE"}, false, false},
        {{"--autostart=", "--auto-update=0"}, false, false},
        {{"--autostart=1", "--auto-update=true"}, true, true},
        {{"--autostart=true", "--autostart=false"}, true, true},
        {{"--auto-update=false"}, true, false},
    };
    for (const auto& c : cases) {
        core::state::config::LauncherConfig settings;
        settings.start_with_system = true;
        settings.auto_update = true;
        settings.menu_shortcut = false;
        core::desktop::apply_installer_choices(settings, c.args);
        EXPECT_EQ(settings.start_with_system, c.start_with_system) << c.args.back();
        EXPECT_EQ(settings.auto_update, c.auto_update) << c.args.back();
        EXPECT_TRUE(settings.setup_completed);
        EXPECT_FALSE(settings.menu_shortcut) << "not the installer's to change";
    }
}

TEST(InstallerOptions, AutostartEntryFollowsTheFinalChoice) {
    DesktopHome home;
    ASSERT_TRUE(core::desktop::apply_installer_options({"halvenport", "--apply-installer-options", "--autostart=1"}));
    const std::string exe = base::current_executable()->string();
    EXPECT_NE(read_text(home.autostart() / "halvenport.desktop").find("Exec=\"" + exe + "\" --silent\n"),
              std::string::npos);
    ASSERT_TRUE(core::desktop::apply_installer_options({"halvenport", "--apply-installer-options", "--autostart=yes"}));
    EXPECT_FALSE(fs::exists(home.autostart() / "halvenport.desktop"));
}

std::string game_entry(std::string_view name, std::string_view exec, std::string_view icon, std::string_view wm_class) {
    return "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nComment=Jogar " + std::string(name) +
           " através do Halvenport\nExec=" + std::string(exec) + "\nIcon=" + std::string(icon) +
           "\nTerminal=false\nCategories=Game;\nStartupWMClass=" + std::string(wm_class) + "\nStartupNotify=true\n";
}

void write_png(const fs::path& file, std::string_view tag) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n" << tag;
}

// Which picture becomes the entry's icon, and that a picture of the game lands in the theme under the id.
TEST(GameEntry, IconCandidatesInOrderAndTheFoundPictureGoesIntoTheTheme) {
    struct Case {
        const char* name;
        std::vector<std::string> pictures;  // below the game directory; "THEME" is the theme's icon of the id
        const char* theme_copy_of;          // which picture the theme then holds, or none
    };
    const Case cases[] = {
        {"thumbnail wins over the loose icon", {"assets/thumbnail.png", "icon.png"}, "assets/thumbnail.png"},
        {"assets icon first", {"icon.png", "assets/icons/emberfold_256.png", "assets/icon.png"}, "assets/icon.png"},
        {"branding",
         {"assets/branding/emberfold_icon.png", "assets/thumbnail.png"},
         "assets/branding/emberfold_icon.png"},
        {"only the theme's own", {"THEME"}, "THEME"},
        {"nothing", {}, nullptr},
    };
    for (const auto& c : cases) {
        DesktopHome home;
        const fs::path game = home.home() / "Games" / "the-gloam";
        const fs::path theme_icon = home.theme() / "256x256" / "apps" / "the-gloam.png";
        for (const auto& picture : c.pictures) write_png(picture == "THEME" ? theme_icon : game / picture, picture);
        ASSERT_TRUE(core::desktop::write_game_desktop_entry("the-gloam", "The Gloam", game)) << c.name;

        const std::string icon =
            c.theme_copy_of ? "the-gloam" : (home.theme() / "256x256" / "apps" / "halvenport.png").string();
        const std::string exec = "\"" + base::current_executable()->string() + "\" --launch the-gloam";
        const fs::path entry = home.applications() / "the-gloam.desktop";
        EXPECT_EQ(read_text(entry), game_entry("The Gloam", exec, icon, "the-gloam")) << c.name;
        EXPECT_EQ(test::file_mode(entry), 0755u);
        EXPECT_EQ(test::desktop_file_complaints(entry), "") << c.name;
        if (c.theme_copy_of)
            EXPECT_NE(read_text(theme_icon).find(c.theme_copy_of), std::string::npos) << c.name;
        else
            EXPECT_FALSE(fs::exists(theme_icon)) << c.name;
        EXPECT_FALSE(fs::exists(home.theme() / "256x256" / "apps" / "halvenport.png")) << c.name;
        EXPECT_EQ(home.calls(), (std::vector<std::string>{"update-desktop-database " + home.applications().string(),
                                                          "gtk-update-icon-cache -f -t " + home.theme().string()}))
            << c.name;
    }
}

TEST(GameEntry, TheCataloguesOwnGameGetsTheBuiltInIconOnce) {
    DesktopHome home;
    const fs::path game = home.home() / "Games" / "emberfold";
    fs::create_directories(game);
    const auto builtin = core::desktop::game_icon_png();
    const std::string png(reinterpret_cast<const char*>(builtin.data()), builtin.size());

    ASSERT_TRUE(core::desktop::write_game_desktop_entry("emberfold", "Emberfold", game));
    for (const char* size : {"256x256", "128x128", "64x64", "48x48", "32x32", "16x16"}) {
        EXPECT_EQ(read_text(home.theme() / size / "apps" / "emberfold.png"), png) << size;
        EXPECT_EQ(read_text(home.theme() / size / "apps" / "brindlemoor-client.png"), png) << size;
    }
    EXPECT_EQ(read_text(game / "assets" / "icon.png"), png);
    EXPECT_NE(read_text(home.applications() / "emberfold.desktop").find("\nIcon=emberfold\n"), std::string::npos);

    fs::remove_all(home.theme() / "16x16");
    ASSERT_TRUE(core::desktop::write_game_desktop_entry("emberfold", "Emberfold", game));
    EXPECT_FALSE(fs::exists(home.theme() / "16x16")) << "the game's own assets/icon.png is found first now";
}

// Names and ids that need escaping stay one value on one line, and the desktop copy is named after
// the display name only when that is one plain file name.
TEST(GameEntry, EscapedNamesAndIdsAndTheDesktopCopy) {
    struct Case {
        std::string id;
        std::string name;
        std::string name_value;  // as the entry writes it
        std::string exec_id;     // the id as the Exec line carries it
        const char* copy;        // the desktop copy's file name, or none
    };
    const Case cases[] = {
        {"moss-and-stone", "Moss & Stone", "Moss & Stone", "moss-and-stone", "Moss & Stone.desktop"},
        {"line", "Primeira\nSegunda", "Primeira\\nSegunda", "line", "Primeira\nSegunda.desktop"},
        {"slash", "AC/DC", "AC/DC", "slash", nullptr},
        {"own-name", "Halvenport", "Halvenport", "own-name", nullptr},
        {"odd \"id\" `x` $y \\z 100%", "Odd\tTab\\", "Odd\\tTab\\\\", R"("odd \\"id\\" \\`x\\` \\$y \\\\z 100%%")",
         "Odd\tTab\\.desktop"},
    };
    for (const auto& c : cases) {
        DesktopHome home;
        const fs::path desk = home.home() / "Mesa";
        fs::create_directories(desk);
        home.name_desktop(desk);
        ASSERT_TRUE(core::desktop::write_game_desktop_entry(c.id, c.name, home.home() / "Games" / c.id)) << c.id;

        const fs::path entry = home.applications() / (c.id + ".desktop");
        const std::string text = read_text(entry);
        EXPECT_NE(text.find("\nName=" + c.name_value + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\" --launch " + c.exec_id + "\n"), std::string::npos) << text;
        EXPECT_EQ(test::desktop_file_complaints(entry), "") << c.id;
        if (c.copy) {
            EXPECT_EQ(read_text(desk / c.copy), text) << c.id;
            EXPECT_EQ(test::file_mode(desk / c.copy), 0755u);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(desk), fs::directory_iterator()), c.copy ? 1 : 0) << c.id;
    }
}

TEST(GameEntry, IdsThatCannotNameAnEntryAreSkipped) {
    DesktopHome home;
    for (const char* id : {"halvenport", "a/b", "", "..", "downloading"})
        EXPECT_TRUE(core::desktop::write_game_desktop_entry(id, "Jogo", home.home() / "Games" / "x")) << id;
    EXPECT_FALSE(fs::exists(home.applications()));
    EXPECT_TRUE(home.calls().empty());
}

TEST(GameEntry, LegacyEntriesGoAndAFailedWriteStopsEverything) {
    {
        DesktopHome home;
        fs::create_directories(home.applications());
        for (const char* legacy : {"halvenport-lanterns.desktop", "brindlemoor-client.desktop", "other.desktop"})
            std::ofstream(home.applications() / legacy) << "old";
        ASSERT_TRUE(
            core::desktop::write_game_desktop_entry("lanterns", "Lanterns", home.home() / "Games" / "lanterns"));
        EXPECT_FALSE(fs::exists(home.applications() / "halvenport-lanterns.desktop"));
        EXPECT_FALSE(fs::exists(home.applications() / "brindlemoor-client.desktop"));
        EXPECT_TRUE(fs::exists(home.applications() / "other.desktop"));
    }
    DesktopHome home;
    fs::create_directories(home.data());
    std::ofstream(home.applications()) << "not a directory";
    EXPECT_FALSE(core::desktop::write_game_desktop_entry("lanterns", "Lanterns", home.home() / "Games" / "lanterns"));
    EXPECT_TRUE(home.calls().empty());
}

TEST(GameEntry, RefreshWritesEntriesOnlyForGamesWithTheInstallMarker) {
    DesktopHome home;
    core::state::config::LauncherConfig config;
    config.install_dir = home.home() / "Games";
    api::GameEntry marked{.id = "lanterns", .name = "Lanterns"};
    api::GameEntry unmarked{.id = "cinder-road", .name = "Cinder Road"};
    fs::create_directories(config.install_dir / "cinder-road");
    core::desktop::refresh_game_desktop_entries(config, {unmarked});
    EXPECT_FALSE(fs::exists(home.applications()));
    EXPECT_TRUE(home.calls().empty());

    fs::create_directories(config.install_dir / "lanterns");
    std::ofstream(config.install_dir / "lanterns" / ".halvenport_installed.json") << "not read";
    core::desktop::refresh_game_desktop_entries(config, {unmarked, marked});
    EXPECT_TRUE(fs::exists(home.applications() / "lanterns.desktop"));
    EXPECT_FALSE(fs::exists(home.applications() / "cinder-road.desktop"));
}

}  // namespace
}  // namespace halvenport
