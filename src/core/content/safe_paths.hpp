#pragma once

#include "base/unique_fd.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include <sys/types.h>

namespace halvenport::core::content {

// Names the engine keeps in a game directory; no manifest file may take them.
inline constexpr std::string_view kInstalledMarkerName = ".halvenport_installed.json";
inline constexpr std::string_view kManifestCopyName = ".halvenport_manifest.json";
inline constexpr std::string_view kManifestSignatureCopyName = ".halvenport_manifest.json.sig";
// What a deep check found damaged, kept until a commit or a check that finds the game whole.
inline constexpr std::string_view kDamageRecordName = ".halvenport_damaged.json";
// The staging root inside each library folder.
inline constexpr std::string_view kStagingDirName = "downloading";

// A relative, "/"-separated path whose components are all non-empty, not "." and not "..", with no
// NUL: it cannot leave the directory it is joined to.
bool is_safe_relative_path(std::string_view path);

// A game id that can name a directory inside a library folder: one plain name, not "downloading".
bool is_plain_game_id(std::string_view id);

// What to do with a symlink found where a directory belongs.
enum class LinkInTheWay {
    Refuse,  // fail with not_a_directory
    Remove,  // remove the link itself (never what it points to) and create a real directory
};

// Creates `relative` (a safe relative path) below `root`, refusing when an existing component is
// not a real directory (a symlink included, unless `links` says to remove it), so nothing is ever
// created through a link.
std::expected<void, std::error_code> create_real_directories(const std::filesystem::path& root,
                                                             std::string_view relative,
                                                             LinkInTheWay links = LinkInTheWay::Refuse);

// Removes a file, link or directory tree without following any symlink: a link is removed itself,
// never what it points to. A missing path is not an error.
std::expected<void, std::error_code> remove_tree(const std::filesystem::path& path);

struct CopyStats {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t links = 0;
    std::uint64_t directories = 0;
    bool operator==(const CopyStats&) const = default;
};

// Called with the bytes copied so far after each copied file, and within a file after each piece of it;
// false stops the copy (what it copied stays for the caller to remove).
using CopyProgress = std::function<bool(std::uint64_t bytes_done)>;

// The most of one file that is copied between two calls of the progress: small enough that a stop is seen
// at once, large enough that the calls cost nothing beside the copy.
inline constexpr std::uint64_t kCopyPieceBytes = 8u << 20;

// Copies a directory tree into `target` (which must not exist): regular files with their modes,
// directories, and symlinks as links (never followed). Other file types are skipped. Returns once the
// whole copy is on the disk. `stop` ends the copy as a false `progress` does, also within its waits for
// the disk and before the final flush (operation_canceled; what it copied stays for the caller to remove).
std::expected<CopyStats, std::error_code> copy_tree(const std::filesystem::path& source,
                                                    const std::filesystem::path& target,
                                                    const CopyProgress& progress = {},
                                                    const std::stop_token& stop = {});

// What copy_tree would count for a tree, walked the same way (used to check a finished copy).
std::expected<CopyStats, std::error_code> measure_tree(const std::filesystem::path& root);

}  // namespace halvenport::core::content

namespace halvenport::core::content {

// Opens `relative` (a safe relative path) below `root` without following a symlink in any component:
// a planted link cannot redirect a read or a write out of the directory. Returns the descriptor.
std::expected<int, std::error_code> open_below(const std::filesystem::path& root, std::string_view relative, int flags,
                                               mode_t mode = 0644);

// Removes the file or link at `relative` below `root` the same way; a directory there is left alone
// (returns false), a missing entry is no error (returns false).
std::expected<bool, std::error_code> remove_file_below(const std::filesystem::path& root, std::string_view relative);

// Handles to the directories below one root, each walked to (and created, when asked) once and then
// kept open, so that thousands of files in a few folders cost one `openat` each instead of a walk
// from the root. Walks follow no link, as open_below does. Safe to share between threads.
class OpenDirectories {
public:
    using Handle = std::shared_ptr<const base::UniqueFd>;

    explicit OpenDirectories(std::filesystem::path root, LinkInTheWay links = LinkInTheWay::Refuse);

    // The directory `relative` ("" for the root itself, else a safe relative path); with `create`,
    // missing directories are made on the way.
    std::expected<Handle, std::error_code> directory(std::string_view relative, bool create);

    // Opens the file `relative` (a safe relative path) below the root, never through a link. An open for
    // writing with O_CREAT and O_TRUNC makes the file anew (whatever had the name is removed first); one
    // with O_CREAT alone keeps a regular file of one name, and makes anew what is a link or shares its
    // bytes with another name.
    std::expected<base::UniqueFd, std::error_code> open(std::string_view relative, int flags, mode_t mode = 0644,
                                                        bool create_directories = false);

    const std::filesystem::path& root() const { return m_root; }

private:
    std::expected<Handle, std::error_code> directory_locked(std::string_view relative, bool create);

    std::filesystem::path m_root;
    LinkInTheWay m_links;
    std::mutex m_mutex;
    std::unordered_map<std::string, Handle> m_open;
};

// The last component of a safe relative path, and the directory part before it ("" at the top).
std::string_view leaf_of(std::string_view relative);
std::string_view parent_of(std::string_view relative);

}  // namespace halvenport::core::content
