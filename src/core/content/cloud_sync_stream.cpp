// Save files written from a transfer as its bytes arrive, so a save of any size costs a few buffers of
// memory: each piece goes to the disk and into the hash at once, and the file takes its place (or is
// removed) once the whole body has been checked.
#include "core/content/cloud_sync_files.hpp"

#include "core/content/sha256.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace halvenport::core::content::cloud_sync {

using base::UniqueFd;
using Clock = std::chrono::system_clock;

namespace {

// The file a transfer writes into. Written on the HTTP client's thread while the transfer runs and read
// by the awaiting step once it has ended.
struct StreamedFile {
    UniqueFd fd;
    Sha256 hash;
    std::error_code error;  // the write that failed, if one did
};

CloudError corrupt_download(std::string_view remote_path) {
    return CloudError(fmt::format("Save corrompido no download: {}", remote_path));
}

// Fetches `url` into the file, then checks what arrived against the digest. The transfer has ended, its
// receiver with it, before this resumes, so the file is only borrowed.
asio::awaitable<std::expected<void, CloudError>> fetch_checked(const api::SessionApiClient& client,
                                                               const std::string& url, StreamedFile& file,
                                                               std::string_view expected_digest,
                                                               std::string_view remote_path) {
    std::move_only_function<bool(std::string_view)> on_data = [into = &file](std::string_view piece) {
        if (auto written = write_all(into->fd.get(), piece); !written) {
            into->error = written.error();
            return false;
        }
        into->hash.update(piece);
        return true;
    };
    auto fetched = co_await api::fetch_cloud_file(client, url, std::move(on_data));
    if (file.error) co_return std::unexpected(system_error(file.error));
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    if (to_hex(file.hash.finish()) != expected_digest) co_return std::unexpected(corrupt_download(remote_path));
    co_return std::expected<void, CloudError>{};
}

std::string backup_stamp() {
    return fmt::format("{:%Y%m%d-%H%M%S}", fmt::gmtime(Clock::to_time_t(Clock::now())));
}

// A backup copy being written: under a temporary name in its folder until it is whole, so a copy cut
// short (a kill, a full disk) is never found under the save's own name.
struct BackupFile {
    fs::path path;  // where the whole copy goes
    UniqueFd dir;
    std::string name;  // its temporary name in `dir`
    UniqueFd fd;
};

// Opens a temporary file for {backup root}/{stamp}/{remote path}, a copy that lost a conflict.
std::expected<BackupFile, CloudError> open_backup(const CloudSyncTarget& target, std::string_view remote_path) {
    fs::path copy = cloud_backup_root(target.data_dir, target.user_id, target.game_id) / backup_stamp();
    const auto components = checked_components(remote_path);
    for (const auto& part : components.value_or(std::vector<std::string>{})) copy /= part;
    std::error_code error;
    fs::create_directories(copy.parent_path(), error);
    if (error) return std::unexpected(system_error(error));
    UniqueFd dir(::open(copy.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) return std::unexpected(system_error(last_error()));
    BackupFile backup{copy, std::move(dir), temporary_download_name(copy.filename().string()), UniqueFd()};
    // A piece left by a backup cut short, or anything planted under its name, goes first.
    if (::unlinkat(backup.dir.get(), backup.name.c_str(), 0) != 0 && errno != ENOENT)
        return std::unexpected(system_error(last_error()));
    backup.fd = UniqueFd(
        ::openat(backup.dir.get(), backup.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!backup.fd) return std::unexpected(system_error(last_error()));
    return backup;
}

void drop_backup(const BackupFile& backup) {
    ::unlinkat(backup.dir.get(), backup.name.c_str(), 0);
}

// Flushes a whole backup and gives it its name; an earlier backup under the same name is never replaced.
std::expected<fs::path, CloudError> keep_backup(BackupFile& backup) {
    std::expected<void, CloudError> kept;
    if (::fsync(backup.fd.get()) != 0) kept = std::unexpected(system_error(last_error()));
    const std::string leaf = backup.path.filename().string();
    if (kept &&
        ::renameat2(backup.dir.get(), backup.name.c_str(), backup.dir.get(), leaf.c_str(), RENAME_NOREPLACE) != 0)
        kept = std::unexpected(system_error(last_error()));
    if (!kept) {
        drop_backup(backup);
        return std::unexpected(std::move(kept.error()));
    }
    return backup.path;
}

// The place a download is written before it replaces its file.
struct TemporaryFile {
    FileStep step = FileStep::done;
    UniqueFd dir;
    std::string name;
    UniqueFd fd;
};

std::expected<TemporaryFile, CloudError> open_temporary(const SaveLocation& location) {
    auto parent = open_parent(location, true);
    if (!parent) return std::unexpected(system_error(parent.error()));
    if (parent->reach == Reach::crosses_link) return TemporaryFile{FileStep::skipped, UniqueFd(), {}, UniqueFd()};
    TemporaryFile temp{FileStep::done, std::move(parent->fd), temporary_download_name(location.leaf), UniqueFd()};
    // A temporary file left by an earlier failure, or anything planted under its name, goes first.
    if (::unlinkat(temp.dir.get(), temp.name.c_str(), 0) != 0 && errno != ENOENT)
        return std::unexpected(system_error(last_error()));
    temp.fd = UniqueFd(
        ::openat(temp.dir.get(), temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!temp.fd) return std::unexpected(system_error(last_error()));
    return temp;
}

}  // namespace

asio::awaitable<FileStepResult> download_into_place(base::Runtime& runtime, const api::SessionApiClient& client,
                                                    const std::string& url, const SaveLocation& location,
                                                    std::string_view expected_digest, std::string_view remote_path) {
    auto opened = co_await on_pool(runtime, [&] { return open_temporary(location); });
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    if (opened->step == FileStep::skipped) co_return FileStep::skipped;
    StreamedFile file;
    file.fd = std::move(opened->fd);
    auto fetched = co_await fetch_checked(client, url, file, expected_digest, remote_path);
    co_return co_await on_pool(runtime, [&, &temp = *opened]() -> FileStepResult {
        std::expected<void, CloudError> placed = std::move(fetched);
        if (placed && ::fsync(file.fd.get()) != 0) placed = std::unexpected(system_error(last_error()));
        if (placed && ::renameat(temp.dir.get(), temp.name.c_str(), temp.dir.get(), location.leaf.c_str()) != 0)
            placed = std::unexpected(system_error(last_error()));
        if (!placed) {
            ::unlinkat(temp.dir.get(), temp.name.c_str(), 0);
            return std::unexpected(std::move(placed.error()));
        }
        return FileStep::done;
    });
}

asio::awaitable<std::expected<fs::path, CloudError>> download_backup(
    base::Runtime& runtime, const api::SessionApiClient& client, const std::string& url, const CloudSyncTarget& target,
    std::string_view remote_path, std::string_view expected_digest) {
    auto opened = co_await on_pool(runtime, [&] { return open_backup(target, remote_path); });
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    StreamedFile file;
    file.fd = std::move(opened->fd);
    auto fetched = co_await fetch_checked(client, url, file, expected_digest, remote_path);
    opened->fd = std::move(file.fd);
    co_return co_await on_pool(runtime, [&]() -> std::expected<fs::path, CloudError> {
        // No half or wrong copy is left to be taken for the server's.
        if (!fetched) {
            drop_backup(*opened);
            return std::unexpected(std::move(fetched.error()));
        }
        return keep_backup(*opened);
    });
}

std::expected<std::optional<fs::path>, CloudError> back_up_local(const CloudSyncTarget& target,
                                                                 const LocalSaveFile& file,
                                                                 std::string_view remote_path) {
    const SaveLocation source = location_of(file);
    auto parent = open_parent(source, false);
    if (!parent) return std::unexpected(system_error(parent.error()));
    if (parent->reach == Reach::crosses_link) return std::nullopt;
    if (parent->reach == Reach::missing)
        return std::unexpected(system_error(std::make_error_code(std::errc::no_such_file_or_directory)));
    auto in = open_regular(parent->fd.get(), source.leaf);
    if (!in) return std::unexpected(system_error(in.error()));
    auto copy = open_backup(target, remote_path);
    if (!copy) return std::unexpected(std::move(copy.error()));
    const auto failed = [&](std::error_code code) -> std::expected<std::optional<fs::path>, CloudError> {
        drop_backup(*copy);
        return std::unexpected(system_error(code));
    };
    auto buffer = std::make_unique<char[]>(kHashBlock);
    for (;;) {
        const ssize_t n = ::read(in->get(), buffer.get(), kHashBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(last_error());
        if (n == 0) break;
        if (auto written = write_all(copy->fd.get(), std::string_view(buffer.get(), static_cast<std::size_t>(n)));
            !written)
            return failed(written.error());
    }
    auto kept = keep_backup(*copy);
    if (!kept) return std::unexpected(std::move(kept.error()));
    return std::move(*kept);
}

}  // namespace halvenport::core::content::cloud_sync
