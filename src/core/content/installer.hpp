#pragma once

#include "core/content/manifest.hpp"
#include "core/content/progress.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core::content {

// Where one game's files live: `<library>/<id>` for the install and `<library>/downloading/<id>` for
// staging, so that committing is a rename on one file system. Staging holds verified files under
// `complete/` and transfers in progress under `partial/` (`<path>.part`, `<path>.zst.part`,
// `<path>.frames`).
class InstallLayout {
public:
    // Empty when the id cannot name a directory (see is_plain_game_id).
    static std::optional<InstallLayout> make(std::filesystem::path library_folder, std::string game_id);

    const std::filesystem::path& library_folder() const { return m_library; }
    const std::string& game_id() const { return m_game_id; }
    std::filesystem::path game_dir() const { return m_library / m_game_id; }
    std::filesystem::path staging_dir() const;
    std::filesystem::path complete_dir() const { return staging_dir() / "complete"; }
    std::filesystem::path partial_dir() const { return staging_dir() / "partial"; }

    static std::string part_name(std::string_view path) { return std::string(path) + ".part"; }
    static std::string zst_part_name(std::string_view path) { return std::string(path) + ".zst.part"; }
    // Beside the `.part` of an object of independent frames: where each frame ended, to resume from.
    static std::string frames_name(std::string_view path) { return std::string(path) + ".frames"; }

private:
    InstallLayout(std::filesystem::path library, std::string id)
        : m_library(std::move(library)), m_game_id(std::move(id)) {}
    std::filesystem::path m_library;
    std::string m_game_id;
};

// Creates the staging directories (and the library folder's `downloading`) without going through links.
std::expected<void, std::string> create_staging(const InstallLayout& layout);

// True when staging holds anything from an earlier run (a paused or interrupted download).
bool staging_has_files(const InstallLayout& layout);

// What staging holds of each pending file from an earlier run, by index into `manifest.files`, in the object
// bytes a download's progress counts: what resuming the download will not fetch again. Judged by sizes
// alone; blocking.
std::vector<std::uint64_t> measure_staged(const InstallLayout& layout, const GameManifest& manifest,
                                          const std::vector<std::size_t>& pending);

// Drops the staged files of a cancelled download.
void discard_staging(const InstallLayout& layout);

// Mode 0755 for every committed file except documents and images, kept as they are.
bool gets_exec_mode(std::string_view path);

// What the engine writes beside the game's files once they are in place.
struct InstallMetadata {
    std::string marker_json;
    std::string manifest_bytes;
    std::string signature_text;
};

// What a commit took, for the log and the benchmarks.
struct CommitReport {
    // The wait for the game's files to reach the disk.
    std::chrono::nanoseconds flush_time{0};
};

// Moves every staged file of `manifest` into the game directory, removes the files that the previously
// accepted manifest listed and this one does not (and nothing else: saves may live there), sets modes,
// waits until all of it is on the disk, writes the manifest copy, its signature and finally the install
// marker, then drops staging. Every file of the manifest must be either staged or already in place.
std::expected<CommitReport, std::string> commit_install(const InstallLayout& layout, const GameManifest& manifest,
                                                        const std::optional<std::vector<std::string>>& previous_paths,
                                                        const InstallMetadata& metadata);

enum class CheckDepth {
    Quick,  // sizes, plus digests when the installed version differs from the manifest's
    Deep,   // every digest
};

struct LocalCheckResult {
    std::vector<std::size_t> pending;  // indices into manifest.files, in manifest order
    std::uint64_t pending_bytes = 0;   // object bytes to fetch for them
    bool partial_found = false;        // staging holds part of that download
    std::uint64_t staged_bytes = 0;    // of pending_bytes, what staging holds (measure_staged)
    bool operator==(const LocalCheckResult&) const = default;
};

// Compares the game directory with the manifest. Hashing runs on up to `threads` threads, large files
// first; progress goes to `meter` in the verifying phase. `cancel` (optional) stops it early.
std::expected<LocalCheckResult, std::string> check_local_files(const GameManifest& manifest,
                                                               const InstallLayout& layout,
                                                               const std::optional<std::string>& installed_version,
                                                               CheckDepth depth, ProgressMeter* meter,
                                                               const std::atomic<bool>* cancel, unsigned threads);

inline constexpr std::string_view kVerificationCancelledText = "Verificação cancelada";

}  // namespace halvenport::core::content
