#pragma once

#include "api/api_client.hpp"
#include "api/http_client.hpp"
#include "base/runtime.hpp"
#include "core/content/byte_budget.hpp"
#include "core/content/installer.hpp"
#include "core/content/manifest.hpp"
#include "core/content/progress.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::core::content {

namespace asio = boost::asio;

// Turns object paths into URLs: the storage base in plain mode, signed URLs in signed mode.
class ObjectLocator {
public:
    virtual ~ObjectLocator() = default;
    // The URL to GET for an object path, or the user-facing failure text. A request it sends stops early
    // on the run's flags, as the run's own transfers do.
    virtual asio::awaitable<std::expected<std::string, std::string>> url_for(const std::string& object_path,
                                                                             api::TransferFlags flags) = 0;
    // Storage refused the URL (403): drop what is cached for it. False when asking again cannot help.
    virtual asio::awaitable<bool> forget(const std::string& object_path) = 0;
};

// Objects straight under a base URL, each path segment percent-encoded.
class PlainObjectLocator final : public ObjectLocator {
public:
    explicit PlainObjectLocator(std::string base_url);
    asio::awaitable<std::expected<std::string, std::string>> url_for(const std::string& object_path,
                                                                     api::TransferFlags flags) override;
    asio::awaitable<bool> forget(const std::string& object_path) override;

private:
    std::string m_base;
};

// Everything one install run needs, as plain values.
struct InstallJob {
    InstallLayout layout;
    AcceptedManifest accepted;
    // Indices into accepted.manifest.files of the files to fetch (from check_local_files).
    std::vector<std::size_t> pending;
    // The branch the accepted manifest was fetched for (none: the public version), for the marker.
    std::optional<std::string> branch;
};

struct InstallContext {
    base::Runtime* runtime = nullptr;
    api::DownloadHandle handle;
    // Fetches delta blocks.
    api::HttpClient patcher_client;
    std::shared_ptr<ObjectLocator> locator;
    // Receives progress events (at most one every 100 ms), from any thread.
    std::function<void(const DownloadProgress&)> on_progress;
    // Transfers of large objects (and delta blocks) at once.
    unsigned parallel_files = 4;
    // Transfers of small objects (fetched whole into memory) at once, besides those: a small file costs
    // a round trip rather than bandwidth, so many overlap. Over HTTP/2 they share the connections of
    // the downloader client's transfer threads.
    unsigned parallel_small_objects = 64;
    // Packs fetched at once, besides those: each holds many small files, unpacked by a thread of its own
    // while it arrives, so the work of creating and checking them spreads over cores. A pack beyond
    // these waits until one of them is both fetched and unpacked, so a game of a few dozen MiB of small
    // files (a dozen packs) should not need a second round.
    unsigned parallel_packs = 16;
    // What the download's progress showed when its previous run stopped (a resume): this run's reports
    // never go below it.
    std::uint64_t shown_bytes = 0;
    // What the run's streams (large objects and packs decoded while they arrive) hold in memory, all
    // together, between their transfers and the threads that write their files; none: a budget of
    // kStreamBufferBytes of the run's own. Given, it serves this run alone, and can be watched.
    std::shared_ptr<ByteBudget> stream_buffers;
};

// The streams' memory of a run by default. While the writers keep up, a stream holds a block or two;
// only when they fall behind the disk do the streams fill up, and then the transfers wait for this.
inline constexpr std::size_t kStreamBufferBytes = 32u << 20;

struct InstallOutcome {
    enum class Kind { Finished, Paused, Cancelled, Interrupted };
    Kind kind = Kind::Finished;
    // The failure text when interrupted; "Download pausado pelo usuário" / "Download cancelado pelo usuário".
    std::string message;
    // What the run fetched over the network, for the log and the benchmarks.
    std::uint64_t network_bytes = 0;
    // How long the commit waited for the game's files to reach the disk, for the log and the benchmarks.
    std::chrono::nanoseconds flush_time{0};
};

inline constexpr std::string_view kDownloadCancelledText = "Download cancelado pelo usuário";
inline constexpr std::string_view kDownloadPausedText = "Download pausado pelo usuário";

// The order an install run fetches the pending files in: largest objects first, so that the long
// transfers overlap with the many short ones instead of trailing them.
std::vector<std::size_t> install_fetch_order(const GameManifest& manifest, std::vector<std::size_t> pending);

// Downloads every pending file into staging (resuming partial transfers with Range, zstd objects
// decompressed in a second phase, delta blocks when an old copy exists), checks each file's SHA-256,
// then commits the install. Runs up to `parallel_files` transfers of large objects,
// `parallel_small_objects` of small ones and `parallel_packs` of packs at once, and never holds a whole large file in
// memory. Staging is kept when paused or interrupted and removed when cancelled.
asio::awaitable<InstallOutcome> run_install(InstallJob job, InstallContext context);

}  // namespace halvenport::core::content
