#include "core/downloader.hpp"

#include "api/url.hpp"
#include "base/logging.hpp"
#include "core/byte_pipe.hpp"
#include "core/io_buffer.hpp"
#include "core/patcher.hpp"
#include "core/safe_paths.hpp"
#include "core/writeback.hpp"
#include "core/zstd_stream.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace halvenport::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const base::Logger& downloader_log() {
    static const base::Logger logger("halvenport::core::downloader");
    return logger;
}

// Why a file task stopped.
struct Stop {
    enum class Kind { Paused, Cancelled, Failed };
    Kind kind = Kind::Failed;
    std::string text;
};
using Step = std::expected<void, Stop>;

Stop failed(std::string text) {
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

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Opens a staging file below the directories' root (creating its directories), never through a link.
std::expected<OwnedFd, std::error_code> open_staged(OpenDirectories& dirs, const std::string& relative, int flags) {
    auto fd = dirs.open(relative, flags, 0644, true);
    if (!fd) return std::unexpected(fd.error());
    return OwnedFd(fd->release());
}

std::uint64_t file_size(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The size of the regular file `relative` below the directories' root; none when there is none there.
std::optional<std::uint64_t> size_below(OpenDirectories& dirs, std::string_view relative) {
    auto dir = dirs.directory(parent_of(relative), false);
    if (!dir) return std::nullopt;
    struct stat st {};
    const std::string leaf(leaf_of(relative));
    if (::fstatat((*dir)->get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// Hashes the first `size` bytes of a descriptor (the part of a resumed download already on disk).
bool hash_prefix(int fd, std::uint64_t size, Sha256& hash) {
    auto buffer = thread_io_buffer();
    for (std::uint64_t offset = 0; offset < size;) {
        ssize_t n = ::pread(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - offset),
                            static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hash.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The start offset of a 206 reply's "Content-Range: bytes START-END/TOTAL".
std::optional<std::uint64_t> content_range_start(std::optional<std::string_view> header) {
    if (!header) return std::nullopt;
    std::string_view text = *header;
    if (!text.starts_with("bytes ")) return std::nullopt;
    text.remove_prefix(6);
    std::uint64_t start = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
    if (error != std::errc() || end == text.data() + text.size() || *end != '-') return std::nullopt;
    return start;
}

// What a rebuilt file in staging already holds: its first `blocks` blocks, `bytes` long.
struct RebuiltPrefix {
    std::size_t blocks = 0;
    std::uint64_t bytes = 0;
};

// Blocking: keeps the leading blocks of a partly rebuilt file whose SHA-256 matches the manifest's,
// cuts the rest off, leaves the descriptor at the end and feeds the kept bytes to `hash`.
std::optional<RebuiltPrefix> resume_rebuilt(int fd, const ManifestFile& f, Sha256& hash) {
    const std::uint64_t on_disk = file_size(fd);
    RebuiltPrefix kept;
    auto buffer = thread_io_buffer();
    for (const auto& block : f.chunks) {
        if (block.offset + block.size > on_disk) break;
        Sha256 block_hash;
        for (std::uint64_t done = 0; done < block.size;) {
            ssize_t n = ::pread(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), block.size - done),
                                static_cast<off_t>(block.offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            block_hash.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
            done += static_cast<std::uint64_t>(n);
        }
        if (to_hex(block_hash.finish()) != block.sha256) break;
        ++kept.blocks;
        kept.bytes = block.offset + block.size;
    }
    if ((kept.bytes != on_disk && ::ftruncate(fd, static_cast<off_t>(kept.bytes)) != 0) ||
        ::lseek(fd, static_cast<off_t>(kept.bytes), SEEK_SET) < 0 || !hash_prefix(fd, kept.bytes, hash))
        return std::nullopt;
    return kept;
}

// A frame end of an object of independent frames: its offset in the object and in the file.
struct FrameEnd {
    std::uint64_t object = 0;
    std::uint64_t file = 0;
};

// Blocking: the last frame end recorded in `ends_fd` whose file bytes are all in `part_fd`; cuts both
// files there, leaves them positioned at their ends and feeds the kept file bytes to `hash`.
std::optional<FrameEnd> resume_frames(int part_fd, int ends_fd, const ManifestFile& f, Sha256& hash) {
    const std::uint64_t on_disk = file_size(part_fd);
    const std::uint64_t recorded = file_size(ends_fd) / sizeof(FrameEnd);
    FrameEnd kept;
    std::uint64_t kept_records = 0;
    for (std::uint64_t i = 0; i < recorded; ++i) {
        FrameEnd end;
        if (::pread(ends_fd, &end, sizeof end, static_cast<off_t>(i * sizeof end)) != sizeof end) break;
        // Ends only move forward and stay inside both the object and what reached the disk.
        if (end.object <= kept.object || end.file <= kept.file || end.object > f.object_size || end.file > f.size ||
            end.file > on_disk)
            break;
        kept = end;
        kept_records = i + 1;
    }
    if (::ftruncate(part_fd, static_cast<off_t>(kept.file)) != 0 ||
        ::ftruncate(ends_fd, static_cast<off_t>(kept_records * sizeof(FrameEnd))) != 0 ||
        ::lseek(part_fd, static_cast<off_t>(kept.file), SEEK_SET) < 0 || ::lseek(ends_fd, 0, SEEK_END) < 0 ||
        !hash_prefix(part_fd, kept.file, hash))
        return std::nullopt;
    return kept;
}

class InstallRun;

// This thread's decoder for small files: a fresh decoder per file costs more than decoding a few KiB.
ZstdStreamDecoder& thread_small_decoder() {
    thread_local ZstdStreamDecoder decoder(0);
    return decoder;
}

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

std::unique_ptr<Slots> make_slots(const asio::any_io_executor& executor, std::size_t count) {
    auto slots = std::make_unique<Slots>(executor, count);
    for (std::size_t i = 0; i < count; ++i) slots->try_send(boost::system::error_code());
    return slots;
}

asio::awaitable<void> acquire(Slots& slots) {
    // A free slot is taken at once; only waiting goes through the executor, a trip to another thread.
    if (slots.try_receive([](boost::system::error_code) {})) co_return;
    co_await slots.async_receive(asio::use_awaitable);
}
void release(Slots& slots) {
    slots.try_send(boost::system::error_code());
}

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
        co_return co_await m_context.runtime->run_blocking(std::move(job));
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
    std::vector<std::uint64_t> measure_staged();
    std::uint64_t staged_resume_point(const ManifestFile& f);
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
    // Small files go to the disk in batches while the run goes on.
    std::unique_ptr<BatchedFlush> m_small_flush;
    // Staging's folders, each opened once per run.
    std::unique_ptr<OpenDirectories> m_partial_dirs;
    std::unique_ptr<OpenDirectories> m_complete_dirs;
    // Every worker and decompression task reports its end here.
    std::shared_ptr<Slots> m_ended;
    std::atomic<unsigned> m_tracked{0};
};

void InstallRun::spawn_tracked(asio::awaitable<void> task) {
    ++m_tracked;
    asio::co_spawn(m_ended->get_executor(), std::move(task), [self = shared_from_this()](std::exception_ptr error) {
        if (error) {
            base::log_escaped_exception(error);
            self->record_stop(failed("Erro interno no download"));
        }
        self->m_ended->try_send(boost::system::error_code());
    });
}

void InstallRun::record_stop(Stop stop) {
    std::lock_guard lock(m_mutex);
    m_stop_requested = true;
    // Pause and cancel win over failures they may have caused.
    if (!m_stop || (m_stop->kind == Stop::Kind::Failed && stop.kind != Stop::Kind::Failed)) m_stop = std::move(stop);
}

asio::awaitable<TransferResult> InstallRun::transfer(const api::HttpClient& client, Transfer request) {
    bool resigned = false;
    for (;;) {
        auto url = co_await m_context.locator->url_for(request.object);
        if (!url)
            co_return TransferResult{std::nullopt,
                                     api::HttpError{api::HttpError::Kind::Request, std::nullopt, url.error(), {}}};
        api::HttpRequest http;
        http.url = std::move(*url);
        if (request.offset > 0 || request.last) http.range_start = request.offset;
        http.range_end = request.last;
        int status = 0;
        api::BodySink sink{
            [&](const api::HttpHead& head) {
                status = head.status;
                if (head.status == 403) return false;
                return request.on_head(head);
            },
            [&](std::string_view data) { return request.on_data(data); },
        };
        api::TransferFlags flags = m_context.handle.transfer_flags();
        auto result = co_await client.send_streaming(std::move(http), std::move(sink), std::move(flags));
        if (status == 403 && !resigned && co_await m_context.locator->forget(request.object)) {
            downloader_log().info({{"object", request.object}}, "Presigned URL rejected; re-signing");
            resigned = true;
            continue;
        }
        TransferResult out;
        if (status != 0) out.status = status;
        if (!result) out.error = std::move(result.error());
        co_return out;
    }
}

// GETs an object into `part` below the partial directory, resuming what is there, never writing past
// `expected_size`; feeds `hash` (when given) with every byte of the object in order, and `tee` (when
// given) with every byte written, marking it broken when the bytes on disk stop following what it got.
asio::awaitable<Step> InstallRun::download_object(const ManifestFile& file, const std::string& object,
                                                  const std::string& part, std::uint64_t expected_size, Sha256* hash,
                                                  BytePipe* tee, int transport_failures) {
    const fs::path partial = m_job.layout.partial_dir();
    bool restarted_416 = false;
    for (;;) {
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        auto opened = open_staged(*m_partial_dirs, part, O_RDWR | O_CREAT);
        if (!opened)
            co_return std::unexpected(
                failed(fmt::format("Falha ao gravar {}: {}", file.path, opened.error().message())));
        OwnedFd fd = std::move(*opened);
        std::uint64_t offset = file_size(fd.get());
        if (offset > expected_size) {
            (void)::ftruncate(fd.get(), 0);
            offset = 0;
        }
        if (hash) {
            *hash = Sha256();
            if (offset > 0) {
                bool hashed = co_await blocking([&] { return hash_prefix(fd.get(), offset, *hash); });
                if (!hashed) {
                    (void)::ftruncate(fd.get(), 0);
                    offset = 0;
                    *hash = Sha256();
                }
            }
        }
        if (tee && tee->pushed() != offset) tee->mark_broken();
        ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET);
        count_resumed(file, offset);
        // The file's own bytes go to the disk as they come; a compressed copy is dropped once decoded.
        std::optional<WritebackWindow> writeback;
        if (part == InstallLayout::part_name(file.path)) writeback.emplace(fd.get(), offset);
        if (offset == expected_size) co_return Step{};

        std::uint64_t written = offset;
        bool overflow = false;
        bool write_failed = false;
        int write_error = 0;  // errno of the failed call, before later calls overwrite it
        bool range_ignored = false;
        Transfer request{
            object,
            offset,
            [&](const api::HttpHead& head) {
                if (head.status == 206) {
                    if (content_range_start(head.header("content-range")) != written) {
                        range_ignored = true;
                        return false;
                    }
                    return true;
                }
                if (head.status >= 200 && head.status < 300) {
                    // The whole object again: start the file over.
                    if (::ftruncate(fd.get(), 0) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
                        write_error = errno;
                        write_failed = true;
                        return false;
                    }
                    m_meter.undo_done(written);
                    written = 0;
                    if (writeback) writeback.emplace(fd.get());
                    if (hash) *hash = Sha256();
                    if (tee && tee->pushed() != 0) tee->mark_broken();
                    return true;
                }
                return false;
            },
            [&](std::string_view data) {
                if (data.size() > expected_size - written) {
                    overflow = true;
                    return false;
                }
                if (!write_all(fd.get(), data.data(), data.size())) {
                    write_error = errno;
                    write_failed = true;
                    return false;
                }
                if (writeback) writeback->wrote(data.size());
                if (hash) hash->update(data);
                if (tee) tee->push(std::as_bytes(std::span(data.data(), data.size())));
                written += data.size();
                m_network += data.size();
                m_meter.add_network(data.size());
                m_meter.add_disk(data.size());
                m_meter.add_done(data.size());
                return true;
            },
        };
        Slots& slots = slots_for(expected_size);
        co_await acquire(slots);
        auto result = co_await transfer(m_context.handle.client, std::move(request));
        release(slots);
        if (writeback) writeback->finish();
        fd.reset();
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        if (write_failed)
            co_return std::unexpected(
                failed(fmt::format("Falha ao gravar {}: {}", file.path, std::strerror(write_error))));
        if (result.ok() && written == expected_size) co_return Step{};
        if (overflow) {
            // More bytes than the manifest declares: the object is not the published one.
            downloader_log().warn({{"object", object}}, "Object larger than declared");
            remove_file_below(partial, part);
            m_meter.undo_done(written);
            co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", file.path)));
        }
        if (result.status == 416 && !restarted_416) {
            remove_file_below(partial, part);
            m_meter.undo_done(written);
            restarted_416 = true;
            continue;
        }
        if (range_ignored) {
            remove_file_below(partial, part);
            m_meter.undo_done(written);
            if (++transport_failures > kTransportRetries)
                co_return std::unexpected(
                    failed(fmt::format("Falha ao baixar {}: resposta parcial inválida", file.path)));
            continue;
        }
        if (result.status && (*result.status < 200 || *result.status >= 300))
            co_return std::unexpected(failed(fmt::format("Servidor de conteúdo retornou HTTP {}", *result.status)));
        // A dropped or stalled transfer: resume from what reached the disk.
        std::string reason = result.error ? result.error->to_error().message() : "resposta incompleta";
        downloader_log().warn({{"object", object}, {"game_id", m_job.layout.game_id()}},
                              "Transfer failed at {} of {} bytes: {}", written, expected_size,
                              result.error ? result.error->to_error().detailed() : reason);
        m_meter.undo_done(written);
        if (++transport_failures > kTransportRetries)
            co_return std::unexpected(failed(fmt::format("Falha ao baixar {}: {}", file.path, reason)));
    }
}

Step InstallRun::finish_staged(const ManifestFile& f) {
    auto fail = [&](const std::error_code& error) {
        return std::unexpected(failed(fmt::format("Falha ao gravar {}: {}", f.path, error.message())));
    };
    auto from = m_partial_dirs->directory(parent_of(f.path), false);
    if (!from) return fail(from.error());
    auto to = m_complete_dirs->directory(parent_of(f.path), true);
    if (!to) return fail(to.error());
    const std::string leaf(leaf_of(f.path));
    if (::renameat((*from)->get(), InstallLayout::part_name(leaf).c_str(), (*to)->get(), leaf.c_str()) != 0)
        return fail(std::error_code(errno, std::generic_category()));
    return {};
}

asio::awaitable<Step> InstallRun::fetch_plain(std::size_t index) {
    const ManifestFile& f = file(index);
    const std::string part = InstallLayout::part_name(f.path);
    for (int attempt = 0;; ++attempt) {
        Sha256 hash;
        auto step = co_await download_object(f, f.object, part, f.size, &hash);
        if (!step) co_return step;
        if (to_hex(hash.finish()) == f.sha256) co_return finish_staged(f);
        downloader_log().warn({{"path", f.path}, {"game_id", m_job.layout.game_id()}},
                              "SHA-256 mismatch after download");
        remove_file_below(m_job.layout.partial_dir(), part);
        m_meter.undo_done(f.size);
        if (attempt == 1) co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", f.path)));
    }
}

// Blocking: decompresses an object, read piece by piece from `next` (an empty piece ends it, none is
// a read failure), into `<path>.part`, checks size and SHA-256 of the output and moves a good file to
// complete/. False when the object did not check out; an error text for failures of the disk (empty
// when the run is stopping).
std::expected<bool, std::string> InstallRun::decode_object(const ManifestFile& f, const ObjectReader& next) {
    const fs::path partial = m_job.layout.partial_dir();
    const std::string part = InstallLayout::part_name(f.path);
    auto out = open_staged(*m_partial_dirs, part, O_WRONLY | O_CREAT | O_TRUNC);
    if (!out) return std::unexpected(fmt::format("Falha ao gravar {}: {}", f.path, out.error().message()));
    // The file gets its installed mode now, so the commit only has to move it.
    (void)::fchmod(out->get(), gets_exec_mode(f.path) ? 0755 : 0644);
    // Small files reuse this thread's decoder and hash: a fresh decoder per file costs more than
    // decoding a few KiB. Large ones get their own, so no thread keeps a large window around.
    std::optional<ZstdStreamDecoder> own_decoder;
    ZstdStreamDecoder* reused = nullptr;
    if (f.size <= kSmallObjectSize) {
        reused = &thread_small_decoder();
        reused->reset(f.size);
    } else {
        own_decoder.emplace(f.size);
    }
    ZstdStreamDecoder& decoder = reused ? *reused : *own_decoder;
    thread_local Sha256 hash;
    hash.reset();
    WritebackWindow writeback(out->get());
    int write_error = 0;  // errno of the failed write, before later calls overwrite it
    auto sink = [&](std::span<const std::byte> bytes) {
        if (!write_all(out->get(), reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
            write_error = errno;
            return false;
        }
        writeback.wrote(bytes.size());
        hash.update(bytes);
        m_meter.add_disk(bytes.size());
        m_meter.tick();
        return !stopping();
    };
    for (;;) {
        auto piece = next();
        if (!piece) return std::unexpected(fmt::format("Falha ao ler {}", f.path));
        if (piece->empty()) break;
        if (auto fed = decoder.feed(*piece, sink); !fed) {
            if (write_error != 0)
                return std::unexpected(fmt::format("Falha ao gravar {}: {}", f.path, std::strerror(write_error)));
            if (fed.error() == ZstdError::sink_failed) return std::unexpected(std::string());
            downloader_log().debug({{"path", f.path}}, "Zstd decoding failed after {} bytes", decoder.produced());
            remove_file_below(partial, part);
            return false;
        }
    }
    if (f.size > kSmallObjectSize)
        writeback.finish();
    else
        m_small_flush->wrote(f.size);
    out->reset();
    bool complete = decoder.finish().has_value();
    if (!complete || decoder.produced() != f.size || to_hex(hash.finish()) != f.sha256) {
        downloader_log().debug({{"path", f.path}}, "Decoded {} of {} bytes, frame {}", decoder.produced(), f.size,
                               complete ? "complete" : "truncated");
        remove_file_below(partial, part);
        return false;
    }
    if (auto staged = finish_staged(f); !staged) return std::unexpected(staged.error().text);
    return true;
}

// Blocking: decodes the object held in memory, or else the one staged in `<path>.zst.part` (which is
// dropped once judged).
std::expected<bool, std::string> InstallRun::decode_staged(const ManifestFile& f,
                                                           std::optional<std::string_view> object) {
    if (object) {
        bool given = false;
        return decode_object(f, [&]() -> std::optional<std::span<const std::byte>> {
            if (std::exchange(given, true)) return std::span<const std::byte>();
            return std::as_bytes(std::span(object->data(), object->size()));
        });
    }
    const fs::path partial = m_job.layout.partial_dir();
    const std::string zst_part = InstallLayout::zst_part_name(f.path);
    auto in = open_below(partial, zst_part, O_RDONLY);
    if (!in) return std::unexpected(fmt::format("Falha ao gravar {}: {}", f.path, in.error().message()));
    OwnedFd input(*in);
    ::posix_fadvise(input.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    auto buffer = thread_io_buffer();
    auto decoded = decode_object(f, [&]() -> std::optional<std::span<const std::byte>> {
        for (;;) {
            ssize_t n = ::read(input.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            return std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(n));
        }
    });
    if (decoded) remove_file_below(partial, zst_part);
    return decoded;
}

// Blocking: a small file whose object is in memory is decoded and checked in memory, with this thread's
// decoder and hash, and only a file that checked out is written, straight into complete/ (no staging
// copy to rename). A write torn by a crash is no risk there: a resumed run checks the digest of every
// staged file before it trusts it. False when the object did not check out.
std::expected<bool, std::string> InstallRun::decode_small(const ManifestFile& f, std::string_view object) {
    ZstdStreamDecoder& decoder = thread_small_decoder();
    thread_local Sha256 hash;
    thread_local std::vector<std::byte> bytes;
    decoder.reset(f.size);
    hash.reset();
    bytes.clear();
    auto fed =
        decoder.feed(std::as_bytes(std::span(object.data(), object.size())), [&](std::span<const std::byte> piece) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return true;
        });
    bool good = fed && decoder.finish() && decoder.produced() == f.size;
    if (good) {
        hash.update(bytes);
        good = to_hex(hash.finish()) == f.sha256;
    }
    if (!good) {
        downloader_log().debug({{"path", f.path}}, "Decoded {} of {} bytes, digest {}", decoder.produced(), f.size,
                               fed ? "checked" : "not reached");
        return false;
    }
    // The mode the file is installed with, so the commit only has to move it.
    auto out = m_complete_dirs->open(f.path, O_WRONLY | O_CREAT | O_TRUNC, gets_exec_mode(f.path) ? 0755 : 0644, true);
    if (!out) return std::unexpected(fmt::format("Falha ao gravar {}: {}", f.path, out.error().message()));
    if (!write_all(out->get(), reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
        std::string cause = std::strerror(errno);
        *out = base::UniqueFd();
        remove_file_below(m_job.layout.complete_dir(), f.path);
        return std::unexpected(fmt::format("Falha ao gravar {}: {}", f.path, cause));
    }
    m_small_flush->wrote(bytes.size());
    m_meter.add_disk(bytes.size());
    // A buffer grown by a file of a few hundred KiB is not kept by the thread.
    if (bytes.capacity() > (64u << 10)) std::vector<std::byte>().swap(bytes);
    return true;
}

// Decompression runs apart from the transfers, so a transfer slot is free for the next file while
// this one is decompressed and checked. A bad object is fetched once more.
asio::awaitable<void> InstallRun::decode_task(std::size_t index, std::optional<std::string> object) {
    const ManifestFile& f = file(index);
    for (int attempt = 0;; ++attempt) {
        m_meter.set_phase(DownloadPhase::Decompressing, m_started.load(), f.path);
        m_meter.tick();
        // The object is in memory for the first attempt only; a second fetch goes through the disk.
        std::optional<std::string_view> in_memory;
        if (attempt == 0 && object) in_memory = *object;
        auto decoded = co_await blocking([&] { return decode_staged(f, in_memory); });
        if (auto stop = flag_stop()) {
            record_stop(*stop);
            break;
        }
        if (!decoded) {
            // An empty text: the sink stopped because the run is stopping, whose reason is recorded already.
            if (!decoded.error().empty() || !m_stop_requested.load())
                record_stop(
                    failed(decoded.error().empty() ? std::string("Erro interno no download") : decoded.error()));
            break;
        }
        if (*decoded) {
            m_meter.file_finished();
            m_meter.tick();
            break;
        }
        downloader_log().warn({{"path", f.path}, {"game_id", m_job.layout.game_id()}},
                              "Zstd object failed to decode or verify");
        m_meter.undo_done(f.object_size);
        if (attempt == 1) {
            record_stop(failed(fmt::format("SHA-256 inválido para {}", f.path)));
            break;
        }
        auto again =
            co_await download_object(f, f.object, InstallLayout::zst_part_name(f.path), f.object_size, nullptr);
        if (!again) {
            record_stop(std::move(again.error()));
            break;
        }
    }
    release(*m_decode_slots);
}

// A zstd object decompressed while it arrives: the transfer thread hands the bytes over (after writing
// them to `<path>.zst.part`, which stays the resume point) and a blocking job decompresses, hashes and
// writes the file. Only a stream that saw every byte of the object, in order, can verify the file.
struct InstallRun::StreamDecode {
    enum class Result { Verified, Unusable, DiskError };

    StreamDecode(const asio::any_io_executor& executor, std::size_t block_size)
        : pipe(block_size, kStreamBytes / block_size), ended(executor, 1) {}

    // What one stream may hold between transfer and decompression.
    static constexpr std::size_t kStreamBytes = 4u << 20;
    static constexpr std::size_t kBlockSize = 256u << 10;

    BytePipe pipe;
    Slots ended;
    Result result = Result::Unusable;
    std::string error;
};

// Blocking: the consumer side of a streamed zstd object. A verified file goes to complete/.
void InstallRun::decode_stream(const ManifestFile& f, StreamDecode& stream) {
    std::optional<BytePipe::Block> held;
    auto decoded = decode_object(f, [&]() -> std::optional<std::span<const std::byte>> {
        if (held) stream.pipe.recycle(std::move(*held));
        held = stream.pipe.pop();
        return held ? held->bytes() : std::span<const std::byte>();
    });
    // Whatever went wrong, the transfer goes on to its end and the object is judged again from disk.
    if (!decoded || !*decoded) stream.pipe.abandon();
    if (decoded && *decoded) {
        stream.result = StreamDecode::Result::Verified;
    } else if (!decoded && !decoded.error().empty()) {
        stream.result = StreamDecode::Result::DiskError;
        stream.error = std::move(decoded.error());
    }
}

// One GET of a whole object into memory, in a transfer slot, cut off past its declared `size`.
struct InstallRun::MemoryFetch {
    std::string body;
    bool overflow = false;
    TransferResult result;
};

asio::awaitable<InstallRun::MemoryFetch> InstallRun::fetch_into_memory(const api::HttpClient& client, Slots& slots,
                                                                       const std::string& object, std::uint64_t size,
                                                                       bool counts_done) {
    MemoryFetch fetch;
    // The declared size is only reserved up to a bound; a larger body grows as it arrives.
    fetch.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, 8u << 20)));
    // Named, not a temporary in the co_await: GCC 12 mishandles such temporaries.
    Transfer request{object, 0, [](const api::HttpHead&) { return true; },
                     [&](std::string_view data) {
                         if (data.size() > size - fetch.body.size()) {
                             fetch.overflow = true;
                             return false;
                         }
                         fetch.body.append(data);
                         m_network += data.size();
                         m_meter.add_network(data.size());
                         if (counts_done) m_meter.add_done(data.size());
                         return true;
                     }};
    co_await acquire(slots);
    fetch.result = co_await transfer(client, std::move(request));
    release(slots);
    co_return fetch;
}

// One GET of a small object into memory. Empty when the transfer broke off: what arrived is then in
// `<path>.zst.part`, for download_object to resume.
asio::awaitable<std::expected<std::optional<std::string>, Stop>> InstallRun::fetch_small(const ManifestFile& f) {
    auto fetched =
        co_await fetch_into_memory(m_context.handle.client, slots_for(f.object_size), f.object, f.object_size, true);
    std::string& body = fetched.body;
    const TransferResult& result = fetched.result;
    if (result.ok() && !fetched.overflow && body.size() == f.object_size) co_return std::optional(std::move(body));
    m_meter.undo_done(body.size());
    if (fetched.overflow) {
        downloader_log().warn({{"object", f.object}}, "Object larger than declared");
        co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", f.path)));
    }
    if (!flag_stop() && result.status && (*result.status < 200 || *result.status >= 300))
        co_return std::unexpected(failed(fmt::format("Servidor de conteúdo retornou HTTP {}", *result.status)));
    const fs::path partial = m_job.layout.partial_dir();
    auto spill = open_staged(*m_partial_dirs, InstallLayout::zst_part_name(f.path), O_WRONLY | O_CREAT | O_TRUNC);
    if (!spill)
        co_return std::unexpected(failed(fmt::format("Falha ao gravar {}: {}", f.path, spill.error().message())));
    if (!write_all(spill->get(), body.data(), body.size())) {
        std::string cause = std::strerror(errno);
        remove_file_below(partial, InstallLayout::zst_part_name(f.path));
        co_return std::unexpected(failed(fmt::format("Falha ao gravar {}: {}", f.path, cause)));
    }
    if (auto stop = flag_stop()) co_return std::unexpected(*stop);
    downloader_log().warn({{"object", f.object}, {"game_id", m_job.layout.game_id()}},
                          "Transfer failed at {} of {} bytes: {}", body.size(), f.object_size,
                          result.error ? result.error->to_error().detailed() : "resposta incompleta");
    co_return std::optional<std::string>();
}

asio::awaitable<std::expected<bool, Stop>> InstallRun::fetch_zstd(std::size_t index) {
    const ManifestFile& f = file(index);
    if (f.frame_size && f.object_size > kSmallObjectSize) co_return co_await fetch_frames(index);
    const std::string zst_part = InstallLayout::zst_part_name(f.path);
    // A fresh object streams through decompression; one resumed from an earlier run has its first part
    // only on disk, so it is decompressed from there once complete.
    std::shared_ptr<StreamDecode> stream;
    std::uint64_t staged = 0;
    if (!m_fresh_staging) {
        if (auto fd = open_below(m_job.layout.partial_dir(), zst_part, O_RDONLY)) {
            staged = file_size(*fd);
            ::close(*fd);
        }
    }
    int transport_failures = 0;
    if (staged == 0 && f.object_size <= kSmallObjectSize) {
        count_resumed(f, 0);
        // Small objects come into memory, and decompression runs on while the next transfer starts.
        auto fetched = co_await fetch_small(f);
        if (!fetched) co_return std::unexpected(std::move(fetched.error()));
        if (*fetched && f.size <= kSmallObjectSize) {
            // A small file costs less to decode and hash right here than a trip to the blocking pool.
            m_meter.set_phase(DownloadPhase::Decompressing, m_started.load(), f.path);
            auto decoded = decode_small(f, **fetched);
            if (decoded && *decoded) co_return false;
            if (!decoded) {
                if (auto stop = flag_stop()) co_return std::unexpected(*stop);
                co_return std::unexpected(
                    failed(decoded.error().empty() ? std::string("Erro interno no download") : decoded.error()));
            }
            // It did not check out: the decompression task judges it again and fetches it once more.
        }
        if (*fetched) {
            co_await acquire(*m_decode_slots);
            spawn_tracked(decode_task(index, std::move(**fetched)));
            co_return true;
        }
        // What arrived was spilled to disk: the transfer goes on from there.
        transport_failures = 1;
    } else if (staged == 0) {
        stream = std::make_shared<StreamDecode>(
            m_ended->get_executor(),
            static_cast<std::size_t>(std::clamp<std::uint64_t>(f.object_size, 1, StreamDecode::kBlockSize)));
        m_context.runtime->spawn_blocking([self = shared_from_this(), stream, index] {
            self->decode_stream(self->file(index), *stream);
            stream->ended.try_send(boost::system::error_code());
        });
    }
    // The consumer waits for the end of the stream, however this coroutine leaves.
    struct CloseOnExit {
        BytePipe* pipe;
        bool complete = false;
        ~CloseOnExit() {
            if (pipe) pipe->close(complete);
        }
    } closer{stream ? &stream->pipe : nullptr};
    auto step =
        co_await download_object(f, f.object, zst_part, f.object_size, nullptr, closer.pipe, transport_failures);
    if (stream) {
        closer.complete = step.has_value();
        stream->pipe.close(closer.complete);
        m_meter.set_phase(DownloadPhase::Decompressing, m_started.load(), f.path);
        co_await stream->ended.async_receive(asio::use_awaitable);
    }
    if (!step) co_return std::unexpected(std::move(step.error()));
    if (stream && stream->result == StreamDecode::Result::Verified) {
        remove_file_below(m_job.layout.partial_dir(), zst_part);
        co_return false;
    }
    if (stream && stream->result == StreamDecode::Result::DiskError) co_return std::unexpected(failed(stream->error));
    co_await acquire(*m_decode_slots);
    spawn_tracked(decode_task(index, std::nullopt));
    co_return true;
}

// An object of independent frames decompressed while it arrives, with no copy of the object kept: the
// file's `.part` is the resume point, and `.frames` records where each frame ended in the object and
// in the file. A resumed transfer starts at the last frame end whose bytes are on disk.
struct InstallRun::FrameStream {
    FrameStream(const asio::any_io_executor& executor, std::size_t block_size, OwnedFd part_fd, OwnedFd ends_fd)
        : pipe(block_size, StreamDecode::kStreamBytes / block_size),
          ended(executor, 1),
          part(std::move(part_fd)),
          ends(std::move(ends_fd)) {}

    BytePipe pipe;
    Slots ended;
    OwnedFd part;
    OwnedFd ends;
    Sha256 hash;
    FrameEnd start;
    StreamDecode::Result result = StreamDecode::Result::Unusable;
    std::string error;
};

// Blocking: the consumer side of an object of independent frames. A verified file goes to complete/.
void InstallRun::decode_frames(const ManifestFile& f, FrameStream& stream) {
    ZstdStreamDecoder decoder(f.size - stream.start.file);
    WritebackWindow writeback(stream.part.get(), stream.start.file);
    int write_error = 0;
    auto sink = [&](std::span<const std::byte> bytes) {
        if (!write_all(stream.part.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
            write_error = errno;
            return false;
        }
        writeback.wrote(bytes.size());
        stream.hash.update(bytes);
        m_meter.add_disk(bytes.size());
        m_meter.tick();
        return !stopping();
    };
    // Written after the frame's bytes: a record never points past what the file holds.
    auto frame_end = [&](std::uint64_t consumed, std::uint64_t produced) {
        FrameEnd end{stream.start.object + consumed, stream.start.file + produced};
        (void)write_all(stream.ends.get(), reinterpret_cast<const char*>(&end), sizeof end);
    };
    bool usable = true;
    std::optional<BytePipe::Block> held;
    for (;;) {
        if (held) stream.pipe.recycle(std::move(*held));
        held = stream.pipe.pop();
        if (!held) break;
        if (!decoder.feed(held->bytes(), sink, frame_end)) {
            usable = false;
            break;
        }
    }
    if (write_error != 0) {
        stream.pipe.abandon();
        stream.result = StreamDecode::Result::DiskError;
        stream.error = fmt::format("Falha ao gravar {}: {}", f.path, std::strerror(write_error));
        return;
    }
    if (!usable || !stream.pipe.finished_complete() || !decoder.finish() ||
        stream.start.file + decoder.produced() != f.size || to_hex(stream.hash.finish()) != f.sha256) {
        stream.pipe.abandon();
        return;
    }
    writeback.finish();
    stream.part.reset();
    if (auto staged = finish_staged(f); !staged) {
        stream.result = StreamDecode::Result::DiskError;
        stream.error = std::move(staged.error().text);
        return;
    }
    stream.result = StreamDecode::Result::Verified;
}

// GETs an object from `received` on into `pipe`, resuming within the run after drops; `received`
// follows the object bytes handed over. Returns once the whole object went in, or the consumer gave up.
asio::awaitable<Step> InstallRun::stream_object(const ManifestFile& f, std::uint64_t& received, BytePipe& pipe) {
    for (int transport_failures = 0;;) {
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        // Every frame was on disk already (a run stopped just before moving the file).
        if (received == f.object_size) co_return Step{};
        bool overflow = false;
        bool range_ignored = false;
        bool abandoned = false;
        Transfer request{
            f.object,
            received,
            [&](const api::HttpHead& head) {
                if (head.status == 206) {
                    range_ignored = content_range_start(head.header("content-range")) != received;
                    return !range_ignored;
                }
                if (head.status >= 200 && head.status < 300) {
                    // The whole object again: usable only from the start.
                    range_ignored = received != 0;
                    return !range_ignored;
                }
                return false;
            },
            [&](std::string_view data) {
                if (data.size() > f.object_size - received) {
                    overflow = true;
                    return false;
                }
                if (!pipe.push(std::as_bytes(std::span(data.data(), data.size())))) {
                    abandoned = true;
                    return false;
                }
                received += data.size();
                m_network += data.size();
                m_meter.add_network(data.size());
                m_meter.add_done(data.size());
                return true;
            },
        };
        co_await acquire(*m_transfer_slots);
        auto result = co_await transfer(m_context.handle.client, std::move(request));
        release(*m_transfer_slots);
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        if ((result.ok() && received == f.object_size) || abandoned) co_return Step{};
        if (overflow) {
            downloader_log().warn({{"object", f.object}}, "Object larger than declared");
            co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", f.path)));
        }
        if (range_ignored || result.status == 416) {
            // The object cannot go on from here: the consumer judges what it got, and the file starts over.
            pipe.mark_broken();
            co_return Step{};
        }
        if (result.status && (*result.status < 200 || *result.status >= 300))
            co_return std::unexpected(failed(fmt::format("Servidor de conteúdo retornou HTTP {}", *result.status)));
        std::string reason = result.error ? result.error->to_error().message() : "resposta incompleta";
        downloader_log().warn({{"object", f.object}, {"game_id", m_job.layout.game_id()}},
                              "Transfer failed at {} of {} bytes: {}", received, f.object_size,
                              result.error ? result.error->to_error().detailed() : reason);
        if (++transport_failures > kTransportRetries)
            co_return std::unexpected(failed(fmt::format("Falha ao baixar {}: {}", f.path, reason)));
    }
}

asio::awaitable<std::expected<bool, Stop>> InstallRun::fetch_frames(std::size_t index) {
    const ManifestFile& f = file(index);
    const std::string part = InstallLayout::part_name(f.path);
    const std::string ends = InstallLayout::frames_name(f.path);
    const fs::path partial = m_job.layout.partial_dir();
    for (int attempt = 0;; ++attempt) {
        auto part_fd = open_staged(*m_partial_dirs, part, O_RDWR | O_CREAT);
        if (!part_fd)
            co_return std::unexpected(failed(fmt::format("Falha ao gravar {}: {}", f.path, part_fd.error().message())));
        (void)::fchmod(part_fd->get(), gets_exec_mode(f.path) ? 0755 : 0644);
        auto ends_fd = open_staged(*m_partial_dirs, ends, O_RDWR | O_CREAT);
        if (!ends_fd)
            co_return std::unexpected(failed(fmt::format("Falha ao gravar {}: {}", f.path, ends_fd.error().message())));
        auto stream = std::make_shared<FrameStream>(
            m_ended->get_executor(),
            static_cast<std::size_t>(std::clamp<std::uint64_t>(f.object_size, 1, StreamDecode::kBlockSize)),
            std::move(*part_fd), std::move(*ends_fd));
        auto start =
            co_await blocking([&] { return resume_frames(stream->part.get(), stream->ends.get(), f, stream->hash); });
        if (!start)
            co_return std::unexpected(failed(fmt::format("Falha ao gravar {}: {}", f.path, std::strerror(EIO))));
        stream->start = *start;
        if (start->object > 0)
            downloader_log().debug({{"path", f.path}, {"game_id", m_job.layout.game_id()}},
                                   "Resuming at a frame end: {} of {} object bytes", start->object, f.object_size);
        count_resumed(f, start->object);
        std::uint64_t received = start->object;
        m_context.runtime->spawn_blocking([self = shared_from_this(), stream, index] {
            self->decode_frames(self->file(index), *stream);
            stream->ended.try_send(boost::system::error_code());
        });
        Step step;
        {
            // The consumer waits for the end of the stream, however this coroutine leaves.
            struct CloseOnExit {
                BytePipe& pipe;
                bool complete = false;
                ~CloseOnExit() { pipe.close(complete); }
            } closer{stream->pipe};
            step = co_await stream_object(f, received, stream->pipe);
            closer.complete = step.has_value() && received == f.object_size;
        }
        m_meter.set_phase(DownloadPhase::Decompressing, m_started.load(), f.path);
        co_await stream->ended.async_receive(asio::use_awaitable);
        if (!step) co_return std::unexpected(std::move(step.error()));
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        if (stream->result == StreamDecode::Result::Verified) {
            remove_file_below(partial, ends);
            co_return false;
        }
        if (stream->result == StreamDecode::Result::DiskError) co_return std::unexpected(failed(stream->error));
        // Another file's failure stopped this one: what is on disk stays for the next run.
        if (m_stop_requested.load()) co_return std::unexpected(failed("Erro interno no download"));
        downloader_log().warn({{"path", f.path}, {"game_id", m_job.layout.game_id()}},
                              "Zstd object failed to decode or verify");
        remove_file_below(partial, part);
        remove_file_below(partial, ends);
        m_meter.undo_done(received);
        if (attempt == 1) co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", f.path)));
    }
}

// The pending files of one pack, in pack order.
struct InstallRun::PackJob {
    std::string object;
    std::uint64_t size = 0;
    std::vector<std::size_t> files;
};

// One request's worth of a pack: the bytes [start, end), holding the objects of `files` (in order).
struct InstallRun::PackRun {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::vector<std::size_t> files;
};

// A run of a pack on its way from the transfer to the thread that unpacks it.
struct InstallRun::PackStream {
    PackStream(const asio::any_io_executor& executor, std::size_t block_size, PackRun pack_run)
        : pipe(block_size, StreamDecode::kStreamBytes / block_size), ended(executor, 1), run(std::move(pack_run)) {}

    BytePipe pipe;
    Slots ended;
    PackRun run;
    // Filled by the unpacking thread: files that checked out and went to complete/, files whose bytes did
    // not check out, and a failure of the disk.
    std::vector<std::size_t> verified;
    std::vector<std::size_t> bad;
    std::string disk_error;
};

// Packed files larger than this are unpacked through a `.part` file rather than in memory.
constexpr std::uint64_t kPackedInMemory = 8u << 20;

void InstallRun::take_packed_files() {
    std::unordered_map<std::string_view, std::size_t> by_object;
    std::vector<std::size_t> unpacked;
    for (auto index : m_job.pending) {
        const ManifestFile& f = file(index);
        if (!f.packed()) {
            unpacked.push_back(index);
            continue;
        }
        auto [it, added] = by_object.try_emplace(f.object, m_packs.size());
        if (added) {
            auto job = std::make_unique<PackJob>();
            job->object = f.object;
            for (const auto& pack : m_job.accepted.manifest.packs)
                if (pack.object == f.object) job->size = pack.size;
            m_packs.push_back(std::move(job));
        }
        m_packs[it->second]->files.push_back(index);
    }
    for (auto& pack : m_packs)
        std::ranges::sort(pack->files, {}, [&](std::size_t index) { return *file(index).pack_offset; });
    m_job.pending = std::move(unpacked);
}

InstallRun::PackJob* InstallRun::next_pack() {
    std::lock_guard lock(m_pick_mutex);
    if (m_next_pack < m_packs.size()) return m_packs[m_next_pack++].get();
    return nullptr;
}

asio::awaitable<void> InstallRun::pack_worker() {
    for (;;) {
        if (m_stop_requested.load()) co_return;
        if (auto stop = flag_stop()) {
            record_stop(*stop);
            co_return;
        }
        PackJob* pack = next_pack();
        if (!pack) co_return;
        if (auto step = co_await fetch_pack(*pack); !step) {
            record_stop(std::move(step.error()));
            co_return;
        }
    }
}

// When most of a pack's bytes are wanted, one request takes everything from the first wanted byte to the
// last (a few files not wanted cost less than round trips); otherwise each stretch of wanted files that
// lie side by side is a range of its own.
std::vector<InstallRun::PackRun> InstallRun::plan_pack_runs(const PackJob& pack,
                                                            const std::vector<std::size_t>& wanted) const {
    std::vector<PackRun> runs;
    std::uint64_t wanted_bytes = 0;
    for (auto index : wanted) wanted_bytes += file(index).object_size;
    const bool most = wanted_bytes >= pack.size - wanted_bytes;
    for (auto index : wanted) {
        const ManifestFile& f = file(index);
        const std::uint64_t begin = *f.pack_offset;
        if (runs.empty() || (!most && runs.back().end != begin)) runs.push_back(PackRun{begin, begin, {}});
        runs.back().end = begin + f.object_size;
        runs.back().files.push_back(index);
    }
    return runs;
}

asio::awaitable<Step> InstallRun::fetch_pack(const PackJob& pack) {
    const auto first = m_started.fetch_add(static_cast<std::uint32_t>(pack.files.size())) + 1;
    m_meter.set_phase(DownloadPhase::Downloading, first, file(pack.files.front()).path);
    // Files verified by an earlier run stay; an empty object needs no request.
    std::vector<bool> kept(pack.files.size(), false);
    if (!m_fresh_staging) {
        kept = co_await blocking([&] {
            std::vector<bool> good(pack.files.size(), false);
            const fs::path complete = m_job.layout.complete_dir();
            for (std::size_t i = 0; i < pack.files.size(); ++i) {
                const ManifestFile& f = file(pack.files[i]);
                auto fd = open_below(complete, f.path, O_RDONLY);
                if (!fd) continue;
                OwnedFd staged(*fd);
                auto digest = sha256_fd(staged.get());
                good[i] = digest && to_hex(*digest) == f.sha256;
                if (!good[i]) remove_file_below(complete, f.path);
            }
            return good;
        });
    }
    std::vector<std::size_t> wanted;
    std::vector<std::size_t> empty;
    for (std::size_t i = 0; i < pack.files.size(); ++i) {
        const ManifestFile& f = file(pack.files[i]);
        count_resumed(f, kept[i] ? f.object_size : 0);
        if (kept[i]) {
            m_meter.file_finished();
        } else if (f.object_size == 0) {
            empty.push_back(pack.files[i]);
        } else {
            wanted.push_back(pack.files[i]);
        }
    }
    if (!empty.empty()) {
        PackStream nothing(m_ended->get_executor(), 1, PackRun{0, 0, std::move(empty)});
        nothing.pipe.close(true);
        co_await blocking([&] { unpack_run(nothing); });
        if (!nothing.disk_error.empty()) co_return std::unexpected(failed(nothing.disk_error));
        if (!nothing.bad.empty())
            co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", file(nothing.bad[0]).path)));
    }
    m_meter.tick();
    // A file whose bytes did not check out marks the pack bad: the files that failed come once more in one
    // request, from the first of them to the last, and failing again refuses the install. However many
    // files fail, that is at most the pack fetched twice.
    for (int attempt = 0; !wanted.empty(); ++attempt) {
        std::vector<PackRun> runs;
        if (attempt == 0) {
            runs = plan_pack_runs(pack, wanted);
        } else {
            const ManifestFile& last = file(wanted.back());
            runs.push_back(PackRun{*file(wanted.front()).pack_offset, *last.pack_offset + last.object_size, wanted});
        }
        std::vector<std::size_t> bad;
        for (const auto& run : runs) {
            if (auto stop = flag_stop()) co_return std::unexpected(*stop);
            if (auto step = co_await stream_pack_run(pack, run, bad); !step) co_return step;
        }
        if (bad.empty()) break;
        downloader_log().warn({{"path", file(bad.front()).path}, {"game_id", m_job.layout.game_id()}},
                              "Packed file failed to decode or verify ({} of the pack's files)", bad.size());
        if (attempt == 1) co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", file(bad[0]).path)));
        wanted = std::move(bad);
    }
    co_return Step{};
}

// GETs one run of a pack with a Range request and unpacks it while it arrives; a transfer that broke
// off goes on from the byte it reached. Files that did not check out are added to `bad`.
asio::awaitable<Step> InstallRun::stream_pack_run(const PackJob& pack, const PackRun& run,
                                                  std::vector<std::size_t>& bad) {
    const std::uint64_t length = run.end - run.start;
    auto stream = std::make_shared<PackStream>(
        m_ended->get_executor(),
        static_cast<std::size_t>(std::clamp<std::uint64_t>(length, 1, StreamDecode::kBlockSize)), run);
    m_context.runtime->spawn_blocking([self = shared_from_this(), stream] {
        self->unpack_run(*stream);
        stream->ended.try_send(boost::system::error_code());
    });
    const std::string& first_path = file(run.files.front()).path;
    std::uint64_t received = 0;
    std::optional<Stop> stop;
    bool range_ignored = false;
    {
        // The unpacking thread waits for the end of the stream, however this coroutine leaves.
        struct CloseOnExit {
            BytePipe& pipe;
            bool complete = false;
            ~CloseOnExit() { pipe.close(complete); }
        } closer{stream->pipe};
        for (int transport_failures = 0;;) {
            if ((stop = flag_stop())) break;
            bool abandoned = false;
            Transfer request{
                pack.object,
                run.start + received,
                [&](const api::HttpHead& head) {
                    if (head.status == 206) {
                        range_ignored = content_range_start(head.header("content-range")) != run.start + received;
                        return !range_ignored;
                    }
                    if (head.status >= 200 && head.status < 300) {
                        // The whole pack: usable only when the run starts it.
                        range_ignored = run.start + received != 0;
                        return !range_ignored;
                    }
                    return false;
                },
                [&](std::string_view data) {
                    m_network += data.size();
                    m_meter.add_network(data.size());
                    // Bytes past the run (a whole pack sent) are not wanted.
                    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), length - received));
                    if (take > 0 && !stream->pipe.push(std::as_bytes(std::span(data.data(), take)))) {
                        abandoned = true;
                        return false;
                    }
                    received += take;
                    return take == data.size();
                },
                run.end - 1,
            };
            // One transfer per pack worker: their number is the bound.
            auto result = co_await transfer(m_context.handle.client, std::move(request));
            if ((stop = flag_stop())) break;
            if (received == length || abandoned) break;
            if (range_ignored || result.status == 416) {
                stop = failed(fmt::format("Falha ao baixar {}: resposta parcial inválida", first_path));
                break;
            }
            if (result.status && (*result.status < 200 || *result.status >= 300)) {
                stop = failed(fmt::format("Servidor de conteúdo retornou HTTP {}", *result.status));
                break;
            }
            std::string reason = result.error ? result.error->to_error().message() : "resposta incompleta";
            downloader_log().warn({{"object", pack.object}, {"game_id", m_job.layout.game_id()}},
                                  "Transfer failed at {} of {} bytes: {}", run.start + received, run.end,
                                  result.error ? result.error->to_error().detailed() : reason);
            if (++transport_failures > kTransportRetries) {
                stop = failed(fmt::format("Falha ao baixar {}: {}", first_path, reason));
                break;
            }
        }
        closer.complete = !stop && received == length;
    }
    m_meter.set_phase(DownloadPhase::Decompressing, m_started.load(), first_path);
    co_await stream->ended.async_receive(asio::use_awaitable);
    if (stop) co_return std::unexpected(std::move(*stop));
    if (!stream->disk_error.empty()) co_return std::unexpected(failed(stream->disk_error));
    if (auto flagged = flag_stop()) co_return std::unexpected(*flagged);
    // Another file's failure stopped the unpacking: what is verified stays for the next run.
    if (m_stop_requested.load() && stream->verified.size() + stream->bad.size() < run.files.size())
        co_return std::unexpected(failed("Erro interno no download"));
    bad.insert(bad.end(), stream->bad.begin(), stream->bad.end());
    co_return Step{};
}

// Blocking: the unpacking side of a pack run. Each file's object is decoded (or taken as stored) and
// hashed as its bytes pass; a file that checks out is written straight into complete/ (through a `.part`
// when large), so a run that dies loses only the file it was in.
void InstallRun::unpack_run(PackStream& stream) {
    const PackRun& run = stream.run;
    ZstdStreamDecoder decoder(0);
    Sha256 hash;
    std::vector<std::byte> memory;
    std::optional<OwnedFd> part;
    std::optional<WritebackWindow> writeback;
    const ManifestFile* current = nullptr;
    std::uint64_t produced = 0;
    std::uint64_t counted = 0;
    bool usable = true;
    int write_error = 0;

    auto sink = [&](std::span<const std::byte> bytes) {
        if (bytes.size() > current->size - produced) {
            usable = false;
            return false;
        }
        hash.update(bytes);
        produced += bytes.size();
        if (!part) {
            memory.insert(memory.end(), bytes.begin(), bytes.end());
            return true;
        }
        if (!write_all(part->get(), reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
            write_error = errno;
            return false;
        }
        writeback->wrote(bytes.size());
        m_meter.add_disk(bytes.size());
        return true;
    };
    auto begin = [&](const ManifestFile& f) -> bool {
        current = &f;
        produced = 0;
        counted = 0;
        usable = true;
        hash.reset();
        memory.clear();
        part.reset();
        if (f.zstd()) decoder.reset(f.size);
        if (f.size > kPackedInMemory) {
            auto opened = open_staged(*m_partial_dirs, InstallLayout::part_name(f.path), O_WRONLY | O_CREAT | O_TRUNC);
            if (!opened) {
                stream.disk_error = fmt::format("Falha ao gravar {}: {}", f.path, opened.error().message());
                return false;
            }
            (void)::fchmod(opened->get(), gets_exec_mode(f.path) ? 0755 : 0644);
            part.emplace(std::move(*opened));
            writeback.emplace(part->get());
        }
        return true;
    };
    auto feed = [&](std::span<const std::byte> bytes) {
        m_meter.add_done(bytes.size());
        counted += bytes.size();
        if (!usable) return;
        if (current->zstd()) {
            if (!decoder.feed(bytes, sink)) usable = false;
        } else if (!sink(bytes)) {
            usable = false;
        }
    };
    // Judges the file whose bytes all went in; false on a failure of the disk.
    auto end = [&](std::size_t index) -> bool {
        const ManifestFile& f = *current;
        if (write_error != 0) {
            stream.disk_error = fmt::format("Falha ao gravar {}: {}", f.path, std::strerror(write_error));
            return false;
        }
        const bool good =
            usable && (!f.zstd() || decoder.finish()) && produced == f.size && to_hex(hash.finish()) == f.sha256;
        if (!good) {
            downloader_log().debug({{"path", f.path}}, "Unpacked {} of {} bytes", produced, f.size);
            if (part) {
                part.reset();
                remove_file_below(m_job.layout.partial_dir(), InstallLayout::part_name(f.path));
            }
            m_meter.undo_done(counted);
            stream.bad.push_back(index);
            return true;
        }
        if (part) {
            writeback->finish();
            part.reset();
            if (auto staged = finish_staged(f); !staged) {
                stream.disk_error = std::move(staged.error().text);
                return false;
            }
        } else {
            auto out =
                m_complete_dirs->open(f.path, O_WRONLY | O_CREAT | O_TRUNC, gets_exec_mode(f.path) ? 0755 : 0644, true);
            if (!out) {
                stream.disk_error = fmt::format("Falha ao gravar {}: {}", f.path, out.error().message());
                return false;
            }
            if (!write_all(out->get(), reinterpret_cast<const char*>(memory.data()), memory.size())) {
                stream.disk_error = fmt::format("Falha ao gravar {}: {}", f.path, std::strerror(errno));
                *out = base::UniqueFd();
                remove_file_below(m_job.layout.complete_dir(), f.path);
                return false;
            }
            m_small_flush->wrote(memory.size());
            m_meter.add_disk(memory.size());
        }
        stream.verified.push_back(index);
        m_meter.file_finished();
        m_meter.tick();
        return true;
    };

    // A run of files with no bytes at all: each is judged as it is.
    if (run.start == run.end) {
        for (auto index : run.files)
            if (!begin(file(index)) || !end(index)) break;
        return;
    }
    std::uint64_t position = run.start;
    std::size_t next = 0;
    bool failed_disk = false;
    std::optional<BytePipe::Block> held;
    while (!failed_disk && next < run.files.size()) {
        if (held) stream.pipe.recycle(std::move(*held));
        held = stream.pipe.pop();
        if (!held) break;
        auto bytes = held->bytes();
        while (!bytes.empty() && next < run.files.size()) {
            const ManifestFile& f = file(run.files[next]);
            const std::uint64_t start = *f.pack_offset;
            if (position < start) {
                // Bytes of a file not wanted.
                const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), start - position));
                bytes = bytes.subspan(skip);
                position += skip;
                continue;
            }
            if (current != &f && !begin(f)) {
                failed_disk = true;
                break;
            }
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), start + f.object_size - position));
            feed(bytes.first(take));
            bytes = bytes.subspan(take);
            position += take;
            if (position == start + f.object_size) {
                if (!end(run.files[next])) {
                    failed_disk = true;
                    break;
                }
                current = nullptr;
                ++next;
            }
        }
        if (stopping()) break;
    }
    // Whatever stopped it, the transfer goes on to its end without waiting for this side.
    stream.pipe.abandon();
    if (part) {
        part.reset();
        if (current) remove_file_below(m_job.layout.partial_dir(), InstallLayout::part_name(current->path));
    }
    if (current) m_meter.undo_done(counted);
}

asio::awaitable<std::expected<bool, Stop>> InstallRun::fetch_whole(std::size_t index) {
    if (file(index).zstd()) co_return co_await fetch_zstd(index);
    auto step = co_await fetch_plain(index);
    if (!step) co_return std::unexpected(std::move(step.error()));
    co_return false;
}

// Rebuilds the file from the old copy and fetched blocks. Returns false when it did not work out and
// the whole file should be fetched instead.
asio::awaitable<std::expected<bool, Stop>> InstallRun::fetch_delta(std::size_t index) {
    const ManifestFile& f = file(index);
    const fs::path partial = m_job.layout.partial_dir();
    const std::string part = InstallLayout::part_name(f.path);
    auto old = open_below(m_job.layout.game_dir(), f.path, O_RDONLY);
    if (!old) co_return false;
    OwnedFd old_fd(*old);
    struct stat st {};
    if (::fstat(old_fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) co_return false;
    auto params = m_job.accepted.manifest.chunking.params();
    auto plan = co_await blocking([&] { return plan_delta(old_fd.get(), f, params); });
    if (!plan || plan->fetch_object_bytes >= f.object_size) co_return false;
    downloader_log().debug({{"path", f.path}, {"game_id", m_job.layout.game_id()}},
                           "Delta update: {} bytes reused, {} to fetch", plan->reused_bytes, plan->fetch_object_bytes);

    // The rebuilt file so far stays from one run to the next: whole blocks that still check out are
    // kept, so a resumed update fetches only the blocks it had not written yet.
    auto opened = open_staged(*m_partial_dirs, part, O_RDWR | O_CREAT);
    if (!opened) co_return false;
    OwnedFd out = std::move(*opened);
    Sha256 file_hash;
    auto resumed = co_await blocking([&] { return resume_rebuilt(out.get(), f, file_hash); });
    if (!resumed) {
        remove_file_below(partial, part);
        co_return false;
    }
    // The file counts as object_size towards the total; each rebuilt chunk counts its share.
    auto share = [&](std::uint64_t bytes) { return f.size == 0 ? 0 : bytes * f.object_size / f.size; };
    std::uint64_t counted = 0;
    auto count = [&](std::uint64_t bytes) {
        auto amount = share(bytes);
        counted += amount;
        m_meter.add_done(amount);
    };
    auto give_up = [&]() -> std::expected<bool, Stop> {
        m_meter.undo_done(counted);
        remove_file_below(partial, part);
        return false;
    };
    counted = share(resumed->bytes);
    count_resumed(f, counted);
    WritebackWindow writeback(out.get(), resumed->bytes);
    if (resumed->blocks > 0)
        downloader_log().debug({{"path", f.path}, {"game_id", m_job.layout.game_id()}},
                               "Delta update resumed after {} blocks", resumed->blocks);

    for (std::size_t s = resumed->blocks; s < plan->steps.size();) {
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        const auto& step = plan->steps[s];
        if (step.old_offset) {
            // Copy a run of reused chunks in one blocking job.
            std::size_t end = s;
            std::uint64_t bytes = 0;
            while (end < plan->steps.size() && plan->steps[end].old_offset && bytes < (64u << 20)) {
                bytes += f.chunks[plan->steps[end].chunk].size;
                ++end;
            }
            auto copied = co_await blocking([&]() -> bool {
                for (std::size_t k = s; k < end; ++k) {
                    const auto& c = f.chunks[plan->steps[k].chunk];
                    if (!copy_range_hashed(old_fd.get(), *plan->steps[k].old_offset, c.size, out.get(), file_hash))
                        return false;
                    writeback.wrote(c.size);
                    m_meter.add_disk(c.size);
                }
                return true;
            });
            if (!copied) co_return give_up();
            count(bytes);
            s = end;
            continue;
        }
        const FileChunk& chunk = f.chunks[step.chunk];
        auto fetched = co_await fetch_into_memory(m_context.patcher_client, *m_transfer_slots, chunk.object,
                                                  chunk.object_size, false);
        const std::string& block = fetched.body;
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        if (!fetched.result.ok() || fetched.overflow || block.size() != chunk.object_size) {
            downloader_log().warn({{"object", chunk.object}, {"path", f.path}},
                                  "Delta block fetch failed; fetching the whole file");
            co_return give_up();
        }
        auto written = co_await blocking([&]() -> bool {
            ZstdStreamDecoder decoder(chunk.size);
            Sha256 chunk_hash;
            bool ok = true;
            auto fed = decoder.feed(
                std::as_bytes(std::span(block.data(), block.size())), [&](std::span<const std::byte> bytes) {
                    chunk_hash.update(bytes);
                    file_hash.update(bytes);
                    ok = write_all(out.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
                    if (ok) writeback.wrote(bytes.size());
                    return ok;
                });
            return fed && ok && decoder.finish() && decoder.produced() == chunk.size &&
                   to_hex(chunk_hash.finish()) == chunk.sha256;
        });
        if (!written) co_return give_up();
        m_meter.add_disk(chunk.size);
        count(chunk.size);
        ++s;
    }
    writeback.finish();
    out.reset();
    if (to_hex(file_hash.finish()) != f.sha256) {
        downloader_log().warn({{"path", f.path}, {"game_id", m_job.layout.game_id()}},
                              "Delta result failed its SHA-256; fetching the whole file");
        co_return give_up();
    }
    m_meter.add_done(f.object_size - std::min(counted, f.object_size));
    if (auto finished = finish_staged(f); !finished) co_return std::unexpected(finished.error());
    co_return true;
}

asio::awaitable<std::expected<bool, Stop>> InstallRun::fetch_file(std::size_t index) {
    const ManifestFile& f = file(index);
    m_meter.set_phase(DownloadPhase::Downloading, m_started.fetch_add(1) + 1, f.path);
    // Verified in an earlier run and still intact: nothing to fetch.
    const fs::path complete = m_job.layout.complete_dir();
    std::optional<OwnedFd> staged;
    if (!m_fresh_staging) {
        if (auto fd = open_below(complete, f.path, O_RDONLY)) staged.emplace(*fd);
    }
    if (staged) {
        const OwnedFd& fd = *staged;
        auto digest = co_await blocking([&] { return sha256_fd(fd.get()); });
        if (digest && to_hex(*digest) == f.sha256) {
            count_resumed(f, f.object_size);
            co_return false;
        }
        remove_file_below(complete, f.path);
    }
    if (!f.chunks.empty()) {
        auto delta = co_await fetch_delta(index);
        if (!delta) co_return std::unexpected(delta.error());
        if (*delta) co_return false;
    }
    co_return co_await fetch_whole(index);
}

std::optional<std::size_t> InstallRun::next_file(bool small_only) {
    std::lock_guard lock(m_pick_mutex);
    if (!small_only && m_next_large < m_first_small) return m_job.pending[m_next_large++];
    if (m_next_small < m_job.pending.size()) return m_job.pending[m_next_small++];
    return std::nullopt;
}

asio::awaitable<void> InstallRun::worker(bool small_only) {
    for (;;) {
        if (m_stop_requested.load()) co_return;
        if (auto stop = flag_stop()) {
            record_stop(*stop);
            co_return;
        }
        auto next = next_file(small_only);
        if (!next) co_return;
        auto deferred = co_await fetch_file(*next);
        if (!deferred) {
            record_stop(std::move(deferred.error()));
            co_return;
        }
        if (!*deferred) {
            m_meter.file_finished();
            m_meter.tick();
        }
    }
}

// Blocking: what staging holds of each pending file from an earlier run, in the object bytes the progress
// counts, judged by sizes alone: a file in complete/ of its full size counts whole, a partial one up to
// where its transfer resumes. So a resumed download reports what it has from its first event on.
std::vector<std::uint64_t> InstallRun::measure_staged() {
    std::vector<std::uint64_t> staged(m_job.accepted.manifest.files.size(), 0);
    for (auto index : m_job.pending) {
        const ManifestFile& f = file(index);
        if (size_below(*m_complete_dirs, f.path) == f.size)
            staged[index] = f.object_size;
        else if (!f.packed())
            staged[index] = staged_resume_point(f);
    }
    return staged;
}

std::uint64_t InstallRun::staged_resume_point(const ManifestFile& f) {
    const auto up_to = [](std::optional<std::uint64_t> size, std::uint64_t limit) {
        return size && *size <= limit ? *size : 0;
    };
    const auto part = size_below(*m_partial_dirs, InstallLayout::part_name(f.path));
    if (!f.zstd()) return up_to(part, f.size);
    if (auto object = size_below(*m_partial_dirs, InstallLayout::zst_part_name(f.path)))
        return up_to(object, f.object_size);
    if (f.frame_size && f.object_size > kSmallObjectSize) {
        // The last frame end recorded whose bytes reached the file.
        auto ends = m_partial_dirs->open(InstallLayout::frames_name(f.path), O_RDONLY);
        const std::uint64_t records = ends ? file_size(ends->get()) / sizeof(FrameEnd) : 0;
        FrameEnd end;
        if (records == 0 ||
            ::pread(ends->get(), &end, sizeof end, static_cast<off_t>((records - 1) * sizeof end)) != sizeof end)
            return 0;
        return end.object <= f.object_size && end.file <= up_to(part, f.size) ? end.object : 0;
    }
    // A file rebuilt from blocks counts its share of the object (an estimate until its blocks are checked).
    if (f.chunks.empty() || f.size == 0) return 0;
    const double share = static_cast<double>(up_to(part, f.size)) / static_cast<double>(f.size);
    return std::min(f.object_size, static_cast<std::uint64_t>(share * static_cast<double>(f.object_size)));
}

// A file's task has judged what staging held of it: `bytes` of it stand. The count made at the start is
// settled once; a later call (a transfer resumed within this run) counts its bytes afresh.
void InstallRun::count_resumed(const ManifestFile& f, std::uint64_t bytes) {
    const auto index = static_cast<std::size_t>(&f - m_job.accepted.manifest.files.data());
    const std::uint64_t counted = index < m_resumed.size() ? std::exchange(m_resumed[index], 0) : 0;
    if (bytes >= counted)
        m_meter.add_done(bytes - counted);
    else
        m_meter.undo_done(counted - bytes);
}

// Holds the run only while it ticks: the run, and the clients and buffers it holds, go when the install
// ends rather than at the next tick, so that what they free is there to give back to the system then.
asio::awaitable<void> InstallRun::ticker(std::weak_ptr<InstallRun> weak) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        timer.expires_after(ProgressMeter::kMinInterval);
        co_await timer.async_wait(asio::use_awaitable);
        const auto self = weak.lock();
        if (!self || self->m_stop_requested.load()) co_return;
        self->m_meter.tick();
    }
}

asio::awaitable<InstallOutcome> InstallRun::run() {
    auto self = shared_from_this();
    auto executor = co_await asio::this_coro::executor;
    auto& layout = m_job.layout;
    downloader_log().info({{"game_id", layout.game_id()}, {"files", std::to_string(m_job.pending.size())}},
                          "Install run started");
    if (auto staged = create_staging(layout); !staged)
        co_return InstallOutcome{InstallOutcome::Kind::Interrupted, staged.error(), 0};
    m_fresh_staging = !staging_has_files(layout);
    m_partial_dirs = std::make_unique<OpenDirectories>(layout.partial_dir());
    m_complete_dirs = std::make_unique<OpenDirectories>(layout.complete_dir());
    // What the download had before this run counts from the first event on, and what it showed stays.
    if (!m_fresh_staging) {
        m_resumed = co_await blocking([this] { return measure_staged(); });
        std::uint64_t staged = 0;
        for (auto bytes : m_resumed) staged += bytes;
        m_meter.add_done(staged);
    }
    m_meter.hold_at_least(m_context.shown_bytes);
    m_small_flush = std::make_unique<BatchedFlush>(layout.complete_dir());

    take_packed_files();
    m_job.pending = install_fetch_order(m_job.accepted.manifest, std::move(m_job.pending));
    m_first_small = static_cast<std::size_t>(
        std::ranges::find_if(m_job.pending,
                             [&](std::size_t index) { return file(index).object_size <= kSmallObjectSize; }) -
        m_job.pending.begin());
    m_next_small = m_first_small;
    // Workers pick files; each transfer holds a slot of its kind (large or small object), and
    // decompression runs in tasks of its own (bounded too) so the slots keep transferring meanwhile.
    const auto files = static_cast<unsigned>(m_job.pending.size());
    const unsigned slots = std::max(1u, m_context.parallel_files);
    const unsigned small_slots = std::max(1u, m_context.parallel_small_objects);
    const unsigned workers = std::max(1u, std::min(slots, files));
    const unsigned small_workers = std::min(small_slots, files);
    m_transfer_slots = make_slots(executor, slots);
    m_small_slots = make_slots(executor, small_slots);
    m_decode_slots = make_slots(executor, 2 * slots);
    const unsigned pack_workers =
        std::min<unsigned>(std::max(1u, m_context.parallel_packs), static_cast<unsigned>(m_packs.size()));
    m_ended = std::make_shared<Slots>(executor, workers + small_workers + pack_workers + m_job.pending.size() + 1);
    for (unsigned i = 0; i < pack_workers; ++i) spawn_tracked(pack_worker());
    for (unsigned i = 0; i < workers; ++i) spawn_tracked(worker(false));
    for (unsigned i = 0; i < small_workers; ++i) spawn_tracked(worker(true));
    auto ticking = ticker(weak_from_this());
    asio::co_spawn(executor, std::move(ticking), asio::detached);
    // A task only starts from inside another tracked task, so once every started task has ended, all have.
    for (unsigned received = 0; received < m_tracked.load(); ++received)
        co_await m_ended->async_receive(asio::use_awaitable);
    m_stop_requested = true;

    InstallOutcome outcome;
    outcome.network_bytes = m_network.load();
    if (!m_stop) {
        if (auto stop = flag_stop()) m_stop = stop;
    }
    if (m_stop) {
        switch (m_stop->kind) {
            case Stop::Kind::Cancelled:
                co_await blocking([&] { discard_staging(layout); });
                downloader_log().info({{"game_id", layout.game_id()}}, "Download cancelled; staging removed");
                outcome.kind = InstallOutcome::Kind::Cancelled;
                break;
            case Stop::Kind::Paused:
                downloader_log().info({{"game_id", layout.game_id()}}, "Download paused");
                outcome.kind = InstallOutcome::Kind::Paused;
                break;
            case Stop::Kind::Failed:
                downloader_log().warn({{"game_id", layout.game_id()}}, "Download interrupted: {}", m_stop->text);
                outcome.kind = InstallOutcome::Kind::Interrupted;
                break;
        }
        outcome.message = m_stop->text;
        co_return outcome;
    }

    m_meter.set_phase(DownloadPhase::Verifying, static_cast<std::uint32_t>(m_job.pending.size()), {});
    auto committed = co_await blocking([&] {
        InstalledMarker marker{m_job.accepted.manifest.version, m_job.accepted.manifest.exec_linux, m_job.branch,
                               m_job.accepted.sequence};
        auto previous = read_installed_manifest_paths(layout.game_dir());
        return commit_install(
            layout, m_job.accepted.manifest, previous,
            InstallMetadata{serialize_marker(marker), m_job.accepted.bytes, m_job.accepted.signature});
    });
    if (!committed) {
        outcome.kind = InstallOutcome::Kind::Interrupted;
        outcome.message = committed.error();
        co_return outcome;
    }
    outcome.flush_time = committed->flush_time;
    downloader_log().info(
        {{"game_id", layout.game_id()},
         {"version", m_job.accepted.manifest.version},
         {"network_bytes", std::to_string(outcome.network_bytes)},
         {"flush_ms",
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(outcome.flush_time).count())}},
        "Install finished");
    outcome.kind = InstallOutcome::Kind::Finished;
    co_return outcome;
}

}  // namespace

PlainObjectLocator::PlainObjectLocator(std::string base_url) : m_base(api::trim_trailing_slashes(base_url)) {}

asio::awaitable<std::expected<std::string, std::string>> PlainObjectLocator::url_for(const std::string& object_path) {
    std::string path;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = object_path.find('/', start);
        if (!path.empty()) path += '/';
        path += api::percent_encode_bytes(std::string_view(object_path).substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    co_return api::join_url(m_base, path);
}

asio::awaitable<bool> PlainObjectLocator::forget(const std::string&) {
    co_return false;
}

std::vector<std::size_t> install_fetch_order(const GameManifest& manifest, std::vector<std::size_t> pending) {
    std::ranges::stable_sort(pending, [&](std::size_t a, std::size_t b) {
        return manifest.files[a].object_size > manifest.files[b].object_size;
    });
    return pending;
}

namespace {

// Fixed malloc thresholds, set once for the process. By default glibc raises its trim threshold to twice
// the largest block it has handed back (up to 64 MiB), and malloc_trim gives back the free memory inside
// the other threads' arenas but not the free top of each: after every install, each arena that served a
// large block kept that much resident, and installs on different threads added up. With fixed
// thresholds, blocks from 256 KiB come from their own mappings and a free top over 256 KiB is returned.
void keep_malloc_thresholds_fixed() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kThreshold = 256 << 10;
        ::mallopt(M_MMAP_THRESHOLD, kThreshold);
        ::mallopt(M_TRIM_THRESHOLD, kThreshold);
    });
}

}  // namespace

asio::awaitable<InstallOutcome> run_install(InstallJob job, InstallContext context) {
    keep_malloc_thresholds_fixed();
    auto run = std::make_shared<InstallRun>(std::move(job), std::move(context));
    auto outcome = co_await run->run();
    run.reset();
    // A launcher runs for days: the buffers an install used (stream blocks, decoders, transfers on
    // several threads, each with its own malloc arena) go back to the system instead of staying
    // reserved in those arenas until the next install.
    ::malloc_trim(0);
    co_return outcome;
}

}  // namespace halvenport::core
