// Delta updates: a changed file rebuilt from the blocks of the installed copy that still match and the
// blocks fetched anew; a rebuild cut short resumes from its last whole block that checks out.
#include "core/content/install/install_run.hpp"

#include "core/content/io_buffer.hpp"
#include "core/content/patcher.hpp"
#include "core/content/zstd_stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace halvenport::core::content::install {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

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

}  // namespace halvenport::core::content::install
