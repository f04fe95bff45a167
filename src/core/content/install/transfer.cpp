// Transfer: one object's bytes from the content server to a staging file or into memory, resumed where
// a dropped transfer stopped, re-signed once when a presigned address is refused.
#include "core/content/install/install_run.hpp"

#include "api/url.hpp"
#include "core/content/io_buffer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace halvenport::core::content::install {

namespace fs = std::filesystem;

// Brings object bytes over HTTP into a staging file, a memory buffer or a pipe, and moves a plain
// file on once its digest matches. Requests go through transfer, which resolves the address and
// sends; download_object, fetch_into_memory and stream_object hand it callbacks that judge the
// response head and take the data, and they hold a slot while it runs. For staged objects the
// file's length is the resume point, so small helpers measure it, rehash it and compare it with
// the range the server reports. Callbacks share counters with their coroutine by reference, which
// works because the coroutine awaits the transfer before leaving that scope.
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

// Takes the descriptor out of the directory cache's own handle type: release() gives it up there,
// so OwnedFd is the one owner that closes it.
std::expected<OwnedFd, std::error_code> open_staged(OpenDirectories& dirs, const std::string& relative, int flags) {
    auto fd = dirs.open(relative, flags, 0644, true);
    if (!fd) return std::unexpected(fd.error());
    return OwnedFd(fd->release());
}

// A failed fstat also gives 0, so a caller cannot tell it from an empty file; download_object then
// requests the object from its first byte.
std::uint64_t file_size(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Empty when the parent directory cannot be opened, the name does not exist, or it is not a
// regular file. A symbolic link is not followed, so it counts as not regular, whatever it points
// to.
std::optional<std::uint64_t> size_below(OpenDirectories& dirs, std::string_view relative) {
    auto dir = dirs.directory(parent_of(relative), false);
    if (!dir) return std::nullopt;
    struct stat st {};
    // fstatat needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string leaf(leaf_of(relative));
    if (::fstatat((*dir)->get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// Adds the first `size` bytes of the file to `hash`. pread leaves the file position alone but
// needs a descriptor opened for reading. After false the hash may hold part of the data, so the
// caller has to reset it before using it again.
bool hash_prefix(int fd, std::uint64_t size, Sha256& hash) {
    auto buffer = thread_io_buffer();
    for (std::uint64_t offset = 0; offset < size;) {
        ssize_t n = ::pread(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - offset),
                            static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before `size` bytes were read, which counts as failure just
        // like a read error.
        if (n <= 0) return false;
        hash.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::optional<std::uint64_t> content_range_start(std::optional<std::string_view> header) {
    if (!header) return std::nullopt;
    std::string_view text = *header;
    if (!text.starts_with("bytes ")) return std::nullopt;
    text.remove_prefix(6);
    std::uint64_t start = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
    // The end of the text is tested before `*end` is read, so "bytes 500" without a dash is
    // rejected without reading past the view.
    if (error != std::errc() || end == text.data() + text.size() || *end != '-') return std::nullopt;
    return start;
}

// The channel serves as a counting semaphore in which each buffered message stands for one free
// slot. With a count of 3 it starts with three messages, so three acquires succeed at once and a
// fourth waits for a release.
std::unique_ptr<Slots> make_slots(const asio::any_io_executor& executor, std::size_t count) {
    auto slots = std::make_unique<Slots>(executor, count);
    for (std::size_t i = 0; i < count; ++i) slots->try_send(boost::system::error_code());
    return slots;
}

asio::awaitable<void> acquire(Slots& slots) {
    // A free slot is taken at once; only waiting goes through the executor, a trip to another thread.
    if (slots.try_receive([](boost::system::error_code) {})) co_return;
    // Suspends the coroutine, not the thread, until a release puts a message back.
    co_await slots.async_receive(asio::use_awaitable);
}
// Does not suspend. Each acquire needs exactly one release: a missing one lowers the number of
// parallel transfers for as long as the channel lives.
void release(Slots& slots) {
    slots.try_send(boost::system::error_code());
}

// Runs one request and reports status and error side by side, leaving retries after a dropped
// connection to the caller. `request` is taken by value so that its callbacks live in this
// coroutine's frame while the client calls them; they are not moved out, because a second pass may
// need them again.
asio::awaitable<TransferResult> InstallRun::transfer(const api::HttpClient& client, Transfer request) {
    bool resigned = false;
    for (;;) {
        // Resolved on every pass, since after forget() the address used before must not be sent
        // again.
        auto url = co_await m_context.locator->url_for(request.object, m_context.handle.transfer_flags());
        if (!url)
            co_return TransferResult{std::nullopt,
                                     api::HttpError{api::HttpError::Kind::Request, std::nullopt, url.error(), {}}};
        api::HttpRequest http;
        http.url = std::move(*url);
        // From offset 0 without `last` no range is sent, so the server can answer with the whole
        // object. Offset 100 asks for byte 100 onward; offset 0 with `last` 99 still needs an
        // explicit start.
        if (request.offset > 0 || request.last) http.range_start = request.offset;
        http.range_end = request.last;
        int status = 0;
        api::BodySink sink{
            [&](const api::HttpHead& head) {
                status = head.status;
                // Ends the response before the caller's on_head sees it. fetch_into_memory accepts
                // any head, so without this the body of the refusal would land in its buffer ahead
                // of the object.
                if (head.status == 403) return false;
                return request.on_head(head);
            },
            [&](std::string_view data) { return request.on_data(data); },
        };
        api::TransferFlags flags = m_context.handle.transfer_flags();
        auto result = co_await client.send_streaming(std::move(http), std::move(sink), std::move(flags));
        // forget() is asked after the first 403 alone. When it returns false, or a second 403
        // follows, control falls through and the caller receives 403 as the status.
        if (status == 403 && !resigned && co_await m_context.locator->forget(request.object)) {
            downloader_log().info({{"object", request.object}}, "Presigned URL rejected; re-signing");
            resigned = true;
            continue;
        }
        TransferResult out;
        // 0 means no head arrived, and the status stays empty. A connection lost in the middle of
        // the body can leave both a status and an error set.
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
    // Allows one restart after a 416 per call; a second 416 reaches the general status check below
    // and ends the download.
    bool restarted_416 = false;
    for (;;) {
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        // Opened anew on each pass because some retry paths delete the file. Reading is needed as
        // well as writing, for hash_prefix.
        auto opened = open_staged(*m_partial_dirs, part, O_RDWR | O_CREAT);
        if (!opened)
            co_return std::unexpected(
                failed(fmt::format("Falha ao gravar {}: {}", file.path, opened.error().message())));
        OwnedFd fd = std::move(*opened);
        std::uint64_t offset = file_size(fd.get());
        // A file longer than the object cannot be a prefix of it, so nothing in it is worth
        // resuming.
        if (offset > expected_size) {
            (void)::ftruncate(fd.get(), 0);
            offset = 0;
        }
        // Rebuilt from disk on every pass, so that the hash covers exactly the bytes before
        // `offset` when new data arrives.
        if (hash) {
            *hash = Sha256();
            if (offset > 0) {
                // Rehashing a long prefix would hold up the executor's thread, so it runs through
                // blocking(); no transfer slot is held yet.
                bool hashed = co_await blocking([&] { return hash_prefix(fd.get(), offset, *hash); });
                if (!hashed) {
                    (void)::ftruncate(fd.get(), 0);
                    offset = 0;
                    *hash = Sha256();
                }
            }
        }
        // The pipe can go on only if it has received exactly what the file holds. After a drop at
        // byte 300 both say 300 and the stream continues; if the file was deleted, offset is 0
        // against 300 pushed and the consumer cannot use what follows.
        if (tee && tee->pushed() != offset) tee->mark_broken();
        ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET);
        count_resumed(file, offset);
        // The file's own bytes go to the disk as they come; a compressed copy is dropped once decoded.
        std::optional<WritebackWindow> writeback;
        if (part == InstallLayout::part_name(file.path)) writeback.emplace(fd.get(), offset);
        // Everything is on disk already, so no request is sent. `hash` has been fed the full
        // prefix by now, and the caller can finish it as after a normal download.
        if (offset == expected_size) co_return Step{};

        // Counts the bytes accepted into the file, and stays at or below `expected_size`: the
        // offset was limited above and the data callback refuses larger chunks.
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
                    // Data is appended at the current position, so a part that starts elsewhere
                    // would corrupt the file. A missing or unreadable header compares unequal too
                    // and is refused.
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
                    // The bytes counted so far will arrive and be counted a second time.
                    m_meter.undo_done(written);
                    written = 0;
                    if (writeback) writeback.emplace(fd.get());
                    if (hash) *hash = Sha256();
                    // A consumer that has received nothing can still take the object from its
                    // start; one that has some bytes would see them repeated.
                    if (tee && tee->pushed() != 0) tee->mark_broken();
                    return true;
                }
                // Refusing the head keeps the body of an error page out of the staging file.
                return false;
            },
            [&](std::string_view data) {
                // Subtracting cannot wrap, as `written` does not exceed `expected_size`. With 900
                // of 1000 bytes written, a chunk of 100 passes, while one of 101 is refused whole.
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
                // Pushed after the write, so the pipe does not run ahead of the file. The result
                // is ignored on purpose: if the consumer has given up, the copy on disk is still
                // wanted.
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
        // Has to come before the descriptor is closed, because the window works on it.
        if (writeback) writeback->finish();
        fd.reset();
        // Checked before the result is judged, so that a transfer cut short by a stop is not
        // reported as a failed download.
        if (auto stop = flag_stop()) co_return std::unexpected(*stop);
        if (write_failed)
            co_return std::unexpected(
                failed(fmt::format("Falha ao gravar {}: {}", file.path, std::strerror(write_error))));
        // Both conditions matter: a response can end without an error and still be short, and then
        // it is resumed further down.
        if (result.ok() && written == expected_size) co_return Step{};
        if (overflow) {
            // More bytes than the manifest declares: the object is not the published one.
            downloader_log().warn({{"object", object}}, "Object larger than declared");
            remove_file_below(partial, part);
            m_meter.undo_done(written);
            co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", file.path)));
        }
        // The server cannot serve a range from this offset. Without the file the next pass starts
        // at 0 and sends no range; this restart does not use up a transport retry.
        if (result.status == 416 && !restarted_416) {
            remove_file_below(partial, part);
            m_meter.undo_done(written);
            restarted_416 = true;
            continue;
        }
        // Resuming would ask for the same range again, so the file is dropped and the object
        // requested whole. Unlike the 416 restart, this counts as a transport failure.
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
        // The next pass reports the staged length through count_resumed, so this pass's share is
        // taken back first.
        m_meter.undo_done(written);
        // The count covers the whole call and is not reset by progress. fetch_zstd passes in 1
        // when a transfer into memory has already broken off, which leaves one retry fewer here.
        if (++transport_failures > kTransportRetries)
            co_return std::unexpected(failed(fmt::format("Falha ao baixar {}: {}", file.path, reason)));
    }
}

// Moves a staged file to its final name; the caller must have checked its digest. For "a/b.txt" it
// renames "b.txt.part" in the staging directory "a" to "b.txt" in the other one. renameat replaces
// an existing file in one step, and fails if the two directories are on different filesystems.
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

// Downloads an object that is the file itself, hashing it as it arrives, so a fresh download is
// not read back from disk. A digest mismatch earns one more attempt from the start.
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
        // Must happen before another attempt: download_object would take the full-length file as
        // complete and hash the same bad bytes again. It also leaves nothing behind for a later
        // run to resume.
        remove_file_below(m_job.layout.partial_dir(), part);
        m_meter.undo_done(f.size);
        if (attempt == 1) co_return std::unexpected(failed(fmt::format("SHA-256 inválido para {}", f.path)));
    }
}

// One GET of a whole object into memory, in a transfer slot, cut off past its declared `size`.
asio::awaitable<InstallRun::MemoryFetch> InstallRun::fetch_into_memory(const api::HttpClient& client, Slots& slots,
                                                                       const std::string& object, std::uint64_t size,
                                                                       bool counts_done) {
    // Nothing is resumed or judged here: a partial body comes back with the result, and the caller
    // decides. One that passes `counts_done` has to undo the count itself if it discards the body,
    // as fetch_small does.
    MemoryFetch fetch;
    // The declared size is only reserved up to a bound; a larger body grows as it arrives.
    fetch.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, 8u << 20)));
    // Named, not a temporary in the co_await: GCC 12 mishandles such temporaries.
    Transfer request{object, 0, [](const api::HttpHead&) { return true; },
                     [&](std::string_view data) {
                         // The chunk that would exceed `size` is dropped whole, so the body holds
                         // at most `size` bytes even when `overflow` is set.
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

// GETs an object from `received` on into `pipe`, resuming within the run after drops; `received`
// follows the object bytes handed over. Returns once the whole object went in, or the consumer gave up.
asio::awaitable<Step> InstallRun::stream_object(const ManifestFile& f, std::uint64_t& received, BytePipe& pipe) {
    // No staging file is involved, so the resume point is `received`, which belongs to the caller
    // and survives a dropped connection.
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
                    // A range starting anywhere else, or a missing header, would put a gap or a
                    // repeat into the pipe.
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
                // A refused push means the consumer has given up. `received` is not advanced, so
                // it counts just the bytes that were handed over.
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
        // Success here also covers an abandoned pipe, so the caller must look at the consumer's
        // outcome and not take this as proof that the whole object arrived.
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
        // The next pass asks for the bytes from `received` on. Nothing is taken off the meter,
        // since what went into the pipe is not fetched again.
        if (++transport_failures > kTransportRetries)
            co_return std::unexpected(failed(fmt::format("Falha ao baixar {}: {}", f.path, reason)));
    }
}

}  // namespace halvenport::core::content::install
