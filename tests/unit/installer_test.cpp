/*
 * Exercises the installation of a game's files on a real file system: staging and committing, the
 * damage record, the checks of local files, delta plans, and the bookkeeping that keeps downloads,
 * moves and verifications apart. The fixture gives a test its own temporary library, the layout of
 * one game and a manifest that starts without files. A commit test adds manifest entries, calls
 * create_staging, places matching content in the staging folder, runs commit_install and then
 * reads the game folder back. The check tests skip staging, write straight into the game folder
 * and compare the reported positions in the manifest with the expected ones. The tests of layout
 * names, file modes, delta plans and activity stand outside the fixture.
 */
#include "core/content/installer.hpp"
#include "core/content/activity.hpp"
#include "core/content/damage_record.hpp"
#include "core/content/patcher.hpp"
#include "core/content/safe_paths.hpp"
#include "manifest_entries.hpp"
#include "test_env.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, because the iterator over a failed stream
// is at its end at once. A missing file therefore shows up as a text mismatch, not as an
// exception.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so tests can name nested paths freely. The stream is a
// temporary that closes at the end of the statement, so the content can be read back on the next
// line. Opening follows links: writing to a path that is a link changes its target.
void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

using halvenport::testing::file_entry;

// Shared set-up for tests that need a library on disk. The manifest's version 2.0.0 matters to the
// checks, which compare it with the installed version passed to them.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder, so two tests of this fixture don't see each
        // other's files. Removing the folder first clears what an aborted run may have left
        // behind.
        m_root = halvenport::test::process_temp_dir() /
                 ("hp_installer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "library");
        m_layout = *InstallLayout::make(m_root / "library", "emberfold");
        m_manifest.game_id = "emberfold";
        m_manifest.version = "2.0.0";
        m_manifest.exec_linux = "bin/emberfold";
        m_manifest.chunking = {"fastcdc-2020", 64, 256, 1024};
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Puts a file into staging as a finished download would.
    void stage(std::string_view path, std::string_view content) { write_text(m_layout.complete_dir() / path, content); }
    // The order of calls matters: check_local_files reports files by their position in this list,
    // so the first file added is 0. The content goes into the entry but not onto the disk; a test
    // writes the file itself, which lets it make the two differ.
    void add(std::string path, std::string_view content) {
        m_manifest.files.push_back(file_entry(std::move(path), content));
    }

    // These three strings end up unchanged in .halvenport_installed.json,
    // .halvenport_manifest.json and .halvenport_manifest.json.sig, in this order. The commit test
    // compares them byte for byte, so the manifest text need not be valid JSON here.
    InstallMetadata metadata() const { return {R"({"version":"2.0.0"})", "{manifest}", "c2ln"}; }

    fs::path m_root;
    // The member needs some valid layout before SetUp runs; SetUp replaces it with one below the
    // temporary library, so this path isn't used by the tests.
    InstallLayout m_layout = *InstallLayout::make("/nonexistent", "x");
    GameManifest m_manifest;
};

TEST(InstallLayoutTest, RefusesIdsThatAreNotPlainNames) {
    // The id becomes a folder name directly below the library. An empty id or "." would mean the
    // library itself, ".." its parent, and "a/b" a nested folder; "downloading" would collide with
    // the folder that holds the staging areas.
    for (std::string_view id : {"", ".", "..", "downloading", "a/b"})
        EXPECT_FALSE(InstallLayout::make("/lib", std::string(id)));
    auto layout = InstallLayout::make("/lib", "emberfold");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->game_dir(), fs::path("/lib/emberfold"));
    EXPECT_EQ(layout->staging_dir(), fs::path("/lib/downloading/emberfold"));
}

TEST(InstallModes, DocumentsAndImagesKeepTheirMode) {
    // The rule goes by the exact ending: README.MD is not treated like readme.md, and a.jpeg is
    // not treated like cover.jpg. Files outside the document and image endings get the executable
    // mode, even plain data such as data.pak.
    for (std::string_view path : {"bin/game", "lib/libx.so", "data.pak", "README.MD", "a.jpeg"})
        EXPECT_TRUE(gets_exec_mode(path)) << path;
    for (std::string_view path : {"a.json", "docs/readme.md", "EULA.txt", "icon.png", "cover.jpg"})
        EXPECT_FALSE(gets_exec_mode(path)) << path;
}

TEST_F(InstallerTest, CommitMovesStagedFilesSetsModesAndWritesMarkerLast) {
    add("bin/emberfold", "ELF");
    add("readme.txt", "hello");
    add("data/level1.pak", "level one");
    // Staging is set up before files are put into it, the same order a download has to keep.
    ASSERT_TRUE(create_staging(m_layout).has_value());
    stage("bin/emberfold", "ELF");
    stage("readme.txt", "hello");
    // data/level1.pak is already in place and up to date.
    write_text(m_layout.game_dir() / "data/level1.pak", "level one");
    auto committed = commit_install(m_layout, m_manifest, std::nullopt, metadata());
    ASSERT_TRUE(committed.has_value()) << committed.error();
    auto game = m_layout.game_dir();
    EXPECT_EQ(read_text(game / "bin/emberfold"), "ELF");
    // Masking with perms::all keeps the nine read, write and execute bits and drops the set-id and
    // sticky bits, which would otherwise take part in the comparison.
    EXPECT_EQ(fs::status(game / "bin/emberfold").permissions() & fs::perms::all, fs::perms(0755));
    // This file was never staged and was written without execute bits, so 0755 here shows that the
    // commit also sets the mode of files that were already in place.
    EXPECT_EQ(fs::status(game / "data/level1.pak").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(game / "readme.txt").permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(read_text(game / ".halvenport_installed.json"), R"({"version":"2.0.0"})");
    EXPECT_EQ(read_text(game / ".halvenport_manifest.json"), "{manifest}");
    EXPECT_EQ(read_text(game / ".halvenport_manifest.json.sig"), "c2ln");
    // The game's own staging folder goes, while the "downloading" folder above it stays, since
    // other games' staging areas live there too.
    EXPECT_FALSE(fs::exists(m_layout.staging_dir()));
    EXPECT_TRUE(fs::exists(m_root / "library" / "downloading"));
}

// What a check found damaged is read back as it was written; a record that is there but cannot be read
// says the damage is unknown, never that the game is whole; only its absence says nothing.
TEST_F(InstallerTest, ADamageRecordReadsBackAndASpoiltOneIsUnknownDamage) {
    const fs::path game = m_layout.game_dir();
    const fs::path record = game / std::string(kDamageRecordName);
    fs::create_directories(game);
    EXPECT_EQ(read_damage_record(game), std::nullopt);
    ASSERT_TRUE(write_damage_record(game, {"bin/emberfold", "data/level1.pak"}).has_value());
    EXPECT_EQ(read_damage_record(game), (RecordedDamage{{"bin/emberfold", "data/level1.pak"}, false}));
    // No temporary file may remain next to the record after a successful write. The path is copied
    // before += so that the record variable itself stays unchanged.
    EXPECT_FALSE(fs::exists(fs::path(record) += ".tmp"));

    // An empty list with the flag set means damage of unknown extent. It must stay distinct from
    // nullopt, which means that there is no record at all.
    const RecordedDamage unknown{{}, true};
    const struct {
        const char* name;
        // Each way of spoiling is stored as a callable, not run while the table is built, because
        // they all act on the same path and have to run one at a time, after the previous result
        // has been removed.
        std::function<void()> spoil;
    } spoilt[] = {
        {"cut short", [&] { write_text(record, R"({"files": ["bin/em)"); }},
        {"not json", [&] { write_text(record, std::string(64, '\0')); }},
        {"an empty list", [&] { write_text(record, R"({"files": []})"); }},
        {"too large", [&] { write_text(record, std::string(kMaxDamageRecordBytes + 1, ' ')); }},
        {"a folder in its place", [&] { fs::create_directories(record / "x"); }},
        {"a link in its place", [&] { fs::create_symlink(m_root / "elsewhere.json", record); }},
    };
    for (const auto& c : spoilt) {
        SCOPED_TRACE(c.name);
        // One case leaves a folder and another a link at this path, so a plain file removal would
        // not do. For a link, remove_all deletes the link itself. The link case points to a file
        // that doesn't exist, so a reader that followed it would wrongly take the record for
        // absent.
        fs::remove_all(record);
        c.spoil();
        EXPECT_EQ(read_damage_record(game), unknown);
    }

    // A whole game's record goes, and going twice is no error.
    fs::remove_all(record);
    ASSERT_TRUE(write_damage_record(game, {"readme.txt"}).has_value());
    // Writing an empty list deletes the record instead of storing an empty one. An empty list on
    // disk would read back as unknown damage, as the spoilt cases show.
    ASSERT_TRUE(write_damage_record(game, {}).has_value());
    // symlink_status looks at the path itself, so even a dangling link left here would count as
    // present and fail the test.
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
    EXPECT_TRUE(write_damage_record(game, {}).has_value());
}

// A commit puts every file back in place: the damage on record goes with it.
TEST_F(InstallerTest, ACommitRemovesTheRecordOfDamage) {
    add("bin/emberfold", "ELF");
    ASSERT_TRUE(create_staging(m_layout).has_value());
    stage("bin/emberfold", "ELF");
    fs::create_directories(m_layout.game_dir());
    // The record lies inside the game folder, which is why that folder is created before the
    // commit would make it.
    ASSERT_TRUE(write_damage_record(m_layout.game_dir(), {"bin/emberfold"}).has_value());
    ASSERT_TRUE(commit_install(m_layout, m_manifest, std::nullopt, metadata()).has_value());
    EXPECT_EQ(read_damage_record(m_layout.game_dir()), std::nullopt);
}

// A folder the game does not have yet moves over in one rename when its staged tree is exactly this
// manifest's; one already there, or a staged tree holding anything else, goes file by file, so nothing
// but the manifest's files is moved and nothing in the game is replaced wholesale.
TEST_F(InstallerTest, CommitMovesANewFolderWholeOnlyWhenStagingHoldsExactlyItsFiles) {
    struct Case {
        std::string name;
        // A trailing slash asks for an empty folder instead of a file; an empty string means
        // nothing extra is staged.
        std::string stray;     // an extra staged file below data/, not in the manifest
        std::string existing;  // a file already in the game below data/ (a save)
        // Whether the game's data folder must be the very folder that was staged, recognised by
        // its inode number.
        bool whole;
    };
    const std::vector<Case> cases{
        {"new folder", "", "", true},
        {"stray staged file", "data/maps/leftover.bin", "", false},
        {"stray staged folder", "data/empty/", "", false},
        {"folder already in the game", "", "data/slot1.sav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so both the library and the manifest's file list are
        // emptied for each pass. Otherwise data/ would already exist from the case before, and the
        // entries would pile up.
        fs::remove_all(m_root / "library");
        m_manifest.files.clear();
        add("data/file.pak", "payload");
        add("data/maps/one.map", "map");
        add("data/maps/notes.txt", "notes");
        add("top.bin", "top");
        ASSERT_TRUE(create_staging(m_layout).has_value());
        stage("data/file.pak", "payload");
        stage("data/maps/one.map", "map");
        stage("data/maps/notes.txt", "notes");
        stage("top.bin", "top");
        // Staged with the default mode; the commit gives each file its installed one.
        fs::permissions(m_layout.complete_dir() / "data/file.pak", fs::perms(0644));
        if (c.stray.ends_with('/'))
            fs::create_directories(m_layout.complete_dir() / c.stray);
        else if (!c.stray.empty())
            stage(c.stray, "stray");
        if (!c.existing.empty()) write_text(m_layout.game_dir() / c.existing, "save");
        // A rename keeps a folder's inode number, while a folder created anew in the game gets
        // another one as long as the staged folder still exists. The number has to be taken before
        // the commit, because staging is gone afterwards.
        struct stat staged {};
        ASSERT_EQ(::stat((m_layout.complete_dir() / "data").c_str(), &staged), 0);

        auto committed = commit_install(m_layout, m_manifest, std::nullopt, metadata());
        ASSERT_TRUE(committed.has_value()) << committed.error();
        const auto game = m_layout.game_dir();
        struct stat installed {};
        ASSERT_EQ(::stat((game / "data").c_str(), &installed), 0);
        // Equal numbers are expected for the plain new folder; the three other cases must end with
        // a different folder, though the manifest's files in it are the same.
        EXPECT_EQ(installed.st_ino == staged.st_ino, c.whole);
        EXPECT_EQ(read_text(game / "data/file.pak"), "payload");
        EXPECT_EQ(read_text(game / "data/maps/one.map"), "map");
        EXPECT_EQ(read_text(game / "top.bin"), "top");
        // The staged file was set to 0644, so this shows that moving a folder whole doesn't skip
        // setting the modes of the files inside it.
        EXPECT_EQ(fs::status(game / "data/file.pak").permissions() & fs::perms::all, fs::perms(0755));
        EXPECT_EQ(fs::status(game / "data/maps/notes.txt").permissions() & fs::perms::all, fs::perms(0644));
        if (!c.stray.empty()) {
            EXPECT_FALSE(fs::exists(game / c.stray));
        }
        // The save was in the game's data folder before the commit and is not in the manifest.
        // Replacing the folder wholesale would have lost it.
        if (!c.existing.empty()) {
            EXPECT_EQ(read_text(game / c.existing), "save");
        }
        EXPECT_EQ(read_text(game / ".halvenport_installed.json"), R"({"version":"2.0.0"})");
        EXPECT_FALSE(fs::exists(m_layout.staging_dir()));
    }
}

TEST_F(InstallerTest, PruneRemovesOnlyFilesTheOldManifestListed) {
    add("bin/emberfold", "v2");
    auto game = m_layout.game_dir();
    write_text(game / "bin/emberfold", "v1");
    write_text(game / "old/removed.pak", "gone in v2");
    write_text(game / "saves/slot1.sav", "precious save");
    write_text(m_root / "outside.txt", "outside");
    // The link makes link/outside.txt lead to outside.txt in the test's root, a real file that a
    // removal following links would delete.
    fs::create_directory_symlink(m_root, game / "link");
    create_staging(m_layout);
    stage("bin/emberfold", "v2");
    // The old list stands for the files of the version being replaced. bin/emberfold is also in
    // the new manifest and so survives with its new content, while old/removed.pak is in the old
    // list alone and is deleted. saves/slot1.sav is in neither list, so the commit has no ground
    // to touch it.
    std::vector<std::string> previous{"bin/emberfold", "old/removed.pak", "link/outside.txt", "../outside.txt"};
    ASSERT_TRUE(commit_install(m_layout, m_manifest, previous, metadata()).has_value());
    EXPECT_EQ(read_text(game / "bin/emberfold"), "v2");
    EXPECT_FALSE(fs::exists(game / "old/removed.pak"));
    EXPECT_EQ(read_text(game / "saves/slot1.sav"), "precious save");
    // A path through a planted link is never followed, and an unsafe path is ignored.
    EXPECT_EQ(read_text(m_root / "outside.txt"), "outside");
}

// With nullopt the commit cannot tell a leftover of an earlier version from a file of the
// player's, so stray.bin stays although the manifest doesn't list it.
TEST_F(InstallerTest, PruneWithoutAnOldListRemovesNothing) {
    add("bin/emberfold", "v2");
    write_text(m_layout.game_dir() / "stray.bin", "stray");
    create_staging(m_layout);
    stage("bin/emberfold", "v2");
    ASSERT_TRUE(commit_install(m_layout, m_manifest, std::nullopt, metadata()).has_value());
    EXPECT_TRUE(fs::exists(m_layout.game_dir() / "stray.bin"));
}

// A link planted where a folder of the game belongs is removed itself; nothing is written through it.
TEST_F(InstallerTest, CommitRemovesAPlantedDirectoryLinkWithoutWritingThroughIt) {
    // Covers a link at the first folder of a path and one a level deeper. In the second case data
    // is a real folder, so looking at just the top folder would miss the link at data/maps.
    for (std::string_view linked : {"data", "data/maps"}) {
        SCOPED_TRACE(linked);
        fs::remove_all(m_root / "library");
        fs::remove_all(m_root / "elsewhere");
        m_manifest.files.clear();
        add("data/file.pak", "payload");
        add("data/maps/one.map", "map");
        write_text(m_root / "elsewhere" / "keep.txt", "outside");
        // Creates the folders above the link and not the link's own path, which must be free for
        // create_directory_symlink to succeed.
        fs::create_directories((m_layout.game_dir() / linked).parent_path());
        fs::create_directory_symlink(m_root / "elsewhere", m_layout.game_dir() / linked);
        create_staging(m_layout);
        stage("data/file.pak", "payload");
        stage("data/maps/one.map", "map");
        auto committed = commit_install(m_layout, m_manifest, std::nullopt, metadata());
        ASSERT_TRUE(committed.has_value()) << committed.error();
        EXPECT_FALSE(fs::is_symlink(m_layout.game_dir() / linked));
        EXPECT_EQ(read_text(m_layout.game_dir() / "data/file.pak"), "payload");
        EXPECT_EQ(read_text(m_layout.game_dir() / "data/maps/one.map"), "map");
        EXPECT_TRUE(fs::exists(m_layout.game_dir() / ".halvenport_installed.json"));
        // Listing the folder catches any file written through the link, whatever its name; the
        // content check below catches a change to the file that was already there.
        std::vector<std::string> outside;
        for (const auto& entry : fs::directory_iterator(m_root / "elsewhere"))
            outside.push_back(entry.path().filename().string());
        EXPECT_EQ(outside, std::vector<std::string>{"keep.txt"});
        EXPECT_EQ(read_text(m_root / "elsewhere" / "keep.txt"), "outside");
    }
}

TEST_F(InstallerTest, CommitReplacesAFileLinkInsteadOfWritingItsTarget) {
    add("game.bin", "new");
    write_text(m_root / "target.txt", "must stay");
    fs::create_directories(m_layout.game_dir());
    fs::create_symlink(m_root / "target.txt", m_layout.game_dir() / "game.bin");
    create_staging(m_layout);
    stage("game.bin", "new");
    ASSERT_TRUE(commit_install(m_layout, m_manifest, std::nullopt, metadata()).has_value());
    // Reading game.bin follows links, so the text "new" alone would also appear if the commit had
    // overwritten the target. Only together with this check and the one on target.txt does it show
    // that the link was replaced.
    EXPECT_FALSE(fs::is_symlink(m_layout.game_dir() / "game.bin"));
    EXPECT_EQ(read_text(m_layout.game_dir() / "game.bin"), "new");
    EXPECT_EQ(read_text(m_root / "target.txt"), "must stay");
}

TEST_F(InstallerTest, QuickCheckComparesSizesAndHashesOnlyWhenTheVersionDiffers) {
    add("a.bin", "aaaa");
    add("b.bin", "bbbb");
    add("c.bin", "cccc");
    write_text(m_layout.game_dir() / "a.bin", "aaaa");
    write_text(m_layout.game_dir() / "b.bin", "XXXX");  // same size, other bytes
    // c.bin missing
    auto same_version = check_local_files(m_manifest, m_layout, "2.0.0", CheckDepth::Quick, nullptr, nullptr, 2);
    ASSERT_TRUE(same_version.has_value());
    // The installed version equals the manifest's, so sizes decide: b.bin has the right four bytes
    // in number and passes despite its content. Only c.bin, at position 2, is pending, and its 4
    // bytes make up pending_bytes.
    EXPECT_EQ(same_version->pending, (std::vector<std::size_t>{2}));
    EXPECT_EQ(same_version->pending_bytes, 4u);
    EXPECT_FALSE(same_version->partial_found);
    auto other_version = check_local_files(m_manifest, m_layout, "1.0.0", CheckDepth::Quick, nullptr, nullptr, 2);
    // With another version on disk an equal size proves nothing, so the content is hashed and
    // b.bin at position 1 is found as well. A missing marker, tested next, is treated the same
    // way.
    EXPECT_EQ(other_version->pending, (std::vector<std::size_t>{1, 2}));
    auto no_marker = check_local_files(m_manifest, m_layout, std::nullopt, CheckDepth::Quick, nullptr, nullptr, 2);
    EXPECT_EQ(no_marker->pending, (std::vector<std::size_t>{1, 2}));
}

TEST_F(InstallerTest, DeepCheckFindsAModifiedFileAndReportsProgress) {
    for (int i = 0; i < 20; ++i) {
        // Sizes run from 1000 to 1019 and each file repeats its own letter, so no two files are
        // alike and a mixed-up position would show.
        std::string content(1000 + i, static_cast<char>('a' + i));
        add("data/f" + std::to_string(i), content);
        write_text(m_layout.game_dir() / ("data/f" + std::to_string(i)), content);
    }
    // File 7 holds 1007 times 'h', as 'a' + 7 is 'h'. One byte changes and the size stays, so
    // although the version matches, a comparison of sizes would pass it and only the deep check
    // finds it.
    std::string tampered(1007, 'h');
    tampered[500] = 'Z';
    write_text(m_layout.game_dir() / "data/f7", tampered);
    fs::create_directories(m_layout.partial_dir());
    // A .part file in the partial folder is what turns partial_found on; the quick check test has
    // none and expects false.
    write_text(m_layout.partial_dir() / "data/f7.part", "hh");
    std::vector<DownloadProgress> events;
    // The callback holds a reference to events, so that vector is declared before the meter and
    // outlives it.
    ProgressMeter meter(0, static_cast<std::uint32_t>(m_manifest.files.size()),
                        [&](const DownloadProgress& e) { events.push_back(e); });
    auto result = check_local_files(m_manifest, m_layout, "2.0.0", CheckDepth::Deep, &meter, nullptr, 4);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->pending, (std::vector<std::size_t>{7}));
    EXPECT_TRUE(result->partial_found);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().phase, DownloadPhase::Verifying);
    EXPECT_EQ(events.front().file_count, 20u);
    // Progress counts the work of checking, not the files that passed: it reaches 1 although file
    // 7 is pending.
    EXPECT_FLOAT_EQ(meter.snapshot().fraction, 1.0f);
}

TEST_F(InstallerTest, ChecksNeverFollowALinkOutOfTheGameDirectory) {
    add("data/secret.txt", "outside secret");
    write_text(m_root / "outside/secret.txt", "outside secret");
    fs::create_directories(m_layout.game_dir());
    // The file behind the link has exactly the content the manifest expects. A check that followed
    // the link would report nothing pending, so position 0 in the result shows that the path was
    // refused.
    fs::create_directory_symlink(m_root / "outside", m_layout.game_dir() / "data");
    auto result = check_local_files(m_manifest, m_layout, std::nullopt, CheckDepth::Deep, nullptr, nullptr, 1);
    EXPECT_EQ(result->pending, (std::vector<std::size_t>{0}));
}

TEST_F(InstallerTest, CancelStopsAVerification) {
    add("a.bin", "aaaa");
    write_text(m_layout.game_dir() / "a.bin", "aaaa");
    // The flag is set before the call, so the outcome doesn't depend on timing. A cancelled check
    // returns an error instead of a result, so a half-finished list can't be mistaken for a
    // complete one.
    std::atomic<bool> cancel{true};
    auto result = check_local_files(m_manifest, m_layout, std::nullopt, CheckDepth::Deep, nullptr, &cancel, 1);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), kVerificationCancelledText);
}

TEST(DeltaPlanTest, ReusesUnchangedChunksAndFetchesTheRest) {
    ChunkingParams params{64, 256, 1024};
    std::string old_content;
    // The multiplication is unsigned and wraps, which is well defined, and gives varied bytes that
    // are the same on every run. Repetitive content would give many equal chunks and make the
    // counts below meaningless.
    for (int i = 0; i < 20000; ++i) old_content.push_back(static_cast<char>((i * 2654435761u) >> 13));
    std::string new_content = old_content;
    // Bytes 10000 to 10039 are overwritten, not inserted, so the length stays 20000 and the
    // content on both sides keeps its offsets.
    for (int i = 0; i < 40; ++i) new_content[10000 + i] = 'X';
    ManifestFile file = file_entry("big.bin", new_content);
    // The chunk list is cut with the same parameters that plan_delta receives. Other parameters
    // would put the boundaries elsewhere, and unchanged content would no longer give matching
    // chunks.
    chunk_bytes(std::as_bytes(std::span(new_content.data(), new_content.size())), params, [&](const ChunkInfo& c) {
        file.chunks.push_back({c.offset, c.size, to_hex(c.sha256), "blocks/" + to_hex(c.sha256), c.size / 2 + 1});
        return true;
    });
    auto path = halvenport::test::process_temp_dir() / "delta_old.bin";
    write_text(path, old_content);
    int fd = ::open(path.c_str(), O_RDONLY);
    auto plan = plan_delta(fd, file, params);
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->steps.size(), file.chunks.size());
    std::size_t fetched = 0;
    // A step without an old offset is a chunk the old file can't supply, which has to be fetched.
    for (const auto& step : plan->steps) fetched += step.old_offset ? 0 : 1;
    EXPECT_GE(fetched, 1u);
    EXPECT_LE(fetched, 6u);  // only the chunks around the 40 edited bytes
    // The new file has 20000 bytes, so fewer than 2000 of them may be left to fetch.
    EXPECT_GT(plan->reused_bytes, 18000u);

    // Rebuilding from the plan gives the new file (copies only; the fetched chunks come from memory here).
    auto out_path = halvenport::test::process_temp_dir() / "delta_new.bin";
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // One hash runs over both kinds of step. The output is written front to back without seeking,
    // so the steps have to come in file order for the digest and the bytes to match the new file.
    Sha256 hash;
    for (const auto& step : plan->steps) {
        const auto& chunk = file.chunks[step.chunk];
        if (step.old_offset) {
            ASSERT_TRUE(copy_range_hashed(fd, *step.old_offset, chunk.size, out, hash).has_value());
        } else {
            std::string_view piece = std::string_view(new_content).substr(chunk.offset, chunk.size);
            hash.update(piece);
            // write may store fewer bytes than asked without reporting an error, so the count is
            // compared with the full length.
            ASSERT_EQ(::write(out, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        }
    }
    ::close(out);
    ::close(fd);
    EXPECT_EQ(to_hex(hash.finish()), file.sha256);
    EXPECT_EQ(read_text(out_path), new_content);
    // This test has no fixture to clear up after it, so it removes its two files itself.
    fs::remove(path);
    fs::remove(out_path);
}

TEST(ContentActivityTest, OneDownloadAtATimeAndMovesRefusedWhileBusy) {
    ContentActivity activity;
    // The flags are shared pointers, so the test can watch from outside what the activity does to
    // a running download.
    ContentActivity::DownloadFlags first{std::make_shared<std::atomic<bool>>(false),
                                         std::make_shared<std::atomic<bool>>(false)};
    auto download = activity.begin_download("emberfold", first);
    ASSERT_TRUE(download.has_value());
    EXPECT_EQ(activity.downloading_game(), "emberfold");
    EXPECT_EQ(activity.begin_move("emberfold").error(), kBusyWithDownloadText);
    EXPECT_EQ(activity.begin_verification("emberfold").error(), kBusyWithDownloadText);

    // Starting another game's download pauses the running one, which stays resumable.
    ContentActivity::DownloadFlags second{std::make_shared<std::atomic<bool>>(false),
                                          std::make_shared<std::atomic<bool>>(false)};
    // A second download is not refused, unlike a move or a verification of the game being
    // downloaded: it takes over, and the first is told to pause through its own flag.
    auto other = activity.begin_download("the-gloam", second);
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(first.pause->load());
    EXPECT_FALSE(second.pause->load());
    // The paused task ending does not clear the newer record.
    download->release();
    EXPECT_EQ(activity.downloading_game(), "the-gloam");

    // The move is allowed although a download is running, because that one belongs to the-gloam
    // and emberfold's has been released.
    auto move = activity.begin_move("emberfold");
    ASSERT_TRUE(move.has_value());
    // Moves exclude each other across games: zephyr is refused though nothing else is happening to
    // it. The next two lines show that the game being moved can be neither downloaded nor verified
    // meanwhile.
    EXPECT_EQ(activity.begin_move("zephyr").error(), kMoveInProgressText);
    EXPECT_EQ(activity.begin_download("emberfold", first).error(), kMoveInProgressText);
    EXPECT_EQ(activity.begin_verification("emberfold").error(), kMoveInProgressText);
    EXPECT_TRUE(activity.is_busy("emberfold"));
    move->release();
    EXPECT_FALSE(activity.is_busy("emberfold"));
    // Releasing the current download's handle does clear the record, in contrast to the outdated
    // handle released earlier.
    other->release();
    EXPECT_FALSE(activity.downloading_game().has_value());
}

}  // namespace
}  // namespace halvenport::core::content
