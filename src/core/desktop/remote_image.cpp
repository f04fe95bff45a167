/*
 * Keeps pictures from the network in a disk cache whose file names are hashes of the URL. A fetch
 * goes through the address check, a cache read on the blocking pool, then a streamed download
 * whose callbacks and coroutine share one result record; a failed download falls back to whatever
 * the cache read found. Writes go to a temporary name and are renamed into place, so readers need
 * no lock. Trimming works on file times and sizes alone and knows nothing of URLs. The avatar base
 * address is the one piece of process-wide state, held behind a mutex.
 */
#include "core/desktop/remote_image.hpp"

#include "api/status.hpp"
#include "base/atomic_file.hpp"
#include "base/paths.hpp"
#include "core/content/sha256.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

namespace halvenport::core::desktop::remote_image {

namespace fs = std::filesystem;

namespace {

// The multi-byte UTF-8 forms of the Unicode white-space characters beyond ASCII.
constexpr std::array<std::string_view, 17> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
};
constexpr std::array<std::string_view, 2> kWideSpacesHigh = {"\xE2\x81\x9F", "\xE3\x80\x80"};

// Tries the wide forms at each non-ASCII byte. Their lead bytes (C2, E1, E2, E3) are never
// continuation bytes, so in valid UTF-8 a match cannot start inside another character.
bool has_white_space(std::string_view url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
        if (c < 0x80) continue;
        const std::string_view rest = url.substr(i);
        for (std::string_view space : kWideSpaces)
            if (rest.starts_with(space)) return true;
        for (std::string_view space : kWideSpacesHigh)
            if (rest.starts_with(space)) return true;
    }
    return false;
}

std::string_view without_trailing_slashes(std::string_view text) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return text;
}

// No `bytes` means the file could not be opened or read; `fresh` is only ever set once `bytes` is.
struct CachedCopy {
    std::optional<std::string> bytes;
    bool fresh = false;
};

CachedCopy read_cached(const fs::path& path) {
    CachedCopy copy;
    std::ifstream in(path, std::ios::binary);
    if (!in) return copy;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return copy;
    // Stored before the stat call, so a file whose time cannot be read still counts as a stale
    // copy and can stand in for a failed download.
    copy.bytes = std::move(bytes);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return copy;
    const auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    copy.fresh = is_fresh(modified, std::chrono::system_clock::now());
    return copy;
}

// Each write has its own temporary name, so two loads of one URL (two width bounds) never write into
// the same file; the last rename wins with a whole file.
std::string part_suffix() {
    // One generator per thread, so pool threads need no lock to draw a name.
    thread_local std::mt19937_64 random(std::random_device{}());
    // Sixteen hex digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(".") + text + ".part";
}

// Failures are silent: the caller already holds the bytes, and a picture that was not stored is
// simply downloaded again. An error from create_directories is ignored because creating the file
// then fails by itself.
void store_cached(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path part = path.string() + part_suffix();
    auto out = base::create_exclusively(part, 0666);
    if (!out) return;
    // A partial file stays for the start-up trim.
    if (!base::write_all(out->get(), bytes) || ::close(out->release()) != 0) return;
    // The temporary file sits in the same directory, so the rename replaces the entry in one step
    // and a reader sees either the old file or the whole new one.
    fs::rename(part, path, ec);
}

}  // namespace

bool is_allowed_image_url(std::string_view url) {
    if (url.size() < kMinUrlBytes || url.size() > kMaxUrlBytes) return false;
    if (!url.starts_with("https://")) return false;
    return !has_white_space(url);
}

fs::path image_cache_dir() {
    if (auto cache = base::cache_base_dir()) return *cache / "halvenport" / "images";
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    if (ec) temporary = "/tmp";
    return temporary / "halvenport-images";
}

fs::path image_cache_path(std::string_view url) {
    // Hashing gives a name of fixed length without "/", whatever the URL holds; a 2048-byte URL
    // would be too long for a file name.
    return image_cache_dir() / content::to_hex(content::sha256_of(url));
}

bool is_fresh(std::chrono::system_clock::time_point modified, std::chrono::system_clock::time_point now) {
    // After the clock is set back, a file dated in the future would otherwise count as fresh until
    // the clock caught up.
    if (now < modified) return false;
    // The age is cut to whole seconds: 604,799.9 s becomes 604,799 and is fresh, 604,800 is stale.
    return std::chrono::duration_cast<std::chrono::seconds>(now - modified) < kFreshFor;
}

bool looks_like_image_file(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return true;
    if (bytes.starts_with("\xFF\xD8\xFF")) return true;
    // Bytes 4 to 7 hold the RIFF length, which differs per file, so they are skipped. Without the
    // size test, substr would throw on input shorter than 8 bytes.
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}

// `url` is taken by value because the coroutine may outlive the caller's string; `client` and
// `runtime` are references and must live until it finishes.
boost::asio::awaitable<std::expected<std::string, api::RequestError>> fetch_remote_image(const api::HttpClient& client,
                                                                                         base::Runtime& runtime,
                                                                                         std::string url) {
    if (!is_allowed_image_url(url)) co_return std::unexpected(api::RequestError("URL de imagem não permitida"));
    const fs::path path = image_cache_path(url);
    // Named jobs: a lambda made inside a co_await expression is destroyed twice by GCC 12.
    auto read_job = [path] { return read_cached(path); };
    CachedCopy cached = co_await runtime.run_blocking(std::move(read_job));
    if (cached.bytes && cached.fresh) co_return std::move(*cached.bytes);

    // Shared by both callbacks and the coroutine, since the sink is moved into the client. A
    // `status` still at 0 afterwards means that no response head arrived.
    struct Received {
        int status = 0;
        bool too_large = false;
        std::string body;
    };
    auto received = std::make_shared<Received>();
    api::BodySink sink{
        [received](const api::HttpHead& head) {
            received->status = head.status;
            if (!api::is_success_status(head.status)) return false;
            if (auto length = head.header("content-length")) {
                std::uint64_t announced = 0;
                for (char c : *length) {
                    if (c < '0' || c > '9') break;
                    announced = announced * 10 + static_cast<std::uint64_t>(c - '0');
                    // Stopping at the first value over the cap keeps the multiplication from
                    // overflowing: a header of twenty nines ends at the eighth digit, 99,999,999.
                    // A header without leading digits counts as 0 and leaves the limit to the body
                    // callback.
                    if (announced > kMaxBodyBytes) break;
                }
                if (announced > kMaxBodyBytes) {
                    received->too_large = true;
                    return false;
                }
            }
            return true;
        },
        [received](std::string_view data) {
            // The body never exceeds the cap, so the subtraction cannot wrap. With 10,000,000
            // bytes held, a chunk of 485,760 still fits and one of 485,761 is refused.
            if (data.size() > kMaxBodyBytes - received->body.size()) {
                received->too_large = true;
                return false;
            }
            received->body.append(data);
            return true;
        },
    };
    api::HttpRequest request;
    request.url = url;
    auto result = co_await client.send_streaming(std::move(request), std::move(sink));

    std::optional<api::RequestError> failure;
    // What the callbacks recorded is tested before `result`, so a refused size or status gets its
    // own message whatever the client returned. The last branch is a successful status whose
    // transfer broke off; its partial body is dropped.
    if (received->too_large) {
        failure = api::RequestError("imagem grande demais");
    } else if (received->status == 0) {
        failure = api::RequestError("download falhou",
                                    result ? api::RequestError("sem resposta") : result.error().to_error());
    } else if (!api::is_success_status(received->status)) {
        failure = api::RequestError("HTTP " + api::status_text(received->status));
    } else if (!result) {
        failure = api::RequestError("download interrompido", result.error().to_error());
    }
    if (failure) {
        if (cached.bytes) co_return std::move(*cached.bytes);
        co_return std::unexpected(std::move(*failure));
    }

    std::string body = std::move(received->body);
    // A body that is no known picture is still returned to the caller, just not stored.
    if (looks_like_image_file(body)) {
        // The job takes its own copy because `body` is returned after the write.
        auto write_job = [path, copy = body] { store_cached(path, copy); };
        co_await runtime.run_blocking(std::move(write_job));
    }
    co_return body;
}

std::optional<std::string> stored_remote_image(std::string_view url) {
    if (!is_allowed_image_url(url)) return std::nullopt;
    CachedCopy copy = read_cached(image_cache_path(url));
    // The signature is tested again here because read_cached accepts any content.
    if (!copy.bytes || !looks_like_image_file(*copy.bytes)) return std::nullopt;
    return std::move(copy.bytes);
}

void prune_image_cache_dir(const fs::path& dir, std::uint64_t budget) {
    struct Entry {
        timespec modified{};
        std::uint64_t size = 0;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        struct stat info {};
        // lstat does not follow links, so links and directories are neither counted nor deleted.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        entries.push_back({info.st_mtim, static_cast<std::uint64_t>(info.st_size), it->path()});
    }
    std::uint64_t total = 0;
    for (const Entry& entry : entries) total += entry.size;
    if (total <= budget) return;
    std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
        return a.modified.tv_nsec < b.modified.tv_nsec;
    });
    // With a budget of 100 and files of 60, 50 and 30 from oldest to newest, the total of 140
    // drops to 80 after the first deletion and the rest stay. A size is deducted only when its
    // file was really removed.
    for (const Entry& entry : entries) {
        if (total <= budget) break;
        if (fs::remove(entry.path, ec) && !ec) total -= entry.size;
    }
}

void prune_image_cache() {
    prune_image_cache_dir(image_cache_dir());
}

namespace {

struct BaseCell {
    std::mutex mutex;
    std::optional<std::string> base;
};

// Built on first use, which the language makes thread-safe, so no start-up order matters.
BaseCell& base_cell() {
    static BaseCell cell;
    return cell;
}

}  // namespace

void set_image_base_url(std::string_view api_url) {
    auto& cell = base_cell();
    std::lock_guard lock(cell.mutex);
    // An empty string counts as set too, so it also blocks later values.
    if (!cell.base) cell.base = std::string(without_trailing_slashes(api_url));
}

std::optional<std::string> image_base_url() {
    auto& cell = base_cell();
    std::lock_guard lock(cell.mutex);
    return cell.base;
}

bool is_avatar_api_path(std::string_view api_base, std::string_view url) {
    const std::string_view base = without_trailing_slashes(api_base);
    if (base.size() < 8 || !base.starts_with("https://")) return false;
    // The byte after the base must be "/", so a host name that merely continues the base's text
    // does not match.
    return url.starts_with(base) && url.substr(base.size()).starts_with("/api/avatars/");
}

}  // namespace halvenport::core::desktop::remote_image
