#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvenport::base {

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

class WriteCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "halvenport::base::write"; }
    std::string message(int) const override { return "failed to write whole buffer"; }
};

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::expected<UniqueFd, std::error_code> open_folder(const std::filesystem::path& path) {
    const auto folder = folder_of(path);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that may be written but not listed still takes files by name.
    if (!dir && errno == EACCES) dir = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return std::unexpected(last_error());
    return dir;
}

}  // namespace

std::error_code write_zero_error() {
    static const WriteCategory category;
    return {1, category};
}

std::expected<UniqueFd, std::error_code> create_exclusively_at(int dir, const char* name, mode_t mode) {
    // Unlinking a link removes the link itself; a hard link planted here loses only this name.
    if (::unlinkat(dir, name, 0) != 0 && errno != ENOENT) return std::unexpected(last_error());
    UniqueFd fd(::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) return std::unexpected(last_error());
    return fd;
}

std::expected<UniqueFd, std::error_code> create_exclusively(const std::filesystem::path& path, mode_t mode) {
    auto dir = open_folder(path);
    if (!dir) return std::unexpected(dir.error());
    return create_exclusively_at(dir->get(), path.filename().c_str(), mode);
}

std::expected<void, std::error_code> write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(last_error());
        // A device that takes nothing would otherwise spin here forever.
        if (n == 0) return std::unexpected(write_zero_error());
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::error_code> write_file_atomically_at(int dir, const char* target_name, const char* temp_name,
                                                              std::string_view data, mode_t mode) {
    auto created = create_exclusively_at(dir, temp_name, mode);
    if (!created) return std::unexpected(created.error());
    UniqueFd fd = std::move(*created);
    std::error_code failure;
    // The umask narrowed the new file's mode; the caller's is the one wanted.
    if (::fchmod(fd.get(), mode) != 0) failure = last_error();
    if (!failure) {
        if (auto written = write_all(fd.get(), data); !written) failure = written.error();
    }
    if (!failure && ::fsync(fd.get()) != 0) failure = last_error();
    if (::close(fd.release()) != 0 && !failure) failure = last_error();
    if (!failure && ::renameat(dir, temp_name, dir, target_name) != 0) failure = last_error();
    if (failure) {
        ::unlinkat(dir, temp_name, 0);
        return std::unexpected(failure);
    }
    // Make the rename itself durable.
    ::fsync(dir);
    return {};
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           const std::filesystem::path& temp, std::string_view data,
                                                           mode_t mode) {
    if (folder_of(temp) != folder_of(target) || !temp.has_filename() || !target.has_filename())
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    auto dir = open_folder(target);
    if (!dir) return std::unexpected(dir.error());
    return write_file_atomically_at(dir->get(), target.filename().c_str(), temp.filename().c_str(), data, mode);
}

}  // namespace halvenport::base
