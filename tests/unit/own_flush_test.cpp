#include "own_flush.hpp"
#include "sync_calls.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace halvenport::test {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& file, std::size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, 'g');
}

// The install benchmark's flush of a game stands for the game's files alone: it waits for each of them
// and flushes the folders that name them, but never the whole file system, so data another program left
// unwritten on the same disk is not part of what it times.
TEST(OwnFlush, WaitsForEveryFileBelowItsFolderAndFlushesNeitherTheFileSystemNorANeighbour) {
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path game = root / "library" / "game";
    const std::pair<fs::path, std::size_t> files[] = {{game / "game.x86_64", 3u << 20},
                                                      {game / "data" / "pack.pak", 5u << 20},
                                                      {game / "data" / "deep" / "asset.bin", 4096},
                                                      {game / "empty.txt", 0}};
    std::uint64_t bytes = 0;
    for (const auto& [file, size] : files) {
        write_bytes(file, size);
        bytes += size;
    }
    const fs::path neighbour = root / "library" / "other-program.bin";
    write_bytes(neighbour, 8u << 20);

    start_recording_syncs();
    const OwnFlush flush = flush_files_below(game);
    const auto calls = stop_recording_syncs();

    EXPECT_FALSE(flush.error) << flush.error.message();
    EXPECT_EQ(std::set<fs::path>(flush.files.begin(), flush.files.end()),
              (std::set<fs::path>{files[0].first, files[1].first, files[2].first, files[3].first}));
    EXPECT_EQ(flush.bytes, bytes);
    std::set<fs::path> waited;
    std::set<fs::path> flushed_folders;
    for (const auto& call : calls) {
        SCOPED_TRACE(call.path);
        EXPECT_NE(call.kind, SyncCall::Kind::FileSystemFlush);
        EXPECT_NE(call.path, neighbour.string());
        if (call.kind == SyncCall::Kind::Waited) {
            EXPECT_EQ(call.length, 0);  // the whole file
            waited.insert(call.path);
        }
        if (call.kind == SyncCall::Kind::FileFlush) flushed_folders.insert(call.path);
    }
    EXPECT_EQ(waited, std::set<fs::path>(flush.files.begin(), flush.files.end()));
    EXPECT_EQ(flushed_folders, (std::set<fs::path>{game, game / "data", game / "data" / "deep"}));
    // Where the kernel can tell, nothing of the game is left unwritten.
    for (const auto& [file, size] : files) {
        if (const auto left = unwritten_pages(file)) {
            EXPECT_EQ(*left, 0u) << file;
        }
    }
}

}  // namespace
}  // namespace halvenport::test
