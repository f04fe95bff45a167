/*
 * Walks, creates, copies, measures and removes directory trees through open directory descriptors,
 * one component at a time, so that a symlink below the starting directory is not followed.
 * Relative paths given by callers pass is_safe_relative_path before they are split, and each part
 * is then opened relative to the descriptor of the part before it. The recursive helpers share one
 * CopyStats, and a copy also hands its progress callback and stop token down to the single file.
 * Failures travel back as errno values, so errno has to be read before another call can change it.
 * OpenDirectories keeps the descriptors of such walks for reuse, guarded by a mutex.
 */
#include "core/content/safe_paths.hpp"

#include "base/unique_fd.hpp"
#include "core/content/writeback.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace halvenport::core::content {
namespace {

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

using Fd = base::UniqueFd;

// Lets only a real directory through. A symlink is refused with ELOOP or ENOTDIR, which is why the
// callers that can replace a link test for both.
Fd open_dir_at(int parent, const char* name) {
    return Fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Entry names of an open directory, "." and ".." left out.
std::expected<std::vector<std::string>, std::error_code> list_dir(int dir_fd) {
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // own stays open. The duplicate shares its read position with the original, hence the rewind
    // before reading: without it a second listing would start where the first one ended.
    int dup = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return std::unexpected(last_error());
    DIR* dir = ::fdopendir(dup);
    if (dir == nullptr) {
        // Taken before close, which may overwrite errno.
        auto error = last_error();
        ::close(dup);
        return std::unexpected(error);
    }
    ::rewinddir(dir);
    // The names are gathered in full before any is acted on, so remove_at can unlink entries
    // without disturbing a listing in progress, and the stream is closed before a caller recurses.
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, and it is
    // not reset on success.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    auto error = errno != 0 ? last_error() : std::error_code();
    ::closedir(dir);
    if (error) return std::unexpected(error);
    return names;
}

// Removes depth first, because a directory can only be unlinked once it is empty. An entry that
// vanishes before the stat or before its own unlink counts as removed, so a second remover at work
// on the same tree is no failure there. Each level of nesting holds one descriptor open.
std::expected<void, std::error_code> remove_at(int parent, const char* name) {
    struct stat st {};
    // Looks at the entry itself: a link to a directory is not S_ISDIR here and goes to the plain
    // unlink below, its target untouched.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(last_error());
    }
    if (S_ISDIR(st.st_mode)) {
        Fd dir = open_dir_at(parent, name);
        if (!dir) return std::unexpected(last_error());
        auto names = list_dir(dir.get());
        if (!names) return std::unexpected(names.error());
        for (const auto& child : *names) {
            if (auto removed = remove_at(dir.get(), child.c_str()); !removed) return removed;
        }
        if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) return std::unexpected(last_error());
        return {};
    }
    if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) return std::unexpected(last_error());
    return {};
}

// Copies up to `limit` bytes of `in` into `out`, each at its own offset: the bytes copied, 0 at the end of
// `in`. The kernel copies while it can; once it cannot for this pair of files, `buffer` is sized and plain
// reads and writes go on from where it stopped.
std::expected<std::uint64_t, std::error_code> copy_piece(int in, int out, std::uint64_t limit,
                                                         std::vector<char>& buffer) {
    // `buffer` doubles as the mode: empty means the kernel copy is still in use. It belongs to the
    // caller and lives for one file, so after a fallback the later pieces of that file go straight
    // to read and write.
    while (buffer.empty()) {
        // Null offsets make the kernel use and advance the descriptors' own positions, so the
        // fallback can go on without a seek. Fewer bytes than `limit` is a normal result; only 0
        // means the end.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, limit, 0);
        if (n >= 0) return static_cast<std::uint64_t>(n);
        if (errno == EINTR) continue;
        // These errors say that this pair of files cannot be copied this way, not that the copy
        // failed; others are real failures.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return std::unexpected(last_error());
        // 1 MiB; a full piece of 8 MiB then takes at least eight reads.
        buffer.resize(1 << 20);
    }
    std::uint64_t done = 0;
    while (done < limit) {
        const ssize_t r = ::read(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), limit - done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::unexpected(last_error());
        if (r == 0) break;
        // write may take only part of the data. If 4096 of 1048576 bytes go out, the next round
        // starts at offset 4096 and asks for the remaining 1044480.
        for (ssize_t written = 0; written < r;) {
            const ssize_t w = ::write(out, buffer.data() + written, static_cast<std::size_t>(r - written));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return std::unexpected(last_error());
            written += w;
        }
        done += static_cast<std::uint64_t>(r);
    }
    return done;
}

std::expected<void, std::error_code> copy_file_at(int src_dir, int dst_dir, const char* name, const struct stat& st,
                                                  CopyStats& stats, const CopyProgress& progress,
                                                  const std::stop_token& stop) {
    const auto cancelled = [] { return std::unexpected(std::make_error_code(std::errc::operation_canceled)); };
    Fd in(::openat(src_dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in) return std::unexpected(last_error());
    // O_EXCL insists on a name that is not taken yet, so nothing already in the target is
    // overwritten. The mask 07777 drops the file type bits from st_mode and keeps the permissions.
    Fd out(::openat(dst_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
    if (!out) return std::unexpected(last_error());
    WritebackWindow writeback(out.get(), 0, stop);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t copied = 0;
    std::vector<char> buffer;
    // Runs until the input ends, not until `size` bytes are done, so an empty file leaves at the
    // first piece and a file that shrank does not loop.
    for (;;) {
        auto piece = copy_piece(in.get(), out.get(), kCopyPieceBytes, buffer);
        if (!piece) return std::unexpected(piece.error());
        if (*piece == 0) break;
        writeback.wrote(*piece);
        stats.bytes += *piece;
        copied += *piece;
        // Asked between pieces too: a stop must not wait for the rest of a large file.
        if (stop.stop_requested() || (copied < size && progress && !progress(stats.bytes))) return cancelled();
    }
    // The umask cuts the mode given at creation: 0664 under a umask of 022 arrives as 0644.
    // Setting it again restores it, and doing so after the data matters because writing can clear
    // the set-user-ID and set-group-ID bits.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) return std::unexpected(last_error());
    // The copy is flushed as a whole once every file is in it; this one goes to the disk meanwhile.
    writeback.finish();
    ++stats.files;
    if (stop.stop_requested() || (progress && !progress(stats.bytes))) return cancelled();
    return {};
}

// Copies the entries of one directory and recurses into subdirectories. It stops at the first
// error and leaves what is already there; the counters then cover only the part that was finished.
std::expected<void, std::error_code> copy_dir_contents(int src_dir, int dst_dir, CopyStats& stats,
                                                       const CopyProgress& progress, const std::stop_token& stop) {
    auto names = list_dir(src_dir);
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) {
        struct stat st {};
        if (::fstatat(src_dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(last_error());
        if (S_ISDIR(st.st_mode)) {
            // A provisional mode that lets the owner create entries inside. The source's mode is
            // applied only after the contents: a directory of mode 0555 would otherwise refuse its
            // own files. An existing name is an error, as the target tree is new.
            if (::mkdirat(dst_dir, name.c_str(), 0755) != 0) return std::unexpected(last_error());
            Fd src_child = open_dir_at(src_dir, name.c_str());
            Fd dst_child = open_dir_at(dst_dir, name.c_str());
            if (!src_child || !dst_child) return std::unexpected(last_error());
            if (auto copied = copy_dir_contents(src_child.get(), dst_child.get(), stats, progress, stop); !copied)
                return copied;
            ::fchmod(dst_child.get(), st.st_mode & 07777);
            ++stats.directories;
        } else if (S_ISLNK(st.st_mode)) {
            // For a link st_size is the length of its text. readlinkat adds no terminator and
            // returns the length it wrote, so the string is cut to that. The text is copied as it
            // stands: a relative link like "../lib" resolves from its new place.
            std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
            ssize_t n = ::readlinkat(src_dir, name.c_str(), target.data(), target.size());
            if (n < 0) return std::unexpected(last_error());
            target.resize(static_cast<std::size_t>(n));
            if (::symlinkat(target.c_str(), dst_dir, name.c_str()) != 0) return std::unexpected(last_error());
            ++stats.links;
        } else if (S_ISREG(st.st_mode)) {
            if (auto copied = copy_file_at(src_dir, dst_dir, name.c_str(), st, stats, progress, stop); !copied)
                return copied;
        }
    }
    return {};
}

// Must count as copy_dir_contents does, or comparing the two results would fail for a good copy:
// the starting directory is left out, other file types are ignored. A tree with one folder that
// holds a 10-byte file and a link gives 1 file, 10 bytes, 1 link and 1 directory.
std::expected<void, std::error_code> measure_dir(int dir_fd, CopyStats& stats) {
    auto names = list_dir(dir_fd);
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) {
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(last_error());
        if (S_ISDIR(st.st_mode)) {
            Fd child = open_dir_at(dir_fd, name.c_str());
            if (!child) return std::unexpected(last_error());
            if (auto measured = measure_dir(child.get(), stats); !measured) return measured;
            ++stats.directories;
        } else if (S_ISLNK(st.st_mode)) {
            ++stats.links;
        } else if (S_ISREG(st.st_mode)) {
            ++stats.files;
            stats.bytes += static_cast<std::uint64_t>(st.st_size);
        }
    }
    return {};
}

// Opens the directory that holds the last component of `relative`, walking each parent without
// following links; `leaf` receives that last component.
std::expected<Fd, std::error_code> open_parent_below(const std::filesystem::path& root, std::string_view relative,
                                                     std::string& leaf) {
    if (!is_safe_relative_path(relative)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // The root may itself be reached through a link; the rule against links covers the components
    // below it.
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return std::unexpected(last_error());
    std::size_t start = 0;
    // For "data/maps/a.bin" the loop opens "data", then "maps" relative to it, and leaves "a.bin"
    // for `leaf`. A path without a slash skips the loop, and the root is the parent.
    for (std::size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', start)) {
        std::string part(relative.substr(start, slash - start));
        Fd next = open_dir_at(dir.get(), part.c_str());
        // ELOOP is reported as not_a_directory, so that callers such as remove_file_below have one
        // code for a component that is no real directory.
        if (!next)
            return std::unexpected(errno == ELOOP ? std::make_error_code(std::errc::not_a_directory) : last_error());
        dir = std::move(next);
        start = slash + 1;
    }
    leaf = std::string(relative.substr(start));
    return dir;
}

}  // namespace

// The caller owns the returned descriptor and must close it. It stays valid although the parent's
// handle ends with this function. `mode` counts only when `flags` ask for a file to be created.
std::expected<int, std::error_code> open_below(const std::filesystem::path& root, std::string_view relative, int flags,
                                               mode_t mode) {
    std::string leaf;
    auto parent = open_parent_below(root, relative, leaf);
    if (!parent) return std::unexpected(parent.error());
    int fd = ::openat(parent->get(), leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected(last_error());
    return fd;
}

std::expected<bool, std::error_code> remove_file_below(const std::filesystem::path& root, std::string_view relative) {
    std::string leaf;
    auto parent = open_parent_below(root, relative, leaf);
    if (!parent) {
        auto error = parent.error();
        // Without a real parent directory there can be no such file below the root, so this counts
        // as nothing to remove.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return false;
        return std::unexpected(error);
    }
    struct stat st {};
    if (::fstatat(parent->get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::expected<bool, std::error_code>(false) : std::unexpected(last_error());
    if (S_ISDIR(st.st_mode)) return false;
    if (::unlinkat(parent->get(), leaf.c_str(), 0) != 0) return std::unexpected(last_error());
    return true;
}

bool is_safe_relative_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    for (;;) {
        // Checks one part per round. "a//b" fails on the empty part between the slashes and "a/b/"
        // on the empty one after the last, while "..a" passes because only the exact names "." and
        // ".." are refused.
        std::size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        // A NUL would end the name early once it is passed as a C string, so the name opened would
        // differ from the one checked here.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool is_plain_game_id(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id != kStagingDirName && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

// Works down from the root, making and then opening each part. An empty `relative` creates nothing
// and only confirms that the root opens as a real directory.
std::expected<void, std::error_code> create_real_directories(const std::filesystem::path& root,
                                                             std::string_view relative, LinkInTheWay links) {
    if (!relative.empty() && !is_safe_relative_path(relative))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) return std::unexpected(last_error());
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t slash = relative.find('/', start);
        std::string part(relative.substr(start, slash == std::string_view::npos ? relative.npos : slash - start));
        // EEXIST says that something has the name, not what it is; the open that follows decides
        // whether it is a directory.
        if (::mkdirat(dir.get(), part.c_str(), 0755) != 0 && errno != EEXIST) return std::unexpected(last_error());
        // O_NOFOLLOW|O_DIRECTORY refuses a symlink or a file in the way.
        Fd next = open_dir_at(dir.get(), part.c_str());
        if (!next && (errno == ELOOP || errno == ENOTDIR) && links == LinkInTheWay::Remove) {
            struct stat st {};
            // ENOTDIR also comes from a plain file in the way. Only a proven link is removed; a
            // file stays and the call fails.
            if (::fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                // ENOENT here and EEXIST below mean that someone else took the same step first.
                // Neither is trusted as success: the new open checks the result again.
                if (::unlinkat(dir.get(), part.c_str(), 0) != 0 && errno != ENOENT)
                    return std::unexpected(last_error());
                if (::mkdirat(dir.get(), part.c_str(), 0755) != 0 && errno != EEXIST)
                    return std::unexpected(last_error());
                next = open_dir_at(dir.get(), part.c_str());
            }
        }
        if (!next)
            return std::unexpected(errno == ELOOP ? std::make_error_code(std::errc::not_a_directory) : last_error());
        dir = std::move(next);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return {};
}

std::expected<void, std::error_code> remove_tree(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    // A bare name such as "old" has no parent part and is looked up in the working directory.
    Fd dir(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // If the parent is missing, so is the path, and there is nothing to remove.
    if (!dir) return errno == ENOENT ? std::expected<void, std::error_code>() : std::unexpected(last_error());
    return remove_at(dir.get(), path.filename().c_str());
}

std::expected<CopyStats, std::error_code> copy_tree(const std::filesystem::path& source,
                                                    const std::filesystem::path& target, const CopyProgress& progress,
                                                    const std::stop_token& stop) {
    Fd src(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!src) return std::unexpected(last_error());
    // Comes after the source is open, so a missing source leaves no empty target behind. mkdir
    // fails on an existing name, which enforces that the target is new.
    if (::mkdir(target.c_str(), 0755) != 0) return std::unexpected(last_error());
    Fd dst(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dst) return std::unexpected(last_error());
    CopyStats stats;
    if (auto copied = copy_dir_contents(src.get(), dst.get(), stats, progress, stop); !copied)
        return std::unexpected(copied.error());
    // The flush waits for the disk as long as the copy's last windows take: a stop does not wait for it.
    if (stop.stop_requested()) return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    if (auto flushed = flush_file_system(target); !flushed) return std::unexpected(flushed.error());
    return stats;
}

// Leaves the top directory itself out of the count, as copy_tree does, so the two results can be
// compared with ==.
std::expected<CopyStats, std::error_code> measure_tree(const std::filesystem::path& root) {
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) return std::unexpected(last_error());
    CopyStats stats;
    if (auto measured = measure_dir(dir.get(), stats); !measured) return std::unexpected(measured.error());
    return stats;
}

// "a/b/c.bin" gives "c.bin" here and "a/b" from parent_of; "c.bin" gives itself and "". Both
// return views into the argument, so its text must outlive them.
std::string_view leaf_of(std::string_view relative) {
    auto slash = relative.rfind('/');
    return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

std::string_view parent_of(std::string_view relative) {
    auto slash = relative.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

// Opens nothing yet: a root that is missing shows up as an error of the first directory() call.
OpenDirectories::OpenDirectories(std::filesystem::path root, LinkInTheWay links)
    : m_root(std::move(root)), m_links(links) {}

std::expected<OpenDirectories::Handle, std::error_code> OpenDirectories::directory(std::string_view relative,
                                                                                   bool create) {
    if (!relative.empty() && !is_safe_relative_path(relative))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // Held for the whole walk, file system calls included, so two threads do not walk to or create
    // the same folder side by side through this object.
    std::lock_guard lock(m_mutex);
    return directory_locked(relative, create);
}

// Expects m_mutex to be held and `relative` to be checked already. It calls itself for the parent,
// which is why the locking sits in directory(): a std::mutex cannot be locked twice by one thread.
// Asking for "a/b" leaves "", "a" and "a/b" in m_open, and a failed step is not remembered.
std::expected<OpenDirectories::Handle, std::error_code> OpenDirectories::directory_locked(std::string_view relative,
                                                                                          bool create) {
    if (auto found = m_open.find(std::string(relative)); found != m_open.end()) return found->second;
    Fd opened;
    if (relative.empty()) {
        opened = Fd(::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!opened) return std::unexpected(last_error());
    } else {
        auto parent = directory_locked(parent_of(relative), create);
        if (!parent) return std::unexpected(parent.error());
        const std::string name(leaf_of(relative));
        const int at = (*parent)->get();
        opened = open_dir_at(at, name.c_str());
        // Opening comes first, so a folder that exists costs no mkdirat.
        if (!opened && errno == ENOENT && create) {
            if (::mkdirat(at, name.c_str(), 0755) != 0 && errno != EEXIST) return std::unexpected(last_error());
            opened = open_dir_at(at, name.c_str());
        }
        // Needs `create` as well: a lookup that is not meant to create anything does not delete a
        // link either.
        if (!opened && (errno == ELOOP || errno == ENOTDIR) && create && m_links == LinkInTheWay::Remove) {
            struct stat st {};
            if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(last_error());
                if (::mkdirat(at, name.c_str(), 0755) != 0 && errno != EEXIST) return std::unexpected(last_error());
                opened = open_dir_at(at, name.c_str());
            }
        }
        if (!opened)
            return std::unexpected(errno == ELOOP ? std::make_error_code(std::errc::not_a_directory) : last_error());
    }
    // Bounded: a game with very many folders must not run the process out of descriptors. Handles in
    // use stay valid through their shared owners.
    if (m_open.size() >= 256) m_open.clear();
    auto handle = std::make_shared<const Fd>(std::move(opened));
    m_open.emplace(std::string(relative), handle);
    return handle;
}

std::expected<base::UniqueFd, std::error_code> OpenDirectories::open(std::string_view relative, int flags, mode_t mode,
                                                                     bool create_directories) {
    if (!is_safe_relative_path(relative)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // The lock is released once this returns. `dir` shares ownership of the descriptor, so `at`
    // stays open even if another thread empties m_open meanwhile.
    auto dir = directory(parent_of(relative), create_directories);
    if (!dir) return std::unexpected(dir.error());
    const std::string name(leaf_of(relative));
    const int at = (*dir)->get();
    // O_CREAT with read-only access does not count: such an open takes the plain path below and
    // does not replace an existing entry.
    const bool creates = (flags & O_CREAT) != 0 && (flags & O_ACCMODE) != O_RDONLY;
    // Made anew, never through a link: a truncating open keeps nothing of what had the name anyway.
    const auto create_anew = [&]() -> std::expected<base::UniqueFd, std::error_code> {
        if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(last_error());
        // O_EXCL guarantees a new, empty file, so O_TRUNC has nothing left to do. If another
        // process takes the name after the unlink, the open fails with EEXIST instead of using
        // that entry.
        Fd fd(::openat(at, name.c_str(), (flags & ~O_TRUNC) | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd) return std::unexpected(last_error());
        return fd;
    };
    if (creates && (flags & O_TRUNC) != 0) return create_anew();
    Fd fd(::openat(at, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) {
        // A link where a resumable file belongs is no resume point: it goes, the file starts over.
        if (creates && errno == ELOOP) return create_anew();
        return std::unexpected(last_error());
    }
    if (creates) {
        // Nor is a file that another name shares (a hard link planted in its place) or that is no file.
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
        // With a link count of 2 the file's bytes also belong to another name, and writing would
        // change them there. create_anew only drops this name, so the other one keeps its
        // contents.
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return create_anew();
    }
    return fd;
}

}  // namespace halvenport::core::content
