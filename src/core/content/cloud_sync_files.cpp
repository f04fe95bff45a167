// Save files on the disk, reached below their rule directory without following links.
#include "core/content/cloud_sync_files.hpp"

#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>

namespace halvenport::core::content::cloud_sync {

using base::UniqueFd;

// Splits a save's path into a rule directory, folder names and a leaf, then reaches it through
// directory descriptors instead of one long path. `location_of` builds the place, `open_parent`
// walks to the folder that holds the leaf, and `open_regular` or a stat then works on the leaf
// relative to that folder's descriptor. `presence_at` runs this whole path for one remote path and
// tells an absent save from one that is merely out of reach. Failures travel as error codes taken
// from errno, which `system_error` turns into text.
const base::Logger& logger() {
    static const base::Logger instance("halvenport::core::cloud_sync");
    return instance;
}

// Reads errno, so call it right after the failing call, before another one can overwrite it.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// "Permission denied (os error 13)": what a failed file operation reports.
CloudError system_error(std::error_code code) {
    return CloudError(fmt::format("{} (os error {})", code.message(), code.value()));
}

namespace {

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part. The
// result therefore always has a last element, and its views live only as long as `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// False also when the stat fails, which may change errno.
bool is_link_at(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::vector<std::string> directory_entries(int dir_fd) {
    std::vector<std::string> names;
    // `closedir` closes the descriptor it was given, so it gets a duplicate and the caller keeps
    // `dir_fd`. Both share one read position: the listing starts where `dir_fd` stands.
    const int dup = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return names;
    DIR* dir = ::fdopendir(dup);
    if (dir == nullptr) {
        ::close(dup);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// "saves//./slot1" gives {"saves", "slot1"}, while "./slot1" and "saves/../slot1" are refused. An
// empty path gives an empty list, not none.
std::optional<std::vector<std::string>> checked_components(std::string_view path) {
    if (path.starts_with('/')) return std::nullopt;
    std::vector<std::string> components;
    bool first = true;
    for (const std::string_view part : split(path, '/')) {
        if (first && part == ".") return std::nullopt;
        first = false;
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        components.emplace_back(part);
    }
    return components;
}

std::optional<SaveLocation> location_of(fs::path rule_dir, std::string_view relative) {
    auto components = checked_components(relative);
    // A path ending in "/" or "/." names a directory, never a save file.
    if (!components || components->empty() || relative.ends_with('/') || relative.ends_with("/.")) return std::nullopt;
    // "a/b/c.sav" first fills `parents` with all three names, then the last moves out: parents
    // {"a", "b"}, leaf "c.sav".
    SaveLocation location{std::move(rule_dir), std::move(*components), {}};
    location.leaf = std::move(location.parents.back());
    location.parents.pop_back();
    return location;
}

// No name is checked or skipped here, since `relative` must match the disk byte for byte.
SaveLocation location_of(const LocalSaveFile& file) {
    SaveLocation location{file.rule_dir, {}, {}};
    for (const std::string_view part : split(file.relative, '/')) location.parents.emplace_back(part);
    location.leaf = std::move(location.parents.back());
    location.parents.pop_back();
    return location;
}

std::expected<ParentDir, std::error_code> open_parent(const SaveLocation& location, bool create) {
    if (create) {
        // A failure here needs no report: the open below then fails and gives the reason.
        std::error_code ignored;
        fs::create_directories(location.rule_dir, ignored);
    }
    UniqueFd dir(::open(location.rule_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        if (errno == ENOENT && !create) return ParentDir{Reach::missing, UniqueFd()};
        return std::unexpected(last_error());
    }
    for (const auto& part : location.parents) {
        // EEXIST only says that the name is taken, perhaps by a link or a file; the open below
        // settles which.
        if (create && ::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
            return std::unexpected(last_error());
        }
        // Opening relative to the folder already held means that a folder above it swapped for a
        // link cannot redirect the walk.
        UniqueFd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // Saved first because `is_link_at` may overwrite errno.
            const int error = errno;
            if (is_link_at(dir.get(), part)) return ParentDir{Reach::crosses_link, UniqueFd()};
            if (error == ENOENT && !create) return ParentDir{Reach::missing, UniqueFd()};
            return std::unexpected(std::error_code(error, std::generic_category()));
        }
        dir = std::move(next);
    }
    // A leaf that does not exist passes this test, so `Reach::open` promises the folder only.
    if (is_link_at(dir.get(), location.leaf)) return ParentDir{Reach::crosses_link, UniqueFd()};
    return ParentDir{Reach::open, std::move(dir)};
}

std::expected<UniqueFd, std::error_code> open_regular(int parent, const std::string& leaf) {
    // O_NONBLOCK: a fifo swapped in after the walk must not hang the read.
    UniqueFd fd(::openat(parent, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return std::unexpected(last_error());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
    // Checked on the open descriptor, so the file tested is the file read. A directory also opens
    // read-only and is turned away here.
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    return fd;
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
    // A write may take only part: of 10 bytes, 6 written leave 4 for the next round. A signal
    // before any byte was written just repeats the call.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(last_error());
        // Without this, a write that takes nothing would loop forever.
        if (n == 0) return std::unexpected(base::write_zero_error());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::optional<LeftOut> presence_at(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                   const std::optional<SaveRoots>& roots) {
    const auto location = resolve_location(rules, remote_path, roots);
    // In doubt the save counts as present, so it is not mistaken for a deleted one.
    if (!location) return LeftOut{LeftOutKind::other, "no rule gives it a place on this computer"};
    auto parent = open_parent(*location, false);
    if (!parent) {
        return LeftOut{LeftOutKind::unreadable_folder,
                       "its folder cannot be read: " + system_error(parent.error()).message()};
    }
    if (parent->reach == Reach::missing) return std::nullopt;
    if (parent->reach == Reach::crosses_link) return LeftOut{LeftOutKind::link, "a symbolic link is in its way"};
    struct stat st {};
    if (::fstatat(parent->fd.get(), location->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only ENOENT proves absence; a refused permission, for example, does not.
        if (errno == ENOENT) return std::nullopt;
        return LeftOut{LeftOutKind::unreadable, "unreadable: " + system_error(last_error()).message()};
    }
    if (S_ISDIR(st.st_mode)) return LeftOut{LeftOutKind::folder, "a folder stands under its name"};
    if (!S_ISREG(st.st_mode)) return LeftOut{LeftOutKind::special_file, "not a regular file"};
    // Reached by a regular file without a snapshot entry, such as one created after the walk.
    return LeftOut{LeftOutKind::other, "the file is there but was left out of the walk"};
}

}  // namespace halvenport::core::content::cloud_sync
