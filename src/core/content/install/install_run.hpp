// What the phases of one install share: the run itself (`InstallRun`, whose work is split by phase over
// the files of this folder), the way a file task stops, and the plumbing of transfers and staging files.
#pragma once

#include "base/logging.hpp"
#include "core/content/byte_pipe.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/safe_paths.hpp"
#include "core/content/sha256.hpp"
#include "core/content/writeback.hpp"

#include <unistd.h>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvenport::core::content::install {

const base::Logger& downloader_log();

// Why a file task stopped.
struct Stop {
    enum class Kind { Paused, Cancelled, Failed };
    Kind kind = Kind::Failed;
    std::string text;
};
using Step = std::expected<void, Stop>;

inline Stop failed(std::string text) {
    return Stop{Stop::Kind::Failed, std::move(text)};
}

// Transport failures (drops, stalls) are retried this many times, resuming where they stopped.
constexpr int kTransportRetries = 2;

// Objects up to this size are fetched into memory rather than staged on disk first.
constexpr std::uint64_t kSmallObjectSize = 256u << 10;

class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : m_fd(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~OwnedFd() { reset(); }
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool write_all(int fd, const char* data, std::size_t size);
// Opens a staging file below the directories' root (creating its directories), never through a link.
std::expected<OwnedFd, std::error_code> open_staged(OpenDirectories& dirs, const std::string& relative, int flags);
std::uint64_t file_size(int fd);
// The size of the regular file `relative` below the directories' root; none when there is none there.
std::optional<std::uint64_t> size_below(OpenDirectories& dirs, std::string_view relative);
// Hashes the first `size` bytes of a descriptor (the part of a resumed download already on disk).
bool hash_prefix(int fd, std::uint64_t size, Sha256& hash);
// The start offset of a 206 reply's "Content-Range: bytes START-END/TOTAL".
std::optional<std::uint64_t> content_range_start(std::optional<std::string_view> header);

// A frame end of an object of independent frames: its offset in the object and in the file.
struct FrameEnd {
    std::uint64_t object = 0;
    std::uint64_t file = 0;
};

// One GET of an object from `offset` on, with the 403 re-sign rule; the callbacks see the body.
struct Transfer {
    std::string object;
    std::uint64_t offset = 0;
    // Called with the status of the final response; false stops the transfer.
    std::function<bool(const api::HttpHead&)> on_head;
    std::function<bool(std::string_view)> on_data;
    // The last byte wanted, for a range inside a pack; none: to the object's end.
    std::optional<std::uint64_t> last;
};

struct TransferResult {
    std::optional<int> status;  // the final status, when a head arrived
    std::optional<api::HttpError> error;
    bool ok() const { return !error && status && *status >= 200 && *status < 300; }
};

// Tokens handed out and given back, as an awaitable counting semaphore.
using Slots = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

std::unique_ptr<Slots> make_slots(const asio::any_io_executor& executor, std::size_t count);
asio::awaitable<void> acquire(Slots& slots);
void release(Slots& slots);

class InstallRun : public std::enable_shared_from_this<InstallRun> {
public:
    InstallRun(InstallJob job, InstallContext context)
        : m_job(std::move(job)),
          m_context(std::move(context)),
          m_meter(total_bytes(m_job), static_cast<std::uint32_t>(m_job.pending.size()),
                  [emit = m_context.on_progress](const DownloadProgress& event) {
                      if (emit) emit(event);
                  }) {}

    asio::awaitable<InstallOutcome> run();

private:
    static std::uint64_t total_bytes(const InstallJob& job) {
        std::uint64_t total = 0;
        for (auto index : job.pending) total += job.accepted.manifest.files[index].object_size;
        return total;
    }

    const ManifestFile& file(std::size_t index) const { return m_job.accepted.manifest.files[index]; }
    std::optional<Stop> flag_stop() const {
        if (m_context.handle.cancel->load()) return Stop{Stop::Kind::Cancelled, std::string(kDownloadCancelledText)};
        if (m_context.handle.pause->load()) return Stop{Stop::Kind::Paused, std::string(kDownloadPausedText)};
        return std::nullopt;
    }
    bool stopping() const { return m_stop_requested.load() || flag_stop().has_value(); }

    template <typename F>
    asio::awaitable<std::invoke_result_t<F&>> blocking(F job) {
        co_return co_await m_context.runtime->run_blocking(std::move(job), "an install's disk work");
    }

    // Runs `consume` (the thread that takes a stream's bytes from its pipe) on the blocking pool and
    // signals the stream's end after it. At the quit the transfer feeding the pipe never resumes, so the
    // runtime's stop abandons the pipe: the consumer returns, leaving what it wrote for the next run.
    template <typename Stream, typename Consume>
    void spawn_consumer(std::shared_ptr<Stream> stream, Consume consume) {
        m_context.runtime->spawn_blocking(
            [self = shared_from_this(), stream = std::move(stream), consume = std::move(consume),
             stop = m_context.runtime->stop_token()] {
                const std::stop_callback abandon(stop, [&] { stream->pipe.abandon(); });
                consume(*self, *stream);
                stream->ended.try_send(boost::system::error_code());
            },
            "an install's stream decoder");
    }

    asio::awaitable<TransferResult> transfer(const api::HttpClient& client, Transfer request);
    asio::awaitable<Step> download_object(const ManifestFile& file, const std::string& object, const std::string& part,
                                          std::uint64_t expected_size, Sha256* hash, BytePipe* tee = nullptr,
                                          int transport_failures = 0);
    struct MemoryFetch;
    asio::awaitable<MemoryFetch> fetch_into_memory(const api::HttpClient& client, Slots& slots,
                                                   const std::string& object, std::uint64_t size, bool counts_done);
    asio::awaitable<std::expected<std::optional<std::string>, Stop>> fetch_small(const ManifestFile& f);
    // The fetch functions return whether the file is still being finished by a task of its own.
    asio::awaitable<std::expected<bool, Stop>> fetch_whole(std::size_t index);
    asio::awaitable<Step> fetch_plain(std::size_t index);
    asio::awaitable<std::expected<bool, Stop>> fetch_zstd(std::size_t index);
    using ObjectReader = std::function<std::optional<std::span<const std::byte>>()>;
    std::expected<bool, std::string> decode_object(const ManifestFile& f, const ObjectReader& next);
    std::expected<bool, std::string> decode_staged(const ManifestFile& f, std::optional<std::string_view> object);
    std::expected<bool, std::string> decode_small(const ManifestFile& f, std::string_view object);
    struct StreamDecode;
    void decode_stream(const ManifestFile& f, StreamDecode& stream);
    asio::awaitable<void> decode_task(std::size_t index, std::optional<std::string> object);
    struct FrameStream;
    asio::awaitable<Step> stream_object(const ManifestFile& f, std::uint64_t& received, BytePipe& pipe);
    void decode_frames(const ManifestFile& f, FrameStream& stream);
    asio::awaitable<std::expected<bool, Stop>> fetch_frames(std::size_t index);
    asio::awaitable<std::expected<bool, Stop>> fetch_delta(std::size_t index);
    struct PackJob;
    struct PackRun;
    struct PackStream;
    void take_packed_files();
    PackJob* next_pack();
    asio::awaitable<void> pack_worker();
    asio::awaitable<Step> fetch_pack(const PackJob& pack);
    std::vector<PackRun> plan_pack_runs(const PackJob& pack, const std::vector<std::size_t>& wanted) const;
    asio::awaitable<Step> stream_pack_run(const PackJob& pack, const PackRun& run, std::vector<std::size_t>& bad);
    void unpack_run(PackStream& stream);
    asio::awaitable<std::expected<bool, Stop>> fetch_file(std::size_t index);
    void spawn_tracked(asio::awaitable<void> task);
    std::optional<std::size_t> next_file(bool small_only);
    asio::awaitable<void> worker(bool small_only);
    // The slots a transfer of an object this large holds.
    Slots& slots_for(std::uint64_t object_size) {
        return object_size <= kSmallObjectSize ? *m_small_slots : *m_transfer_slots;
    }
    static asio::awaitable<void> ticker(std::weak_ptr<InstallRun> weak);
    void count_resumed(const ManifestFile& f, std::uint64_t bytes);
    Step finish_staged(const ManifestFile& file);
    void record_stop(Stop stop);

    InstallJob m_job;
    InstallContext m_context;
    ProgressMeter m_meter;
    // The next files to take, in the fetch order (largest first): workers of large files from the
    // front, then among the small ones once the large ones are all taken; workers of small ones from
    // the first small one on. Both go forward through the order the signer batches its paths in.
    std::mutex m_pick_mutex;
    std::size_t m_next_large = 0;
    std::size_t m_first_small = 0;
    std::size_t m_next_small = 0;
    std::atomic<std::uint32_t> m_started{0};
    std::atomic<bool> m_stop_requested{false};
    // The pending packed files, by pack, and the next pack to take (under m_pick_mutex).
    std::vector<std::unique_ptr<PackJob>> m_packs;
    std::size_t m_next_pack = 0;
    // Staging held nothing when the run began: no file needs looking for there.
    bool m_fresh_staging = false;
    // By file index: what staging held of the file when the run began, counted as done from the start
    // until its task has judged those bytes (count_resumed).
    std::vector<std::uint64_t> m_resumed;
    std::atomic<std::uint64_t> m_network{0};
    std::mutex m_mutex;
    std::optional<Stop> m_stop;
    // Free transfer slots (at most parallel_files transfers of large objects and parallel_small_objects
    // of small ones at once) and decompression slots.
    std::unique_ptr<Slots> m_transfer_slots;
    std::unique_ptr<Slots> m_small_slots;
    std::unique_ptr<Slots> m_decode_slots;
    // What the streams hold between their transfers and the threads that write them, all together.
    std::shared_ptr<ByteBudget> m_stream_buffers;
    // Small files go to the disk in batches while the run goes on.
    std::unique_ptr<BatchedFlush> m_small_flush;
    // Staging's folders, each opened once per run.
    std::unique_ptr<OpenDirectories> m_partial_dirs;
    std::unique_ptr<OpenDirectories> m_complete_dirs;
    // Every worker and decompression task reports its end here.
    std::shared_ptr<Slots> m_ended;
    std::atomic<unsigned> m_tracked{0};
};

// A zstd object decompressed while it arrives: the transfer thread hands the bytes over (after writing
// them to `<path>.zst.part`, which stays the resume point) and a blocking job decompresses, hashes and
// writes the file. Only a stream that saw every byte of the object, in order, can verify the file.
struct InstallRun::StreamDecode {
    enum class Result { Verified, Unusable, DiskError };

    StreamDecode(const asio::any_io_executor& executor, std::shared_ptr<ByteBudget> budget, std::size_t block_size)
        : pipe(std::move(budget), block_size, kStreamBytes / block_size), ended(executor, 1) {}

    // What one stream may hold between transfer and decompression, at most: together they hold no more
    // than the run's budget.
    static constexpr std::size_t kStreamBytes = 4u << 20;
    static constexpr std::size_t kBlockSize = 256u << 10;

    BytePipe pipe;
    Slots ended;
    Result result = Result::Unusable;
    std::string error;
};

// One GET of a whole object into memory, in a transfer slot, cut off past its declared `size`.
struct InstallRun::MemoryFetch {
    std::string body;
    bool overflow = false;
    TransferResult result;
};

// The pending files of one pack, in pack order.
struct InstallRun::PackJob {
    std::string object;
    std::uint64_t size = 0;
    std::vector<std::size_t> files;
};

}  // namespace halvenport::core::content::install
