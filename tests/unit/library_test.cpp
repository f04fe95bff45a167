#include "core/content/library.hpp"
#include "core/content/activity.hpp"
#include "core/content/safe_paths.hpp"
#include "sync_calls.hpp"
#include "syscall_faults.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;
using halvenport::test::ScopedEnv;
using state::config::LauncherConfig;
using state::config::LibraryFolder;

class LibraryFolders : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = halvenport::test::process_temp_dir() /
                 ("hp_library_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "a");
        fs::create_directories(m_root / "b");
        m_config.install_dir = m_root / "a";
        m_config.library_folders = {{m_root / "a", "Principal", true}, {m_root / "b", "Secundária", false}};
    }
    void TearDown() override { fs::remove_all(m_root); }
    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Every regular file below `dir` with its text, by relative path.
    static std::map<std::string, std::string> tree_of(const fs::path& dir) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            files[fs::relative(entry.path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    fs::path m_root;
    state::config::LauncherConfig m_config;
};

TEST_F(LibraryFolders, GameDirectoryPrefersRecordedLocationThenAnyFolderThenDefault) {
    EXPECT_EQ(game_install_dir(m_config, "emberfold"), m_root / "a" / "emberfold");
    fs::create_directories(m_root / "b" / "emberfold");
    EXPECT_EQ(game_install_dir(m_config, "emberfold"), m_root / "b" / "emberfold");
    EXPECT_EQ(game_library_folder(m_config, "emberfold"), m_root / "b");
    fs::create_directories(m_root / "c" / "emberfold");
    m_config.game_locations["emberfold"] = m_root / "c";
    EXPECT_EQ(game_install_dir(m_config, "emberfold"), m_root / "c" / "emberfold");
    // A recorded location whose directory is gone falls back to the folders.
    m_config.game_locations["emberfold"] = m_root / "gone";
    EXPECT_EQ(game_install_dir(m_config, "emberfold"), m_root / "b" / "emberfold");
}

TEST_F(LibraryFolders, DefaultsAndListing) {
    EXPECT_EQ(default_library_path(m_config), m_root / "a");
    m_config.library_folders[0].is_default = false;
    EXPECT_EQ(default_library_path(m_config), m_root / "a");  // first folder
    m_config.library_folders[1].is_default = true;
    EXPECT_EQ(default_library_path(m_config), m_root / "b");
    m_config.library_folders.clear();
    EXPECT_EQ(default_library_path(m_config), m_root / "a");  // install_dir
    auto listed = list_library_folders(m_config);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], (state::config::LibraryFolder{m_root / "a", "Biblioteca Padrão", true}));
}

TEST_F(LibraryFolders, InstalledGamesAreNonEmptyDirectoriesInOrder) {
    write(m_root / "a" / "the-gloam" / "x", "1");
    fs::create_directories(m_root / "a" / "emberfold");  // empty: not installed
    write(m_root / "a" / "zephyr" / "y", "1");
    EXPECT_EQ(installed_games_in_folder(m_root / "a", {"zephyr", "emberfold", "the-gloam", "..", ""}),
              (std::vector<std::string>{"zephyr", "the-gloam"}));
}

TEST_F(LibraryFolders, AddRefusesDuplicatesAndNamesTheFolder) {
    EXPECT_EQ(add_library_folder(m_config, m_root / "a" / "", std::nullopt).error(), kFolderAlreadyAddedText);
    EXPECT_EQ(add_library_folder(m_config, m_root / "b" / ".", std::nullopt).error(), kFolderAlreadyAddedText);
    ASSERT_TRUE(add_library_folder(m_config, m_root / "new" / "Jogos", std::nullopt).has_value());
    EXPECT_TRUE(fs::is_directory(m_root / "new" / "Jogos"));
    EXPECT_EQ(m_config.library_folders.back(),
              (state::config::LibraryFolder{fs::canonical(m_root / "new" / "Jogos"), "Jogos", false}));
    ASSERT_TRUE(add_library_folder(m_config, m_root / "c", "Meu SSD").has_value());
    EXPECT_EQ(m_config.library_folders.back().label, "Meu SSD");
    state::config::LauncherConfig empty;
    ASSERT_TRUE(add_library_folder(empty, m_root / "first", std::nullopt).has_value());
    EXPECT_TRUE(empty.library_folders.front().is_default);
}

TEST_F(LibraryFolders, RemoveRefusesTheLastFolderAndFoldersHoldingGames) {
    m_config.game_locations["emberfold"] = m_root / "b";
    fs::create_directories(m_root / "b" / "emberfold");
    auto installed = remove_library_folder(m_config, m_root / "b");
    EXPECT_EQ(
        installed.error(),
        "Não é possível remover: o jogo 'emberfold' está instalado nesta pasta. Mova ou desinstale o jogo antes.");
    m_config.game_locations["emberfold"] = m_root / "elsewhere";
    EXPECT_EQ(remove_library_folder(m_config, m_root / "b").error(),
              "Não é possível remover: o jogo 'emberfold' está localizado nesta pasta.");
    fs::remove_all(m_root / "b" / "emberfold");
    // Removing the default folder makes the first remaining one default and the install dir.
    ASSERT_TRUE(remove_library_folder(m_config, m_root / "a").has_value());
    ASSERT_EQ(m_config.library_folders.size(), 1u);
    EXPECT_TRUE(m_config.library_folders[0].is_default);
    EXPECT_EQ(m_config.install_dir, m_root / "b");
    EXPECT_EQ(remove_library_folder(m_config, m_root / "b").error(), kOnlyFolderText);
}

TEST_F(LibraryFolders, SetDefaultMatchesComponentWise) {
    ASSERT_TRUE(set_default_library_folder(m_config, m_root / "b" / "").has_value());
    EXPECT_FALSE(m_config.library_folders[0].is_default);
    EXPECT_TRUE(m_config.library_folders[1].is_default);
    EXPECT_EQ(m_config.install_dir, m_root / "b");
    // An unknown folder leaves the default where it was.
    EXPECT_EQ(set_default_library_folder(m_config, m_root / "zzz").error(), kFolderNotFoundText);
    EXPECT_TRUE(m_config.library_folders[1].is_default);
    EXPECT_EQ(m_config.install_dir, m_root / "b");
}

TEST_F(LibraryFolders, MoveCopiesChecksThenRemovesTheSourceAndRecordsTheLocation) {
    write(m_root / "a" / "emberfold" / "bin" / "game", "binary");
    write(m_root / "a" / "emberfold" / ".halvenport_installed.json", R"({"version":"1"})");
    write(m_root / "outside" / "secret.txt", "not part of the game");
    fs::create_directory_symlink(m_root / "outside", m_root / "a" / "emberfold" / "link");
    auto plan = plan_move(m_config, "emberfold", m_root / "b");
    ASSERT_TRUE(plan.has_value()) << plan.error();
    ASSERT_TRUE(execute_move(*plan).has_value());
    record_move(m_config, *plan);
    EXPECT_FALSE(fs::exists(m_root / "a" / "emberfold"));
    EXPECT_EQ(m_config.game_locations["emberfold"], m_root / "b");
    EXPECT_EQ(game_install_dir(m_config, "emberfold"), m_root / "b" / "emberfold");
    std::ifstream moved(m_root / "b" / "emberfold" / "bin" / "game");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "binary");
    // The planted link was moved as a link; what it pointed to was neither copied nor removed.
    EXPECT_TRUE(fs::is_symlink(m_root / "b" / "emberfold" / "link"));
    EXPECT_TRUE(fs::exists(m_root / "outside" / "secret.txt"));

    // Moving to where it already is would move nothing: refused, so nothing can report a move.
    for (const fs::path& same : {m_root / "b", m_root / "b/", m_root / "a" / ".." / "b"})
        EXPECT_EQ(plan_move(m_config, "emberfold", same).error(), kAlreadyInFolderText) << same;
    EXPECT_EQ(tree_of(m_root / "b" / "emberfold").at("bin/game"), "binary");
}

// A library folder may not share its place with a game: a staging folder or a folder inside one, or a
// folder inside an installed game's directory, is refused; their neighbours are fine.
TEST_F(LibraryFolders, AFolderInsideAStagingFolderOrAGameIsNoLibraryFolder) {
    write(m_root / "a" / "emberfold" / ".halvenport_installed.json", R"({"version":"1"})");
    write(m_root / "c" / "the-gloam" / "data", "x");
    m_config.game_locations["the-gloam"] = m_root / "c";
    fs::create_directories(m_root / "a" / "downloading" / "emberfold");
    fs::create_directory_symlink(m_root / "a" / "downloading", m_root / "staging-link");
    const std::string in_emberfold =
        "Esta pasta fica dentro da pasta de instalação do jogo 'emberfold' e não pode ser "
        "uma pasta de biblioteca. Escolha outra pasta.";
    struct Case {
        fs::path path;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {m_root / "a" / "downloading", std::string(kStagingFolderText)},
        {m_root / "b" / "downloading/", std::string(kStagingFolderText)},
        {m_root / "a" / "downloading" / "emberfold" / "novo", std::string(kStagingFolderText)},
        {m_root / "staging-link", std::string(kStagingFolderText)},
        {m_root / "a" / "emberfold", in_emberfold},
        {m_root / "a" / "emberfold" / "mods", in_emberfold},
        {m_root / "b" / ".." / "a" / "emberfold" / "saves", in_emberfold},
        {m_root / "c" / "the-gloam" / "extra",
         "Esta pasta fica dentro da pasta de instalação do jogo 'the-gloam' e não pode ser uma pasta de biblioteca. "
         "Escolha outra pasta."},
        {m_root / "a", std::nullopt},
        {m_root / "a" / "downloading-antigo", std::nullopt},
        {m_root / "a" / "jogos", std::nullopt},
        {m_root / "c", std::nullopt},
    };
    const auto refusal = [](const std::expected<void, std::string>& result) {
        return result ? std::nullopt : std::optional(result.error());
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(check_library_folder(m_config, c.path)), c.refused) << c.path;
        if (!c.refused) continue;
        // Adding it is refused the same way, and the folders stay as they were.
        const auto before = m_config.library_folders;
        EXPECT_EQ(refusal(add_library_folder(m_config, c.path, std::nullopt)), c.refused) << c.path;
        EXPECT_EQ(refusal(use_as_default_library_folder(m_config, c.path)), c.refused) << c.path;
        EXPECT_EQ(m_config.library_folders, before) << c.path;
        EXPECT_EQ(m_config.install_dir, m_root / "a") << c.path;
    }
}

// The launcher's own folders hold its own files: its data folder itself, and its configuration, cache and
// logs folders with everything inside them, are refused; the default library inside the data folder and
// the per-user bases around them are fine.
TEST_F(LibraryFolders, TheLaunchersOwnFoldersAreNoLibraryFolders) {
    ScopedEnv data("XDG_DATA_HOME", (m_root / "share").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (m_root / "config").c_str());
    ScopedEnv cache("XDG_CACHE_HOME", (m_root / "cache").c_str());
    ScopedEnv logs("HALVENPORT_LOGS_DIR", nullptr);
    fs::create_directories(m_root / "share" / "halvenport" / "logs");
    fs::create_directory_symlink(m_root / "share" / "halvenport", m_root / "data-link");
    const auto text = [](std::string_view what) {
        return "Esta pasta guarda " + std::string(what) +
               " do Halvenport e não pode ser uma pasta de biblioteca. Escolha outra pasta.";
    };
    struct Case {
        fs::path path;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {m_root / "share" / "halvenport", text("os dados")},
        {m_root / "share" / "halvenport/", text("os dados")},
        {m_root / "data-link", text("os dados")},
        {m_root / "share" / "halvenport" / "logs", text("os registros")},
        {m_root / "share" / "halvenport" / "logs" / "games", text("os registros")},
        {m_root / "config" / "halvenport", text("as configurações")},
        {m_root / "config" / "halvenport" / "profiles" / "teste", text("as configurações")},
        {m_root / "cache" / "halvenport", text("o cache")},
        {m_root / "cache" / "halvenport" / "images", text("o cache")},
        {m_root / "share" / "halvenport" / "games", std::nullopt},
        {m_root / "share", std::nullopt},
        {m_root / "config", std::nullopt},
        {m_root / "cache" / "outro", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = check_library_folder(m_config, c.path);
        EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), c.refused) << c.path;
    }

    // A logs folder set for the process is refused, and so is still the standard one, which other
    // starts of the launcher write to.
    ScopedEnv moved("HALVENPORT_LOGS_DIR", (m_root / "registros").c_str());
    EXPECT_EQ(check_library_folder(m_config, m_root / "registros" / "jogos").error(), text("os registros"));
    EXPECT_EQ(check_library_folder(m_config, m_root / "share" / "halvenport" / "logs").error(), text("os registros"));
}

namespace {

// Under a side-by-side profile, every profile's log folder is refused; says on stderr which was taken.
bool profile_refuses_every_log_folder() {
    const fs::path root = halvenport::test::process_temp_dir() / "hp_library_profile_logs";
    fs::remove_all(root);
    ScopedEnv profile("HALVENPORT_PROFILE", "teste");
    ScopedEnv data("XDG_DATA_HOME", (root / "share").c_str());
    ScopedEnv config_home("XDG_CONFIG_HOME", (root / "config").c_str());
    ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").c_str());
    ScopedEnv logs("HALVENPORT_LOGS_DIR", nullptr);
    const fs::path standard = root / "share" / "halvenport" / "logs";
    fs::create_directories(standard / "profiles" / "teste");
    LauncherConfig config;
    config.install_dir = root / "share" / "halvenport" / "games";
    const std::string refused =
        "Esta pasta guarda os registros do Halvenport e não pode ser uma pasta de biblioteca. "
        "Escolha outra pasta.";
    const std::pair<fs::path, bool> cases[] = {
        {standard, true},
        {standard / "games", true},
        {standard / "profiles" / "teste", true},
        {standard / "profiles" / "outro", true},
        {root / "share" / "halvenport" / "games", false},
    };
    bool ok = true;
    for (const auto& [path, refuse] : cases) {
        const auto result = check_library_folder(config, path);
        const bool as_expected = refuse ? !result && result.error() == refused : result.has_value();
        if (!as_expected) std::cerr << path << (result ? " was accepted" : " was refused: " + result.error()) << "\n";
        ok = ok && as_expected;
    }
    fs::remove_all(root);
    return ok;
}

}  // namespace

// The profile is read once per process, so the cases run in a fresh one.
TEST(SideBySideProfileFolders, EveryProfilesLogFolderIsNoLibraryFolder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(profile_refuses_every_log_folder() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(LibraryFolders, MoveRefusals) {
    write(m_root / "a" / "emberfold" / "data", "x");
    for (std::string_view id : {"", "..", ".", "downloading", "a/b"})
        EXPECT_EQ(plan_move(m_config, id, m_root / "b").error(), kInvalidGameIdText) << id;
    EXPECT_EQ(plan_move(m_config, "the-gloam", m_root / "b").error(), kNotInstalledAtSourceText);
    write(m_root / "b" / "emberfold" / "other", "y");
    EXPECT_EQ(plan_move(m_config, "emberfold", m_root / "b").error(), kTargetNotEmptyText);
    EXPECT_FALSE(plan_move(m_config, "emberfold", m_root / "a" / "emberfold" / "inner").has_value());

    // A move while the game downloads is refused by the engine's records.
    ContentActivity activity;
    auto download = activity.begin_download("emberfold", {});
    EXPECT_EQ(activity.begin_move("emberfold").error(), kBusyWithDownloadText);
}

TEST_F(LibraryFolders, FailedCopyLeavesTheSourceAndRemovesThePartialCopy) {
    write(m_root / "a" / "emberfold" / "one", std::string(1000, '1'));
    write(m_root / "a" / "emberfold" / "two", std::string(1000, '2'));
    auto plan = plan_move(m_config, "emberfold", m_root / "b");
    ASSERT_TRUE(plan.has_value());
    // The copy stops after its first file (as a full disk or a cancel would).
    auto result = execute_move(*plan, [](std::uint64_t) { return false; });
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(fs::exists(m_root / "b" / "emberfold"));
    EXPECT_TRUE(fs::exists(m_root / "a" / "emberfold" / "one"));
    EXPECT_TRUE(fs::exists(m_root / "a" / "emberfold" / "two"));
}

// A game of one file several pieces long, stopped part-way into that file (as a quit stops it): the copy
// sees the stop within the piece it is copying, not at the file's end, so a quit during a large file keeps
// its bound. The partial copy and its journal go, and the source stays whole. The same holds where the
// kernel cannot copy between the two folders and the bytes go through plain reads and writes.
TEST_F(LibraryFolders, AMoveStoppedInsideALargeFileStopsWithinAPieceAndLeavesTheSourceWhole) {
    const fs::path world = m_root / "a" / "emberfold" / "data" / "world.pak";
    std::string pattern;
    for (int block = 0; block < 3 * static_cast<int>(kCopyPieceBytes >> 20); ++block)
        pattern += std::string(1 << 20, static_cast<char>('a' + block));
    pattern += "the last bytes";
    write(world, pattern);
    write(m_root / "a" / "emberfold" / "bin" / "game", "binary");
    auto bytes_of = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(fs::file_size(path), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };

    for (const bool kernel_copies : {true, false}) {
        SCOPED_TRACE(kernel_copies ? "copied by the kernel" : "copied by reads and writes");
        if (!kernel_copies) halvenport::test::refuse_kernel_copies(EXDEV);
        auto plan = plan_move(m_config, "emberfold", m_root / "b");
        ASSERT_TRUE(plan.has_value()) << plan.error();
        std::vector<std::uint64_t> seen;
        auto result = execute_move(*plan, [&](std::uint64_t done) {
            seen.push_back(done);
            return done < kCopyPieceBytes;
        });
        halvenport::test::allow_kernel_copies();

        EXPECT_FALSE(result.has_value());
        ASSERT_FALSE(seen.empty());
        // Stopped at the first question past the mark, at most one piece later, and asked nothing after.
        EXPECT_GE(seen.back(), kCopyPieceBytes);
        EXPECT_LE(seen.back(), 2 * kCopyPieceBytes);
        EXPECT_TRUE(
            std::all_of(seen.begin(), seen.end() - 1, [&](std::uint64_t done) { return done < kCopyPieceBytes; }));
        EXPECT_FALSE(fs::exists(m_root / "b" / "emberfold"));
        EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
        EXPECT_TRUE(bytes_of(world) == pattern);
        EXPECT_EQ(bytes_of(m_root / "a" / "emberfold" / "bin" / "game"), "binary");
    }
}

// A quit stops a move late in it as one in the middle does: while the copy waits for the disk, after its
// last piece (before the file system's flush) and during that flush (before the record). Each ends without
// recording the move, without a flush after the stop, the copy and its journal gone and the source whole.
TEST_F(LibraryFolders, AMoveStoppedLateByAQuitEndsBeforeItsNextStepAndLeavesTheSourceWhole) {
    const std::string target = fs::weakly_canonical(m_root / "b").string() + "/emberfold";
    using Kind = halvenport::test::SyncCall::Kind;

    enum class StopAt { last_piece, file_system_flush, wait_for_the_disk };
    struct Case {
        const char* name;
        StopAt at;
        std::uint64_t size;  // of the game's large file: a wait for the disk needs a few pieces
    };
    // The large file last: the disk has the least to write when the other cases flush the file system.
    for (const auto& c : {Case{"after the last piece", StopAt::last_piece, 5000},
                          Case{"during the file system's flush", StopAt::file_system_flush, 5000},
                          Case{"while the copy waits for the disk", StopAt::wait_for_the_disk, 3 * kCopyPieceBytes}}) {
        SCOPED_TRACE(c.name);
        const std::string pattern = std::string(c.size, 'w') + "the last bytes";
        write(m_root / "a" / "emberfold" / "data" / "world.pak", pattern);
        write(m_root / "a" / "emberfold" / "bin" / "game", "binary");
        const std::uint64_t total = pattern.size() + 6;
        auto plan = plan_move(m_config, "emberfold", m_root / "b");
        ASSERT_TRUE(plan.has_value()) << plan.error();
        std::stop_source quit;
        std::optional<std::size_t> stopped_at;  // how many disk calls were made when the stop came
        auto stop_here = [&](StopAt at) {
            if (at != c.at || quit.stop_requested()) return;
            stopped_at = halvenport::test::recorded_syncs().size();
            quit.request_stop();
        };
        halvenport::test::start_recording_syncs(
            [&](const halvenport::test::SyncCall& call) {
                if (call.path == target) stop_here(StopAt::file_system_flush);
            },
            [&](const halvenport::test::SyncCall& call) {
                if (call.path.starts_with(target + "/")) stop_here(StopAt::wait_for_the_disk);
            });
        bool recorded = false;
        auto result = execute_move(
            *plan,
            [&](std::uint64_t done) {
                if (done == total) stop_here(StopAt::last_piece);
                return true;
            },
            [&]() -> std::expected<void, std::string> {
                recorded = true;
                return {};
            },
            quit.get_token());
        const auto calls = halvenport::test::stop_recording_syncs();

        ASSERT_TRUE(stopped_at.has_value());
        EXPECT_FALSE(result.has_value());
        EXPECT_FALSE(recorded);
        // Nothing more of the copy waited for the disk once the stop had come.
        EXPECT_TRUE(
            std::none_of(calls.begin() + static_cast<std::ptrdiff_t>(*stopped_at), calls.end(), [&](const auto& call) {
                return (call.kind == Kind::Waited || call.kind == Kind::FileSystemFlush) &&
                       call.path.starts_with(target);
            }));
        EXPECT_FALSE(fs::exists(m_root / "b" / "emberfold"));
        EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
        EXPECT_EQ(tree_of(m_root / "a" / "emberfold"),
                  (std::map<std::string, std::string>{{"bin/game", "binary"}, {"data/world.pak", pattern}}));
        fs::remove_all(m_root / "a" / "emberfold");
    }
}

TEST_F(LibraryFolders, MoveIsRecordedBeforeTheSourceGoesAndASourceThatStaysGoesAtTheNextStart) {
    write(m_root / "a" / "emberfold" / "bin" / "game", "binary");
    write(m_root / "a" / "emberfold" / "data" / "world.pak", std::string(5000, 'w'));
    auto plan = plan_move(m_config, "emberfold", m_root / "b");
    ASSERT_TRUE(plan.has_value()) << plan.error();

    // When the move is recorded the copy is complete and the source still whole; then the source
    // refuses to be removed.
    bool source_whole_when_recorded = false;
    auto result = execute_move(*plan, {}, [&]() -> std::expected<void, std::string> {
        record_move(m_config, *plan);
        source_whole_when_recorded = fs::exists(m_root / "a" / "emberfold" / "data" / "world.pak") &&
                                     fs::exists(m_root / "b" / "emberfold" / "data" / "world.pak");
        halvenport::test::fail_removals_in(m_root / "a" / "emberfold", EACCES);
        return {};
    });
    halvenport::test::stop_failing_removals();

    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(source_whole_when_recorded);
    EXPECT_EQ(m_config.game_locations["emberfold"], m_root / "b");
    EXPECT_EQ(game_install_dir(m_config, "emberfold"), m_root / "b" / "emberfold");
    // The source that could not be removed is left in place, never in the record, and the journal stays
    // to say it is to go: the next start removes it.
    EXPECT_TRUE(fs::exists(m_root / "a" / "emberfold" / "bin" / "game"));
    EXPECT_TRUE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
    EXPECT_EQ(discard_interrupted_moves(m_config), std::vector<std::string>{"emberfold"});
    EXPECT_FALSE(fs::exists(m_root / "a" / "emberfold"));
    EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
    EXPECT_EQ(tree_of(m_root / "b" / "emberfold").at("data/world.pak"), std::string(5000, 'w'));
}

// The copy is on the disk, its folders' entries with it, before the move is recorded: each file's
// writeback starts once it is copied, then one flush of the file system waits for all of it.
TEST_F(LibraryFolders, AMovedCopyIsOnTheDiskBeforeTheMoveIsRecorded) {
    const std::vector<std::string> files{"bin/game", "data/world.pak", "data/levels/one.lvl", "README.txt"};
    for (const auto& file : files) write(m_root / "a" / "emberfold" / file, "bytes of " + file);
    auto plan = plan_move(m_config, "emberfold", m_root / "b");
    ASSERT_TRUE(plan.has_value()) << plan.error();

    const std::string target = fs::weakly_canonical(m_root / "b" / "emberfold").string();
    std::vector<halvenport::test::SyncCall> before_record;
    halvenport::test::start_recording_syncs();
    auto result = execute_move(*plan, {}, [&]() -> std::expected<void, std::string> {
        before_record = halvenport::test::recorded_syncs();
        record_move(m_config, *plan);
        return {};
    });
    halvenport::test::stop_recording_syncs();
    ASSERT_TRUE(result.has_value()) << result.error();

    using Kind = halvenport::test::SyncCall::Kind;
    const auto flushed = std::ranges::find_if(
        before_record, [&](const auto& call) { return call.kind == Kind::FileSystemFlush && call.path == target; });
    ASSERT_NE(flushed, before_record.end());
    for (const auto& file : files) {
        EXPECT_NE(std::find_if(before_record.begin(), flushed,
                               [&](const auto& call) {
                                   return call.kind == Kind::Writeback && call.path == target + "/" + file;
                               }),
                  flushed)
            << file;
    }
}

TEST_F(LibraryFolders, ACopyLeftByAKilledMoveIsRemovedByTheNextMoveOrTheNextStart) {
    write(m_root / "a" / "emberfold" / "one", std::string(100'000, '1'));
    write(m_root / "a" / "emberfold" / "two", std::string(100'000, '2'));
    write(m_root / "a" / "emberfold" / "three", std::string(100'000, '3'));
    auto plan = plan_move(m_config, "emberfold", m_root / "b");
    ASSERT_TRUE(plan.has_value()) << plan.error();

    // A move killed part-way, in a child that dies in the middle of the copy.
    auto kill_part_way = [&] {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)execute_move(*plan, [](std::uint64_t done) {
                if (done > 0) ::raise(SIGKILL);
                return true;
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(fs::exists(m_root / "b" / "emberfold"));
        ASSERT_TRUE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
    };

    kill_part_way();
    // The next move takes the partial copy as its own and completes.
    auto again = plan_move(m_config, "emberfold", m_root / "b");
    ASSERT_TRUE(again.has_value()) << again.error();
    ASSERT_TRUE(execute_move(*again, {}, [&]() -> std::expected<void, std::string> {
                    record_move(m_config, *again);
                    return {};
                }).has_value());
    std::ifstream three(m_root / "b" / "emberfold" / "three");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(three), {}), std::string(100'000, '3'));
    EXPECT_FALSE(fs::exists(m_root / "a" / "emberfold"));
    EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
    EXPECT_TRUE(discard_interrupted_moves(m_config).empty());
    EXPECT_TRUE(fs::exists(m_root / "b" / "emberfold" / "three"));

    // Back to the first folder, killed again: the next start removes the partial copy, and only it.
    m_config.game_locations.clear();
    write(m_root / "a" / "emberfold" / "one", std::string(100'000, '1'));
    write(m_root / "a" / "emberfold" / "two", std::string(100'000, '2'));
    write(m_root / "a" / "emberfold" / "three", std::string(100'000, '3'));
    fs::remove_all(m_root / "b" / "emberfold");
    kill_part_way();
    // A game the caller cannot claim now (its files are in use) keeps the copy for a later start.
    std::vector<std::string> asked;
    EXPECT_TRUE(discard_interrupted_moves(m_config, [&](const std::string& id) {
                    asked.push_back(id);
                    return false;
                }).empty());
    EXPECT_EQ(asked, std::vector<std::string>{"emberfold"});
    EXPECT_TRUE(fs::exists(m_root / "b" / "emberfold"));
    EXPECT_TRUE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
    EXPECT_EQ(discard_interrupted_moves(m_config), std::vector<std::string>{"emberfold"});
    EXPECT_FALSE(fs::exists(m_root / "b" / "emberfold"));
    EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
    EXPECT_TRUE(fs::exists(m_root / "a" / "emberfold" / "three"));

    // Someone else's files in the way, without a journal, still refuse the move.
    write(m_root / "b" / "emberfold" / "other", "y");
    EXPECT_EQ(plan_move(m_config, "emberfold", m_root / "b").error(), kTargetNotEmptyText);
}

// Where a move from the first folder to the second is killed, as kill -9 would: in its record, before the
// record is written; once the record is on disk; after two entries of the source were removed; and at the
// source's own directory, everything in it gone.
enum class KillPoint { BeforeTheRecord, AfterTheRecord, InsideTheRemoval, AtTheSourceDirectory };

class KilledMove : public LibraryFolders, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledMove, TheNextStartLeavesOneWholeCopyRecordedWhereItIsAndTheNextMoveWorks) {
    const fs::path source = m_root / "a" / "emberfold";
    const std::map<std::string, std::string> files{{"bin/game", "binary"},
                                                   {"data/world.pak", std::string(5000, 'w')},
                                                   {"data/levels/one.lvl", "one"},
                                                   {"data/levels/two.lvl", "two"},
                                                   {".halvenport_installed.json", R"({"version":"1"})"}};
    for (const auto& [file, text] : files) write(source / file, text);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(source)) ++entries;
    // The configuration on disk is what the next start reads.
    const fs::path config_file = m_root / "config.json";
    auto save = [&](const LauncherConfig& config) {
        std::ofstream(config_file) << state::config::serialize_config(config).value();
    };
    save(m_config);
    auto plan = plan_move(m_config, "emberfold", m_root / "b");
    ASSERT_TRUE(plan.has_value()) << plan.error();

    const KillPoint point = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)execute_move(*plan, {}, [&]() -> std::expected<void, std::string> {
            if (point == KillPoint::BeforeTheRecord) ::raise(SIGKILL);
            record_move(m_config, *plan);
            save(m_config);
            if (point == KillPoint::AfterTheRecord) ::raise(SIGKILL);
            halvenport::test::die_at_removal_in(source, point == KillPoint::InsideTheRemoval ? 2 : entries);
            return {};
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (point == KillPoint::InsideTheRemoval) {
        ASSERT_TRUE(fs::exists(source / "data"));
    }

    std::ifstream in(config_file);
    auto started = state::config::parse_config(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(started.has_value());
    (void)discard_interrupted_moves(*started);

    const fs::path kept = point == KillPoint::BeforeTheRecord ? source : m_root / "b" / "emberfold";
    const fs::path other = point == KillPoint::BeforeTheRecord ? m_root / "b" / "emberfold" : source;
    EXPECT_EQ(game_install_dir(*started, "emberfold"), kept);
    EXPECT_EQ(tree_of(kept), files);
    EXPECT_FALSE(fs::exists(other));
    EXPECT_FALSE(fs::exists(move_journal_path(m_root / "a", "emberfold")));
    EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));

    // The game moves on to the folder it is not in, there back to the first one.
    auto next = plan_move(*started, "emberfold", other.parent_path());
    ASSERT_TRUE(next.has_value()) << next.error();
    ASSERT_TRUE(execute_move(*next, {}, [&]() -> std::expected<void, std::string> {
                    record_move(*started, *next);
                    return {};
                }).has_value());
    EXPECT_EQ(tree_of(other), files);
    EXPECT_FALSE(fs::exists(kept));
}

std::string kill_point_name(const ::testing::TestParamInfo<KillPoint>& info) {
    constexpr const char* names[] = {"BeforeTheRecord", "AfterTheRecord", "InsideTheRemoval", "AtTheSourceDirectory"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachKillPoint, KilledMove,
                         ::testing::Values(KillPoint::BeforeTheRecord, KillPoint::AfterTheRecord,
                                           KillPoint::InsideTheRemoval, KillPoint::AtTheSourceDirectory),
                         kill_point_name);

// An earlier version's journal holds only the source's path. Recorded into the journal's folder, the copy
// there is the install, and the source goes at the next start when the copy measures the same; a copy that
// falls short (a record older than the move may point at an unfinished one) keeps the source.
TEST_F(LibraryFolders, AnEarlierVersionsJournalRemovesTheSourceOnlyBehindAWholeCopy) {
    const fs::path source = m_root / "a" / "emberfold";
    const fs::path copy = m_root / "b" / "emberfold";
    m_config.game_locations["emberfold"] = m_root / "b";
    auto stage = [&](bool whole) {
        write(source / "bin" / "game", "binary");
        write(source / "data" / "world.pak", std::string(5000, 'w'));
        fs::remove_all(copy);
        fs::copy(source, copy, fs::copy_options::recursive);
        if (!whole) fs::remove(copy / "data" / "world.pak");
        write(move_journal_path(m_root / "b", "emberfold"), source.string() + "\n");
    };

    stage(true);
    EXPECT_EQ(discard_interrupted_moves(m_config), std::vector<std::string>{"emberfold"});
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(tree_of(copy).size(), 2u);
    EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));

    stage(false);
    EXPECT_TRUE(discard_interrupted_moves(m_config).empty());
    EXPECT_EQ(tree_of(source).size(), 2u);
    EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
}

// The journal is a file on disk: of the source it names, the next start removes only a real directory
// named after the game, outside the recorded copy, that is no library folder.
TEST_F(LibraryFolders, AtStartAJournalsSourceIsRemovedOnlyWhereItIsTheGamesOtherDirectory) {
    const fs::path source = m_root / "a" / "emberfold";
    const fs::path copy = m_root / "b" / "emberfold";
    write(source / "data", "source");
    write(copy / "data", "copy");
    write(copy / "emberfold" / "inner", "copy");
    write(m_root / "lib" / "emberfold" / "other-game" / "data", "other game");
    write(m_root / "elsewhere" / "keep", "keep");
    fs::create_directories(m_root / "linked");
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "linked" / "emberfold");
    m_config.library_folders.push_back({m_root / "lib" / "emberfold", "Jogos", false});
    m_config.game_locations["emberfold"] = m_root / "b";
    const std::vector<std::pair<std::string, fs::path>> refused{
        {"the recorded copy", copy},
        {"the recorded copy, spelt otherwise", m_root / "a" / ".." / "b" / "emberfold" / ""},
        {"inside the recorded copy", copy / "emberfold"},
        {"a library folder named after the game", m_root / "lib" / "emberfold"},
        {"a link named after the game", m_root / "linked" / "emberfold"},
        {"another name", m_root / "elsewhere"},
        {"a relative path", fs::relative(source)},
        {"nothing", ""},
    };
    for (const auto& [what, named] : refused) {
        SCOPED_TRACE(what);
        write(move_journal_path(m_root / "b", "emberfold"), "copied\n" + named.string() + "\n");
        EXPECT_TRUE(discard_interrupted_moves(m_config).empty());
        EXPECT_FALSE(fs::exists(move_journal_path(m_root / "b", "emberfold")));
        EXPECT_EQ(tree_of(m_root),
                  (std::map<std::string, std::string>{{"a/emberfold/data", "source"},
                                                      {"b/emberfold/data", "copy"},
                                                      {"b/emberfold/emberfold/inner", "copy"},
                                                      {"elsewhere/keep", "keep"},
                                                      {"lib/emberfold/other-game/data", "other game"}}));
    }
    write(move_journal_path(m_root / "b", "emberfold"), "copied\n" + source.string() + "\n");
    EXPECT_EQ(discard_interrupted_moves(m_config), std::vector<std::string>{"emberfold"});
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(tree_of(copy).size(), 2u);
}

TEST_F(LibraryFolders, UninstallRemovesTheGameButNeverTheFolderOrALinkTarget) {
    write(m_root / "a" / "emberfold" / "bin" / "game", "binary");
    write(m_root / "outside" / "keep.txt", "keep");
    fs::create_directory_symlink(m_root / "outside", m_root / "a" / "emberfold" / "link");
    for (std::string_view id : {"", "..", ".", "downloading"})
        EXPECT_EQ(uninstall_game_files(m_config, id).error(), kInvalidGameIdText) << id;
    EXPECT_TRUE(fs::exists(m_root / "a" / "emberfold" / "bin" / "game"));
    ASSERT_TRUE(uninstall_game_files(m_config, "emberfold").has_value());
    EXPECT_FALSE(fs::exists(m_root / "a" / "emberfold"));
    EXPECT_TRUE(fs::exists(m_root / "a"));
    EXPECT_TRUE(fs::exists(m_root / "outside" / "keep.txt"));
}

}  // namespace
}  // namespace halvenport::core::content
