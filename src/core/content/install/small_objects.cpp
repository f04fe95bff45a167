// Whole zstd objects: small ones fetched into memory and decoded there, straight into complete/; larger
// ones staged or decoded while they arrive. Every decoded file is checked against its size and SHA-256.
#include "core/content/install/install_run.hpp"

#include "core/content/io_buffer.hpp"
#include "core/content/zstd_stream.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <boost/asio/use_awaitable.hpp>

#include <cstring>

namespace halvenport::core::content::install {

namespace fs = std::filesystem;

namespace {

// This thread's decoder for small files: a fresh decoder per file costs more than decoding a few KiB.
ZstdStreamDecoder& thread_small_decoder() {
    thread_local ZstdStreamDecoder decoder(0);
    return decoder;
}

}  // namespace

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

// Blocking: the consumer side of a streamed zstd object. A verified file goes to complete/.
void InstallRun::decode_stream(const ManifestFile& f, StreamDecode& stream) {
    std::optional<BytePipe::Block> held;
    auto decoded = decode_object(f, [&]() -> std::optional<std::span<const std::byte>> {
        held.reset();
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
            m_ended->get_executor(), m_stream_buffers,
            static_cast<std::size_t>(std::clamp<std::uint64_t>(f.object_size, 1, StreamDecode::kBlockSize)));
        spawn_consumer(stream,
                       [index](InstallRun& self, auto& object) { self.decode_stream(self.file(index), object); });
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

}  // namespace halvenport::core::content::install
