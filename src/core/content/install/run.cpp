// The run: staging prepared, the workers that pick files and the pack workers started, the outcome of
// a stop told apart (pause, cancel, failure), and the commit that makes the game installed.
#include "core/content/install/install_run.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace halvenport::core::content::install {

namespace fs = std::filesystem;

namespace {

// Where the transfer of a pending file not yet verified resumes, in object bytes.
std::uint64_t staged_resume_point(OpenDirectories& partial, const ManifestFile& f) {
    const auto up_to = [](std::optional<std::uint64_t> size, std::uint64_t limit) {
        return size && *size <= limit ? *size : 0;
    };
    const auto part = size_below(partial, InstallLayout::part_name(f.path));
    if (!f.zstd()) return up_to(part, f.size);
    if (auto object = size_below(partial, InstallLayout::zst_part_name(f.path))) return up_to(object, f.object_size);
    if (f.frame_size && f.object_size > kSmallObjectSize) {
        // The last frame end recorded whose bytes reached the file.
        auto ends = partial.open(InstallLayout::frames_name(f.path), O_RDONLY);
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

}  // namespace

const base::Logger& downloader_log() {
    static const base::Logger logger("halvenport::core::downloader");
    return logger;
}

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

asio::awaitable<std::expected<bool, Stop>> InstallRun::fetch_whole(std::size_t index) {
    if (file(index).zstd()) co_return co_await fetch_zstd(index);
    auto step = co_await fetch_plain(index);
    if (!step) co_return std::unexpected(std::move(step.error()));
    co_return false;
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
        m_resumed =
            co_await blocking([this] { return measure_staged(m_job.layout, m_job.accepted.manifest, m_job.pending); });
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
    // Each stream keeps the block it is filling while its transfer thread waits to serve another stream; a
    // budget with room for one block more than all of those can always hand out the next block once the
    // writers give some back.
    m_stream_buffers =
        m_context.stream_buffers ? m_context.stream_buffers : std::make_shared<ByteBudget>(kStreamBufferBytes);
    m_stream_buffers->raise_limit((workers + pack_workers + 1) * StreamDecode::kBlockSize);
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

    // The commit waits for the disk to hold every file, which on a slow disk is most of a small install:
    // said at once, since no tick comes after the last transfer. From here on the run puts the files in
    // place whatever it is told, and the library drops nothing under it.
    m_meter.set_phase(DownloadPhase::Writing, static_cast<std::uint32_t>(m_job.pending.size()), {});
    m_meter.emit_now();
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

}  // namespace halvenport::core::content::install

namespace halvenport::core::content {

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
    auto run = std::make_shared<install::InstallRun>(std::move(job), std::move(context));
    auto outcome = co_await run->run();
    run.reset();
    // A launcher runs for days: the buffers an install used (stream blocks, decoders, transfers on
    // several threads, each with its own malloc arena) go back to the system instead of staying
    // reserved in those arenas until the next install.
    ::malloc_trim(0);
    co_return outcome;
}

// A file in complete/ of its full size counts whole, a partial one up to where its transfer resumes: the
// figure a resumed run's progress starts from.
std::vector<std::uint64_t> measure_staged(const InstallLayout& layout, const GameManifest& manifest,
                                          const std::vector<std::size_t>& pending) {
    OpenDirectories complete(layout.complete_dir());
    OpenDirectories partial(layout.partial_dir());
    std::vector<std::uint64_t> staged(manifest.files.size(), 0);
    for (const std::size_t index : pending) {
        if (index >= manifest.files.size()) continue;
        const ManifestFile& f = manifest.files[index];
        if (install::size_below(complete, f.path) == f.size)
            staged[index] = f.object_size;
        else if (!f.packed())
            staged[index] = install::staged_resume_point(partial, f);
    }
    return staged;
}

}  // namespace halvenport::core::content
