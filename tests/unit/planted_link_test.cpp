// Anything that can write in a folder the launcher writes (a shared library folder, a mod tool, another
// program of the user's) can leave a link under the name of a file the launcher is about to create. The
// launcher's write must then go into a file of its own, never into the file the link reaches.

#include "base/atomic_file.hpp"
#include "core/content/cloud_sync.hpp"
#include "core/content/damage_record.hpp"
#include "core/content/installer.hpp"
#include "core/content/library.hpp"
#include "core/content/running_record.hpp"
#include "core/content/safe_paths.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "core/desktop/system_info.hpp"
#include "core/state/config.hpp"
#include "core/state/secrets.hpp"
#include "manifest_entries.hpp"
#include "test_env.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace halvenport {
namespace {

namespace fs = std::filesystem;
namespace cfg = core::state::config;
namespace secrets = core::state::secrets;
using namespace core::content;
using namespace core::content::cloud_sync;

void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// stat follows links, so this reads the mode of the file a link reaches. The mask drops the file
// type and keeps the permission bits. A failed stat gives 0, which fails a comparison with 0600.
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

using testing::file_entry;

// Writes through a descriptor the way the installer's transfers do.
void write_through(std::expected<base::UniqueFd, std::error_code> opened, std::string_view bytes) {
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    ASSERT_EQ(::write(opened->get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A commit of one staged file into `library`'s game "emberfold".
void commit_one_file(const fs::path& library) {
    auto layout = *InstallLayout::make(library, "emberfold");
    GameManifest manifest;
    manifest.game_id = "emberfold";
    manifest.version = "2.0.0";
    manifest.exec_linux = "bin/emberfold";
    manifest.chunking = {"fastcdc-2020", 64, 256, 1024};
    manifest.files.push_back(file_entry("bin/emberfold", "ELF"));
    // The staging folders come first, then the file, then the commit. The staged file has to match
    // the manifest's entry: both use bin/emberfold and the text ELF.
    ASSERT_TRUE(create_staging(layout).has_value());
    write_text(layout.complete_dir() / "bin/emberfold", "ELF");
    auto committed = commit_install(layout, manifest, std::nullopt, {R"({"version":"2.0.0"})", "{manifest}", "c2ln"});
    ASSERT_TRUE(committed.has_value()) << committed.error();
}

// One row of the table: both functions get the same root and have to agree on the name. If
// planted_at fell behind a renamed file, the writer would pass a symbolic link by, and the test's
// last check would find it still there.
struct Writer {
    const char* name;
    // Where the launcher creates its file, below the case's root (its folder is made by the case).
    std::function<fs::path(const fs::path& root)> planted_at;
    // The write, which must succeed.
    std::function<void(const fs::path& root)> write;
};

// Rows planted at a .tmp name cover a writer's temporary; the others plant at the name the file
// keeps or is staged under. A commit writes both the marker and the manifest's copy, so it appears
// twice, with the link at a different name each time.
const Writer kWriters[] = {
    {"a check's record of damage",
     [](const fs::path& root) { return root / "lib/emberfold/.halvenport_damaged.json.tmp"; },
     [](const fs::path& root) { ASSERT_TRUE(write_damage_record(root / "lib/emberfold", {"bin/emberfold"})); }},
    {"the install marker at a commit",
     [](const fs::path& root) { return root / "lib/emberfold/.halvenport_installed.json.tmp"; },
     [](const fs::path& root) { commit_one_file(root / "lib"); }},
    {"the manifest's copy at a commit",
     [](const fs::path& root) { return root / "lib/emberfold/.halvenport_manifest.json.tmp"; },
     [](const fs::path& root) { commit_one_file(root / "lib"); }},
    {"a running game's record",
     [](const fs::path& root) {
         // += joins the suffix to the file name itself; the / operator would make .tmp an entry
         // below it.
         return fs::path(running::RunningGameRecords(root / "games").path_of("emberfold")) += ".tmp";
     },
     [](const fs::path& root) {
         running::RunningGameRecord record;
         record.game_id = "emberfold";
         ASSERT_TRUE(running::RunningGameRecords(root / "games").write(record));
     }},
    {"the configuration", [](const fs::path& root) { return cfg::temporary_path_for(root / "config/config.json"); },
     [](const fs::path& root) {
         secrets::Vault vault;
         ASSERT_TRUE(cfg::write_config_file(cfg::default_config(), root / "config/config.json", vault));
     }},
    {"a move's journal", [](const fs::path& root) { return root / "b/.emberfold.halvenport_move.tmp"; },
     [](const fs::path& root) {
         // The move is given a source, a game file and an install marker under a, and a
         // configuration that lists both folders. The journal's link is planted in the
         // destination, b.
         write_text(root / "a/emberfold/bin/game", "binary");
         write_text(root / "a/emberfold/.halvenport_installed.json", R"({"version":"1"})");
         auto config = cfg::default_config();
         config.install_dir = root / "a";
         config.library_folders = {{root / "a", "Principal", true}, {root / "b", "Outra", false}};
         auto plan = plan_move(config, "emberfold", root / "b");
         ASSERT_TRUE(plan.has_value()) << plan.error();
         auto moved = execute_move(*plan);
         ASSERT_TRUE(moved.has_value()) << moved.error();
     }},
    {"the cloud saves' sync state",
     [](const fs::path& root) { return fs::path(*cloud_state_path(root / "data", "u1", "emberfold")) += ".tmp"; },
     [](const fs::path& root) {
         // The save call's outcome is not looked at here, so loading the one entry back shows that
         // the state was written despite the link.
         save_cloud_sync_state(CloudSyncTarget{"u1", "emberfold", std::nullopt, root / "data"}, {{"0/a.sav", "00"}});
         ASSERT_EQ(load_cloud_sync_state(CloudSyncTarget{"u1", "emberfold", std::nullopt, root / "data"}).size(), 1u);
     }},
    {"the saved system report's temporary",
     [](const fs::path& root) { return root / "logs/informacoes-do-sistema.txt.tmp"; },
     [](const fs::path& root) {
         test::ScopedEnv logs("HALVENPORT_LOGS_DIR", (root / "logs").c_str());
         ASSERT_TRUE(core::desktop::save_system_info("== Sistema ==\n"));
     }},
    {"the saved system report", [](const fs::path& root) { return root / "logs/informacoes-do-sistema.txt"; },
     [](const fs::path& root) {
         // Same call as the row above, but the link sits at the report's final name, so clearing
         // the temporary alone would not pass.
         test::ScopedEnv logs("HALVENPORT_LOGS_DIR", (root / "logs").c_str());
         ASSERT_TRUE(core::desktop::save_system_info("== Sistema ==\n"));
     }},
    {"a desktop entry", [](const fs::path& root) { return root / "applications/halvenport.desktop"; },
     [](const fs::path& root) {
         ASSERT_TRUE(core::desktop::write_launcher_desktop_entry(root / "applications/halvenport.desktop",
                                                                 "/usr/bin/halvenport", "--silent"));
     }},
    {"a staged file written whole", [](const fs::path& root) { return root / "staging/complete/bin/emberfold"; },
     [](const fs::path& root) {
         OpenDirectories dirs(root / "staging");
         // A plain open with O_CREAT and O_TRUNC would go through a symbolic or hard link and
         // empty the victim.
         write_through(dirs.open("complete/bin/emberfold", O_WRONLY | O_CREAT | O_TRUNC, 0755, true), "ELF");
     }},
    {"a staged resume point", [](const fs::path& root) { return root / "staging/partial/data.pak.part"; },
     [](const fs::path& root) {
         OpenDirectories dirs(root / "staging");
         // There is no O_TRUNC here, so a plain open would overwrite only the start: 11 bytes over
         // the victim's text would leave "first bytesown file".
         write_through(dirs.open("partial/data.pak.part", O_RDWR | O_CREAT, 0644, true), "first bytes");
     }},
};

// Each link betrays a different mistake. Through a link to nothing, O_CREAT would make
// victim.txt.new. A hard link is the same inode under a second name, so is_symlink cannot tell it,
// and only the victim's text and mode show a write through it.
const struct Plant {
    const char* name;
    void (*make)(const fs::path& victim, const fs::path& at);
} kPlants[] = {
    {"a symbolic link", [](const fs::path& victim, const fs::path& at) { fs::create_symlink(victim, at); }},
    {"a symbolic link to nothing yet",
     [](const fs::path& victim, const fs::path& at) { fs::create_symlink(fs::path(victim) += ".new", at); }},
    {"a hard link", [](const fs::path& victim, const fs::path& at) { fs::create_hard_link(victim, at); }},
};

TEST(PlantedLinks, EveryWriterLeavesWhatALinkAtItsNamePointsToUntouched) {
    for (const Writer& writer : kWriters) {
        for (const Plant& plant : kPlants) {
            SCOPED_TRACE(std::string(writer.name) + ", " + plant.name);
            // A fresh folder for each of the 36 runs (12 writers, 3 links), so that nothing left
            // by one meets the next. Victim and root share it because a hard link cannot cross
            // file systems.
            test::TempDir dir;
            const fs::path root = dir / "root";
            const fs::path victim = dir / "elsewhere/victim.txt";
            write_text(victim, "the user's own file");
            ::chmod(victim.c_str(), 0600);
            const fs::path at = writer.planted_at(root);
            fs::create_directories(at.parent_path());
            plant.make(victim, at);

            // An ASSERT that fails in a writer ends only the function it stands in, so the checks
            // below still run.
            writer.write(root);

            EXPECT_EQ(test::read_text(victim), "the user's own file");
            // The mode is checked on its own because a chmod through the link would leave the text
            // intact; 0600 differs from the 0755 and 0644 the staged rows ask for.
            EXPECT_EQ(mode_of(victim), 0600u);
            EXPECT_FALSE(fs::exists(fs::path(victim) += ".new"));
            // Whatever stays under the name is the launcher's own file, never the link.
            EXPECT_FALSE(fs::is_symlink(at));
        }
    }
}

// The helper itself: a leftover under the temporary name is removed, not reused; a target that is a
// link is replaced by the file, and what the link pointed to is left as it was.
TEST(PlantedLinks, AnAtomicWriteReplacesALinkAtItsTargetAndNeverReusesALeftover) {
    test::TempDir dir;
    write_text(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", dir / "record.json");
    write_text(dir / "record.json.tmp", "leftover of a crash");
    // Both names are taken beforehand, the target by a link and the temporary by an ordinary file.
    // open applies its mode only to a file it creates, so a reused leftover could keep older
    // permissions; the 0600 check covers that.
    ASSERT_TRUE(base::write_file_atomically(dir / "record.json", dir / "record.json.tmp", "new", 0600));
    EXPECT_FALSE(fs::is_symlink(dir / "record.json"));
    EXPECT_EQ(test::read_text(dir / "record.json"), "new");
    EXPECT_EQ(mode_of(dir / "record.json"), 0600u);
    EXPECT_EQ(test::read_text(dir / "victim"), "keep");
    // symlink_status looks at the name itself; exists on the plain path would follow a dangling
    // link and report nothing there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "record.json.tmp")));
    // A temporary in another folder than its target is refused: the rename would not be one step.
    EXPECT_EQ(base::write_file_atomically(dir / "a.json", dir / "sub/a.json.tmp", "x", 0600).error(),
              std::errc::invalid_argument);
}

}  // namespace
}  // namespace halvenport
