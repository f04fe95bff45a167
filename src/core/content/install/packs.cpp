// Packs and framed objects: many small files fetched as ranges of one pack object and unpacked while
// they arrive, and large objects of independent zstd frames decoded as they stream in, resumable at
// the last frame end on disk.
#include "core/content/install/install_run.hpp"

#include "core/content/zstd_stream.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace halvenport::core::content::install {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

// An object of independent frames decompressed while it arrives, with no copy of the object kept: the
// file's `.part` is the resume point, and `.frames` records where each frame ended in the object and
// in the file. A resumed transfer starts at the last frame end whose bytes are on disk.
struct InstallRun::FrameStream {
    FrameStream(const asio::any_io_executor& executor, std::shared_ptr<ByteBudget> budget, std::size_t block_size,
                OwnedFd part_fd, OwnedFd ends_fd)
        : pipe(std::move(budget), block_size, StreamDecode::kStreamBytes / block_size),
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
        held.reset();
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
            m_ended->get_executor(), m_stream_buffers,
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
        spawn_consumer(
            stream, [index](InstallRun& self, FrameStream& frames) { self.decode_frames(self.file(index), frames); });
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
// One request's worth of a pack: the bytes [start, end), holding the objects of `files` (in order).
struct InstallRun::PackRun {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::vector<std::size_t> files;
};

// A run of a pack on its way from the transfer to the thread that unpacks it.
struct InstallRun::PackStream {
    PackStream(const asio::any_io_executor& executor, std::shared_ptr<ByteBudget> budget, std::size_t block_size,
               PackRun pack_run)
        : pipe(std::move(budget), block_size, StreamDecode::kStreamBytes / block_size),
          ended(executor, 1),
          run(std::move(pack_run)) {}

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
        PackStream nothing(m_ended->get_executor(), m_stream_buffers, 1, PackRun{0, 0, std::move(empty)});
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
        m_ended->get_executor(), m_stream_buffers,
        static_cast<std::size_t>(std::clamp<std::uint64_t>(length, 1, StreamDecode::kBlockSize)), run);
    spawn_consumer(stream, [](InstallRun& self, PackStream& unpacking) { self.unpack_run(unpacking); });
    const std::string& first_path = file(run.files.front()).path;
    std::uint64_t received = 0;
    std::optional<Stop> stop;
    bool range_ignored = false;
    // What of the pack's bytes [from, to) belongs to the wanted files (a run may span files not wanted);
    // the bytes arrive in order, so the files before the last counted one are passed once.
    std::size_t counting = 0;
    auto wanted_bytes_in = [&](std::uint64_t from, std::uint64_t to) {
        std::uint64_t bytes = 0;
        for (; counting < run.files.size(); ++counting) {
            const ManifestFile& f = file(run.files[counting]);
            const std::uint64_t begin = *f.pack_offset;
            const std::uint64_t end = begin + f.object_size;
            if (begin >= to) break;
            if (std::max(begin, from) < std::min(end, to)) bytes += std::min(end, to) - std::max(begin, from);
            if (end > to) break;
        }
        return bytes;
    };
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
                    // The bar follows the bytes fetched, not the disk that takes them.
                    m_meter.add_done(wanted_bytes_in(run.start + received, run.start + received + take));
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
    // The bytes were counted done as they arrived; a file that does not check out takes its own back.
    auto feed = [&](std::span<const std::byte> bytes) {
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
        held.reset();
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

}  // namespace halvenport::core::content::install
