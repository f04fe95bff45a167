/*
 * Finds out whether a newer launcher is published and replaces the running one with it. The check
 * turns the version file into an update record whose digest and signature are still unproven. The
 * install streams that build into a ".new" file beside the target, hashing it on the way. Only
 * after size, digest and signature pass does it keep a backup, rename the file over the target and
 * start it. The transfer callbacks and the coroutine share one state record, and a process-wide
 * flag keeps two installs off the same file names.
 */
#include "core/desktop/updater.hpp"

#include "api/records/content.hpp"
#include "api/status.hpp"
#include "base/atomic_file.hpp"
#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "base/version.hpp"
#include "core/content/manifest.hpp"
#include "core/content/progress.hpp"
#include "core/content/sha256.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "core/desktop/launcher_version_url.hpp"
#include "json/json.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <memory>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace halvenport::core::desktop::updater {

namespace fs = std::filesystem;
using api::RequestError;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto updater_log = base::module_logger<"halvenport::core::updater">;

// True from a successful acquire until the token holding it is destroyed.
std::atomic<bool> g_run_held{false};

// Removes every leading lower-case v, so "v2.1.0" becomes "2.1.0". The check stores this form in
// the update and verify_download puts it in the signed statement, so the signature has to cover
// the version without the v.
std::string strip_leading_v(std::string_view text) {
    while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    return std::string(text);
}

// The result is a view into the caller's text and lasts no longer than that text. Blank or empty
// input gives an empty view. For " ab\n" the first kept index is 1 and the last is 2, so two
// characters remain.
std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Texts of different length are unequal. Folding only A to Z keeps the result independent of the
// locale and is enough for hex digits: "AB12" matches "ab12".
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// A path in double quotes with its special characters escaped, as failure texts name paths.
std::string quoted(const fs::path& path) {
    std::string out = "\"";
    for (const char c : path.string()) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                else
                    out += c;
        }
    }
    return out + "\"";
}

RequestError system_error(std::error_code ec) {
    return RequestError(ec.message());
}

// Reads errno, so it must be called right after the failed call, before another one can overwrite
// the value.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// The running process's environment without what an AppImage runtime sets for its own start.
std::vector<std::string> restart_environment() {
    std::vector<std::string> out;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry without "=" is taken whole as its name, because find then gives npos. Names
        // must match exactly, so a variable that merely begins with APPDIR is kept.
        const std::string_view name = text.substr(0, text.find('='));
        if (name == "APPDIR" || name == "OWD" || name == "ARGV0") continue;
        out.emplace_back(text);
    }
    return out;
}

// What the body sink and the awaiting task share; the sink runs on the transfer thread, and the task
// reads the fields only after the transfer has ended.
struct Transfer {
    std::uint64_t expected_size = 0;
    // Zero means the length is unknown, and then no progress is reported.
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    // Stays -1 until on_head has created the staging file, which tells the cleanup whether there
    // is anything to flush and close.
    int fd = -1;
    content::Sha256 sha;
    std::optional<int> bad_status;
    std::optional<std::error_code> create_error;
    std::optional<std::error_code> write_error;
    // Separates a request that failed before any reply from one that broke while data arrived; the
    // two get different messages.
    bool head_seen = false;
    std::chrono::steady_clock::time_point last_report;
};

bool write_all(int fd, std::string_view bytes, std::error_code& error) {
    while (!bytes.empty()) {
        // A write may take fewer bytes than offered, so the loop drops what was taken and offers
        // the rest. A call interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = last_error();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::uint64_t> content_length(const api::HttpHead& head) {
    const auto value = head.header("content-length");
    if (!value) return std::nullopt;
    const std::string_view text = trim(*value);
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    // The digits must fill the whole value: "1048576" is accepted, while "12abc", an empty value
    // or a number too large for 64 bits gives nothing. The caller then falls back to the size from
    // the version file.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return length;
}

// Size, digest and signature; the failure is the inner text of the rejection.
std::expected<void, RequestError> verify_download(const LauncherUpdate& update, const Transfer& transfer,
                                                  const content::Sha256Digest& digest, const content::PublicKey& key) {
    // A declared size of zero skips only this comparison; the digest and signature are still
    // checked.
    if (update.size != 0 && transfer.written != update.size)
        return std::unexpected(
            RequestError(fmt::format("tamanho inesperado ({} bytes, esperado {})", transfer.written, update.size)));
    if (!equal_ignoring_ascii_case(content::to_hex(digest), trim(update.sha256)))
        return std::unexpected(RequestError("hash SHA-256 não confere"));
    // The statement ties the digest to a platform and a version, so a signature issued for another
    // build does not fit this one. The order of the parts belongs to what was signed.
    const std::vector<std::string> parts{update.platform, update.version};
    if (auto verified =
            content::verify_ed25519_statement(key, content::kLauncherUpdateContext, parts, digest, update.signature);
        !verified)
        return std::unexpected(RequestError(verified.error()));
    return {};
}

// Hard-links the target to the backup path, so the target never goes missing; copies where the file
// system has no links.
std::error_code keep_backup(const FileOps& files, const fs::path& target, const fs::path& backup) {
    if (!files.hard_link(target, backup)) return {};
    const std::error_code copied = files.copy(target, backup);
    // With file_exists the copy wrote nothing and the file there is not this call's, so it stays.
    // After any other error a partial copy may be left, and it is removed only if it is a regular
    // file, not a link.
    if (copied && copied != std::errc::file_exists) {
        std::error_code ignored;
        if (fs::is_regular_file(fs::symlink_status(backup, ignored))) fs::remove(backup, ignored);
    }
    return copied;
}

// The rename is a change to the directory, so syncing the file alone would not make it survive a
// power loss. Errors are ignored because the swap has already taken place.
void sync_directory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string_view builtin_version_url() {
    return kLauncherVersionUrl;
}

asio::awaitable<CheckResult> check_launcher_version(api::HttpClient client, std::string url,
                                                    bool side_by_side_profile) {
    if (side_by_side_profile) co_return std::nullopt;
    // A named request: GCC keeps a braced temporary of a co_await expression in the frame badly.
    api::HttpRequest request;
    request.url = std::move(url);
    auto reply = co_await client.send(std::move(request));
    if (!reply) co_return std::unexpected(reply.error().to_error());
    const int status = reply->status();
    // A missing version file counts as nothing published, not as a failed check.
    if (status == 404) co_return std::nullopt;
    if (!api::is_success_status(status))
        co_return std::unexpected(RequestError("Servidor de atualização retornou status " + api::status_text(status)));

    auto manifest = json::read_json_record<api::LauncherVersionManifest>(reply->body);
    if (!manifest)
        co_return std::unexpected(
            RequestError("Falha ao ler version.json do launcher", RequestError(manifest.error().to_string())));
    const std::string version = strip_leading_v(manifest->version);
    // Compared before the entry is examined, so an old or equal version never raises an error
    // about its build. Equality means no update, which keeps a launcher from being offered its own
    // version again.
    if (content::parse_version(version) <= content::parse_version(base::kVersion)) co_return std::nullopt;
    if (!manifest->linux_x86_64) co_return std::nullopt;
    const api::LauncherPlatformUpdate& entry = *manifest->linux_x86_64;
    // Both values are required here because the install cannot verify a build without them.
    if (!entry.sha256 || !entry.signature)
        co_return std::unexpected(RequestError(fmt::format(
            "A versão {} publicada não possui assinatura digital; atualização ignorada por segurança", version)));
    if (!entry.url.starts_with("https://"))
        co_return std::unexpected(RequestError("URL de atualização insegura (não HTTPS)"));
    co_return LauncherUpdate{.version = version,
                             .url = entry.url,
                             .platform = std::string(kPlatform),
                             .sha256 = *entry.sha256,
                             .signature = *entry.signature,
                             .size = entry.size};
}

FileOps system_file_ops() {
    return {
        .rename =
            [](const fs::path& from, const fs::path& to) {
                std::error_code ec;
                fs::rename(from, to, ec);
                return ec;
            },
        .hard_link =
            [](const fs::path& from, const fs::path& to) {
                std::error_code ec;
                fs::create_hard_link(from, to, ec);
                return ec;
            },
        .copy =
            [](const fs::path& from, const fs::path& to) {
                std::error_code ec;
                // With no copy options an existing destination is an error instead of being
                // overwritten; keep_backup relies on that to tell the two cases apart.
                fs::copy_file(from, to, fs::copy_options::none, ec);
                return ec;
            },
    };
}

std::optional<RunToken> RunToken::acquire() {
    // The exchange sets the flag and returns its former value in one step, so of two simultaneous
    // callers only one sees false and gets the token.
    if (g_run_held.exchange(true)) return std::nullopt;
    return RunToken();
}

bool RunToken::running() {
    return g_run_held.load();
}

RunToken::~RunToken() {
    // A moved-from token has m_held false, so passing the token along does not free the run early;
    // only the last holder clears the flag.
    if (m_held) g_run_held.store(false);
}

std::expected<fs::path, RequestError> update_target() {
    if (auto image = running_appimage()) return *image;
    if (auto exe = base::current_executable()) return *exe;
    return std::unexpected(RequestError("Não foi possível identificar o caminho do executável atual"));
}

asio::awaitable<std::expected<void, RequestError>> install_launcher_update(RunToken run, LauncherUpdate update,
                                                                           InstallOptions options) {
    // As a local, the token is released when the body ends; the parameter itself lives as long as
    // the coroutine frame.
    const RunToken held = std::move(run);
    auto target = update_target();
    if (!target) co_return std::unexpected(target.error());
    // Both names extend the target's own path, as in "halvenport.AppImage.new", so they share its
    // directory and the final rename does not cross file systems.
    const fs::path staging(target->string() + ".new");
    const fs::path backup(target->string() + ".old");

    // The callbacks hold their own references, so the state outlives whichever side finishes
    // first.
    auto transfer = std::make_shared<Transfer>();
    transfer->expected_size = update.size;
    auto now = options.now;
    auto on_progress = options.on_progress;
    api::BodySink sink{
        .on_head =
            [transfer, staging, now](const api::HttpHead& head) {
                transfer->head_seen = true;
                if (!api::is_success_status(head.status)) {
                    transfer->bad_status = head.status;
                    return false;
                }
                transfer->total = content_length(head).value_or(transfer->expected_size);
                // Made anew: a partial file of an earlier run starts over, and nothing left under the
                // name (a link included) is written through.
                auto created = base::create_exclusively(staging, 0666);
                if (!created) {
                    transfer->create_error = created.error();
                    return false;
                }
                transfer->fd = created->release();
                transfer->last_report = now();
                return true;
            },
        .on_data =
            [transfer, now, on_progress](std::string_view chunk) {
                // Hashing while the bytes arrive spares reading the file again. It needs them in
                // order from byte zero, which fits a request that asks for no range.
                transfer->sha.update(chunk);
                std::error_code error;
                if (!write_all(transfer->fd, chunk, error)) {
                    transfer->write_error = error;
                    return false;
                }
                transfer->written += chunk.size();
                if (transfer->total == 0) return true;
                const auto at = now();
                const bool complete = transfer->written >= transfer->total;
                // A chunk 10 ms after the last report is counted but not shown, one after 45 ms
                // is. The chunk that reaches the total is shown whatever the interval.
                if (!complete && at - transfer->last_report < std::chrono::milliseconds(40)) return true;
                transfer->last_report = at;
                if (on_progress) {
                    // 3,000,000 of 12,000,000 bytes gives 0.25. The cap covers a body longer than
                    // the announced total.
                    const float fraction = std::min(1.0f, static_cast<float>(static_cast<double>(transfer->written) /
                                                                             static_cast<double>(transfer->total)));
                    on_progress(Progress{fraction, content::format_download_size(transfer->written),
                                         content::format_download_size(transfer->total)});
                }
                return true;
            },
    };
    api::HttpRequest request;
    request.url = update.url;
    auto result = co_await options.client.send_streaming(std::move(request), std::move(sink));

    // The descriptor is closed before any of the error returns below, so no outcome leaks it. The
    // error itself is reported only after the transfer's own failures, which explain more.
    std::optional<std::error_code> flush_error;
    if (transfer->fd >= 0) {
        // The verified file must be on disk before it replaces the target.
        if (::fsync(transfer->fd) != 0) flush_error = last_error();
        if (::close(transfer->fd) != 0 && !flush_error) flush_error = last_error();
        transfer->fd = -1;
    }
    // A callback that returns false also ends the transfer early, so the causes it recorded are
    // examined before the general result, which would hide them.
    if (transfer->bad_status)
        co_return std::unexpected(RequestError(
            fmt::format("Erro HTTP {} ao baixar atualização do launcher", api::status_text(*transfer->bad_status))));
    if (transfer->create_error)
        co_return std::unexpected(
            RequestError("Falha ao criar arquivo temporário da atualização", system_error(*transfer->create_error)));
    if (transfer->write_error) co_return std::unexpected(system_error(*transfer->write_error));
    if (!result) {
        if (!transfer->head_seen)
            co_return std::unexpected(
                RequestError("Erro ao baixar atualização do launcher", result.error().to_error()));
        co_return std::unexpected(RequestError("Erro ao receber dados da atualização", result.error().to_error()));
    }
    if (flush_error) co_return std::unexpected(system_error(*flush_error));

    const content::Sha256Digest digest = transfer->sha.finish();
    // Nothing has touched the target up to here. A rejected download is deleted, so the unverified
    // file is not left beside the launcher.
    if (auto verified = verify_download(update, *transfer, digest, options.publisher_key); !verified) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        const std::string chain = verified.error().detailed();
        updater_log().error({{"version", update.version}}, "Launcher update rejected: {}", chain);
        co_return std::unexpected(
            RequestError("Atualização rejeitada por falha de verificação de segurança: " + chain));
    }
    updater_log().info({{"version", update.version}}, "Launcher update signature verified");

    std::error_code ignored;
    // The staging file was created without execute bits; this gives it mode 0755 before it takes
    // the target's name.
    fs::permissions(staging,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ignored);
    // A leftover backup would make both the link and the copy fail because the name exists.
    // Looking at the link itself also finds one that points nowhere.
    if (fs::exists(fs::symlink_status(backup, ignored))) fs::remove(backup, ignored);

    if (const std::error_code kept = keep_backup(options.files, *target, backup))
        co_return std::unexpected(
            RequestError(fmt::format("Falha ao mover executável atual ({}) para {}", quoted(*target), quoted(backup)),
                         system_error(kept)));
    // One rename: at every moment the target is either the old or the new executable.
    if (const std::error_code renamed = options.files.rename(staging, *target)) {
        fs::remove(backup, ignored);
        co_return std::unexpected(RequestError("Falha ao ativar novo executável do launcher: " + renamed.message()));
    }
    sync_directory(target->parent_path());
    fs::remove(backup, ignored);

    std::vector<std::string> argv{target->string(), "--updated"};
    argv.insert(argv.end(), options.extra_args.begin(), options.extra_args.end());
    // The swap is complete by now: a failure here means only that the new launcher did not start,
    // and the target already holds the new version.
    if (auto started = base::spawn_detached_with_env(argv, restart_environment()); !started)
        co_return std::unexpected(
            RequestError("Falha ao reiniciar o launcher atualizado", system_error(started.error())));
    co_return std::expected<void, RequestError>{};
}

}  // namespace halvenport::core::desktop::updater
