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

}  // namespace

std::error_code write_zero_error() {
    static const WriteCategory category;
    return {1, category};
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           const std::filesystem::path& temp, std::string_view data,
                                                           mode_t mode) {
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected(last_error());
    // A leftover temporary file keeps its old mode through O_CREAT; force ours before writing.
    std::error_code failure;
    if (fchmod(fd, mode) != 0) failure = last_error();
    for (std::size_t written = 0; !failure && written < data.size();) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = last_error();
        } else if (n == 0) {
            failure = write_zero_error();  // a device that takes nothing would otherwise spin here forever
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    if (!failure && fsync(fd) != 0) failure = last_error();
    if (close(fd) != 0 && !failure) failure = last_error();
    if (!failure && rename(temp.c_str(), target.c_str()) != 0) failure = last_error();
    if (failure) {
        unlink(temp.c_str());
        return std::unexpected(failure);
    }
    // Make the rename itself durable.
    const auto dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return {};
}

}  // namespace halvenport::base
