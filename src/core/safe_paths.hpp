#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace halvenport::core {

// Names the engine keeps in a game directory; no manifest file may take them.
inline constexpr std::string_view kInstalledMarkerName = ".halvenport_installed.json";
inline constexpr std::string_view kManifestCopyName = ".halvenport_manifest.json";
inline constexpr std::string_view kManifestSignatureCopyName = ".halvenport_manifest.json.sig";
// The staging root inside each library folder.
inline constexpr std::string_view kStagingDirName = "downloading";

// A relative, "/"-separated path whose components are all non-empty, not "." and not "..", with no
// NUL: it cannot leave the directory it is joined to.
bool is_safe_relative_path(std::string_view path);

// A game id that can name a directory inside a library folder: one plain name, not "downloading".
bool is_plain_game_id(std::string_view id);

// Creates `relative` (a safe relative path) below `root`, refusing when an existing component is
// not a real directory (a symlink included), so nothing is ever created through a link.
std::expected<void, std::error_code> create_real_directories(const std::filesystem::path& root,
                                                             std::string_view relative);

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

// Called after each copied file with the bytes copied so far; false stops the copy.
using CopyProgress = std::function<bool(std::uint64_t bytes_done)>;

// Copies a directory tree into `target` (which must not exist): regular files with their modes,
// directories, and symlinks as links (never followed). Other file types are skipped.
std::expected<CopyStats, std::error_code> copy_tree(const std::filesystem::path& source,
                                                    const std::filesystem::path& target,
                                                    const CopyProgress& progress = {});

// What copy_tree would count for a tree, walked the same way (used to check a finished copy).
std::expected<CopyStats, std::error_code> measure_tree(const std::filesystem::path& root);

}  // namespace halvenport::core

namespace halvenport::core {

// Opens `relative` (a safe relative path) below `root` without following a symlink in any component:
// a planted link cannot redirect a read or a write out of the directory. Returns the descriptor.
std::expected<int, std::error_code> open_below(const std::filesystem::path& root, std::string_view relative, int flags,
                                               mode_t mode = 0644);

// Removes the file or link at `relative` below `root` the same way; a directory there is left alone
// (returns false), a missing entry is no error (returns false).
std::expected<bool, std::error_code> remove_file_below(const std::filesystem::path& root, std::string_view relative);

}  // namespace halvenport::core
