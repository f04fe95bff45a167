#pragma once

// Shared set-up of the content benchmarks: a synthetic game published into an object store, served by
// the fake backend in a child process (so its copy of the objects never counts towards our memory),
// and the measurements they report.

#include "base/runtime.hpp"
#include "core/content/install/downloader.hpp"
#include "fake_backend.hpp"
#include "publisher.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halvenport::bench {

namespace fs = std::filesystem;

// A scratch directory for one benchmark, emptied at start.
fs::path scratch_dir(std::string_view name);

// Publishes in a child process, so that its buffers never count towards this process's peak memory.
test::Publication publish_in_child(const fs::path& source, const fs::path& store, const test::PublishOptions& options);

// A game under `source`: `packs` synthetic packs of `pack_bytes` in data/, and `assets` files of 4 KiB
// spread over `folders` folders of assets/.
void write_packs_and_assets(const fs::path& source, int packs, std::uint64_t pack_bytes, int assets, int folders);

// Publication options with every file zstd-compressed and no delta blocks, small files in packs as the
// publisher lays them out by default, as the small-file benchmarks publish.
test::PublishOptions whole_zstd_objects();

// The fake backend in a child process, so that what it holds never counts towards this process's memory;
// it serves until this object ends. Fork it before this process starts any thread.
class BackendProcess {
public:
    // What the child adds to its backend (routes, servers of its own) before the port comes back.
    using Setup = std::function<void(testing::FakeBackend&)>;
    BackendProcess(const testing::FakeBackend::Options& options, const Setup& setup);
    // Everything under `store` at "/cdn/"; with a reply delay, every reply is held that long, as a server
    // that many milliseconds away would.
    explicit BackendProcess(const fs::path& store, std::chrono::milliseconds reply_delay = {});
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;
    std::string base_url() const;

private:
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

struct MemoryUse {
    std::uint64_t rss = 0;
    std::uint64_t peak = 0;
};
MemoryUse memory_use();
// Starts a new peak measurement from the current resident size.
void reset_peak_memory();

// Installs (or updates) the published game into `library` from the backend, fetching what a quick
// check finds missing or changed.
core::content::InstallOutcome install_game(base::Runtime& runtime, const test::Publication& publication,
                                           const fs::path& library, const std::string& base_url);

// Seconds `sha256sum` takes over the given files (in one run, from the page cache).
double sha256sum_seconds(const std::vector<fs::path>& files);

// Seconds `tar -x` takes to extract `tarball` (read once before, so it comes from the page cache) into a
// new directory below `target`, removed afterwards, untimed.
double tar_extract_seconds(const fs::path& tarball, const fs::path& target);

// Seconds `zstd -d` takes to decompress the given objects to /dev/null (in one run).
double zstd_decompress_seconds(const std::vector<fs::path>& objects);

// Seconds it takes to write the bytes of the given files into new files below `target` (one thread,
// 1 MiB writes, no fsync: what an install writes). The copies are removed afterwards, untimed.
double write_copies_seconds(const std::vector<fs::path>& files, const fs::path& target);

// Seconds `zstd -d` takes to decompress the given objects into new files below `target` (one process)
// and `sync -f` then takes to flush them to the disk: what an install of those objects cannot beat. The
// files are removed afterwards, untimed.
double zstd_write_flush_seconds(const std::vector<fs::path>& objects, const fs::path& target);

// Drops the installed files' pages from the page cache (they were flushed, so nothing is lost) and
// checks every digest against the manifest from the disk: true when every file is byte-exact.
bool verified_from_disk(const test::Publication& publication, const fs::path& library);

// The stored objects of a publication's zstd files (each pack once), as files under `store`.
std::vector<fs::path> zstd_objects(const test::Publication& publication, const fs::path& store);

// The machine the figures come from: "N cores, load A B C" (the load averages over 1, 5 and 15 minutes).
std::string machine_load();

// Threads of this process right now.
unsigned thread_count();

// The smallest, middle and largest of some measurements.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};
Spread spread(std::vector<double> values);

std::vector<fs::path> regular_files_below(const fs::path& dir);
std::uint64_t total_size(const std::vector<fs::path>& files);

// Seconds since `start`.
double seconds_since(std::chrono::steady_clock::time_point start);

}  // namespace halvenport::bench
