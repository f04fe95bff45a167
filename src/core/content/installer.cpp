#include "core/content/installer.hpp"

#include "base/atomic_file.hpp"
#include "base/logging.hpp"
#include "core/content/damage_record.hpp"
#include "core/content/safe_paths.hpp"
#include "core/content/sha256.hpp"
#include "core/content/writeback.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;

const base::Logger& installer_log() {
    static const base::Logger logger("halvenport::core::installer");
    return logger;
}

std::string error_text(const std::error_code& error) {
    return error.message();
}

// Sets the committed mode of one file through a descriptor opened without following links.
std::expected<void, std::error_code> set_mode_at(int dir, const std::string& leaf, mode_t mode) {
    base::UniqueFd fd(::openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    if ((st.st_mode & 07777) != mode && ::fchmod(fd.get(), mode) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

// The regular file `path` below the directories' root, looked at without following a link.
bool regular_file_below(OpenDirectories& dirs, std::string_view path, std::uint64_t* size) {
    auto dir = dirs.directory(parent_of(path), false);
    if (!dir) return false;
    struct stat st {};
    const std::string leaf(leaf_of(path));
    if (::fstatat((*dir)->get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// The entries of a folder besides "." and "..", or none when it cannot be read.
std::optional<std::size_t> entry_count(int dir_fd) {
    // A description of its own, so the shared handle's position is never moved.
    const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    ::closedir(dir);
    return count;
}

// Moves whole top folders of the game that do not exist in the game directory yet (a fresh install, or
// a folder new in this version) when their staged tree holds exactly this manifest's files for them,
// each in one rename instead of one per file, modes set first. A crash between these renames leaves
// verified files in the game and the rest staged, as a crash between single files does. Returns the
// folders moved; the others go file by file.
std::unordered_set<std::string> move_new_folders(const GameManifest& manifest, OpenDirectories& staged,
                                                 OpenDirectories& game) {
    struct Folder {
        std::vector<const ManifestFile*> files;
        // Entries each folder of the tree (the top one included) holds: its files and subfolders.
        std::unordered_map<std::string_view, std::size_t> entries;
    };
    std::unordered_map<std::string_view, Folder> folders;
    for (const auto& file : manifest.files) {
        const std::string_view path = file.path;
        const auto slash = path.find('/');
        if (slash == std::string_view::npos) continue;
        auto& folder = folders[path.substr(0, slash)];
        folder.files.push_back(&file);
        // A folder seen for the first time is an entry of its parent, and so on up.
        for (auto sub = parent_of(path); sub.size() > slash && folder.entries.try_emplace(sub, 0).second;
             sub = parent_of(sub))
            ++folder.entries[parent_of(sub)];
        ++folder.entries[parent_of(path)];
    }
    std::unordered_set<std::string> moved;
    auto from_root = staged.directory("", false);
    auto to_root = game.directory("", false);
    if (!from_root || !to_root) return moved;
    for (const auto& [top, folder] : folders) {
        const std::string name(top);
        struct stat st {};
        if (::fstatat((*to_root)->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
        // Every file of the manifest is there (below) and no folder holds more entries than the
        // manifest's: the staged tree is exactly this manifest's.
        bool whole = std::ranges::all_of(folder.entries, [&](const auto& expected) {
            auto dir = staged.directory(expected.first, false);
            return dir && entry_count((*dir)->get()) == expected.second;
        });
        for (const ManifestFile* file : folder.files) {
            if (!whole) break;
            auto from = staged.directory(parent_of(file->path), false);
            const std::string leaf(leaf_of(file->path));
            const mode_t mode = gets_exec_mode(file->path) ? 0755 : 0644;
            struct stat file_st {};
            if (!from || ::fstatat((*from)->get(), leaf.c_str(), &file_st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(file_st.st_mode) ||
                ((file_st.st_mode & 07777) != mode && !set_mode_at((*from)->get(), leaf, mode))) {
                whole = false;
                break;
            }
        }
        // Never over a folder that appeared meanwhile.
        if (whole &&
            ::renameat2((*from_root)->get(), name.c_str(), (*to_root)->get(), name.c_str(), RENAME_NOREPLACE) == 0)
            moved.insert(name);
    }
    return moved;
}

}  // namespace

std::optional<InstallLayout> InstallLayout::make(std::filesystem::path library_folder, std::string game_id) {
    if (!is_plain_game_id(game_id) || library_folder.empty()) return std::nullopt;
    return InstallLayout(std::move(library_folder), std::move(game_id));
}

std::filesystem::path InstallLayout::staging_dir() const {
    return m_library / kStagingDirName / m_game_id;
}

std::expected<void, std::string> create_staging(const InstallLayout& layout) {
    // The library folder is the user's own choice; it may not exist yet on a fresh setup.
    std::error_code error;
    fs::create_directories(layout.library_folder(), error);
    if (error) return std::unexpected(fmt::format("Não foi possível criar a pasta de download: {}", error_text(error)));
    std::string staging = fmt::format("{}/{}", kStagingDirName, layout.game_id());
    for (const char* sub : {"/complete", "/partial"}) {
        if (auto made = create_real_directories(layout.library_folder(), staging + sub); !made)
            return std::unexpected(
                fmt::format("Não foi possível criar a pasta de download: {}", error_text(made.error())));
    }
    return {};
}

bool staging_has_files(const InstallLayout& layout) {
    auto stats = measure_tree(layout.staging_dir());
    return stats && stats->files > 0;
}

void discard_staging(const InstallLayout& layout) {
    if (auto removed = remove_tree(layout.staging_dir()); !removed)
        installer_log().warn({{"game_id", layout.game_id()}}, "Failed to remove staging: {}",
                             removed.error().message());
}

bool gets_exec_mode(std::string_view path) {
    for (std::string_view suffix : {".json", ".md", ".txt", ".png", ".jpg"}) {
        if (path.ends_with(suffix)) return false;
    }
    return true;
}

std::expected<CommitReport, std::string> commit_install(const InstallLayout& layout, const GameManifest& manifest,
                                                        const std::optional<std::vector<std::string>>& previous_paths,
                                                        const InstallMetadata& metadata) {
    const fs::path game_dir = layout.game_dir();
    const fs::path complete = layout.complete_dir();
    auto fail = [&](std::string_view what, std::string_view path, const std::error_code& error) {
        installer_log().error({{"game_id", layout.game_id()}, {"path", std::string(path)}}, "Commit failed to {}: {}",
                              what, error.message());
        return std::unexpected(fmt::format("Falha ao instalar {}: {}", path, error.message()));
    };
    if (auto made = create_real_directories(layout.library_folder(), layout.game_id()); !made)
        return fail("create the game directory", layout.game_id(), made.error());

    // Folder handles are kept for the whole commit; a link planted where a folder of the game belongs is
    // removed (the link, never its target) and a real folder made in its place.
    OpenDirectories staged(complete);
    OpenDirectories game(game_dir, LinkInTheWay::Remove);
    const auto moved = move_new_folders(manifest, staged, game);
    for (const auto& file : manifest.files) {
        if (const auto slash = file.path.find('/');
            slash != std::string::npos && moved.contains(file.path.substr(0, slash)))
            continue;
        const mode_t mode = gets_exec_mode(file.path) ? 0755 : 0644;
        const std::string leaf(leaf_of(file.path));
        struct stat st {};
        auto from = staged.directory(parent_of(file.path), false);
        if (from && ::fstatat((*from)->get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            if ((st.st_mode & 07777) != mode) {
                if (auto set = set_mode_at((*from)->get(), leaf, mode); !set)
                    return fail("set the mode of", file.path, set.error());
            }
            auto to = game.directory(parent_of(file.path), true);
            if (!to) return fail("create the directory of", file.path, to.error());
            // Both folders are real and held open; renameat replaces a link at the target itself.
            if (::renameat((*from)->get(), leaf.c_str(), (*to)->get(), leaf.c_str()) != 0)
                return fail("move", file.path, std::error_code(errno, std::generic_category()));
            continue;
        }
        // The file should have been in place already.
        auto in_place = game.directory(parent_of(file.path), false);
        if (!in_place) return fail("find", file.path, in_place.error());
        if (auto set = set_mode_at((*in_place)->get(), leaf, mode); !set) return fail("find", file.path, set.error());
    }

    if (previous_paths) {
        std::unordered_set<std::string_view> current;
        for (const auto& file : manifest.files) current.insert(file.path);
        for (const auto& old : *previous_paths) {
            if (current.contains(old) || !is_safe_relative_path(old)) continue;
            if (auto removed = remove_file_below(game_dir, old); !removed)
                installer_log().warn({{"game_id", layout.game_id()}, {"path", old}}, "Could not prune: {}",
                                     removed.error().message());
            else if (*removed)
                installer_log().debug({{"game_id", layout.game_id()}, {"path", old}},
                                      "Pruned file no longer in the manifest");
        }
    }

    // Every file of the game, and its entry in the game's folders, is on the disk before the marker says
    // the game is installed: otherwise a power cut could leave files of the right size and wrong bytes.
    CommitReport report;
    const auto flush_start = std::chrono::steady_clock::now();
    if (auto flushed = flush_file_system(game_dir); !flushed)
        return fail("flush the files of", layout.game_id(), flushed.error());
    report.flush_time = std::chrono::steady_clock::now() - flush_start;

    struct Item {
        std::string_view name;
        const std::string* data;
    };
    for (auto [name, data] :
         {Item{kManifestCopyName, &metadata.manifest_bytes}, Item{kManifestSignatureCopyName, &metadata.signature_text},
          Item{kInstalledMarkerName, &metadata.marker_json}}) {
        auto target = game_dir / name;
        if (auto written = base::write_file_atomically(target, fs::path(target) += ".tmp", *data, 0644); !written)
            return fail("write", name, written.error());
    }
    // The files a check found damaged are in place again. A record left behind only asks for a check.
    if (auto cleared = write_damage_record(game_dir, {}); !cleared)
        installer_log().warn({{"game_id", layout.game_id()}}, "Could not remove the damage record: {}",
                             cleared.error().message());
    discard_staging(layout);
    return report;
}

std::expected<LocalCheckResult, std::string> check_local_files(const GameManifest& manifest,
                                                               const InstallLayout& layout,
                                                               const std::optional<std::string>& installed_version,
                                                               CheckDepth depth, ProgressMeter* meter,
                                                               const std::atomic<bool>* cancel, unsigned threads) {
    const fs::path game_dir = layout.game_dir();
    OpenDirectories game(game_dir);
    const bool hash_all = depth == CheckDepth::Deep || installed_version != manifest.version;
    std::vector<char> pending(manifest.files.size(), 0);
    std::vector<std::size_t> to_hash;
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        std::uint64_t size = 0;
        if (!regular_file_below(game, manifest.files[i].path, &size) || size != manifest.files[i].size)
            pending[i] = 1;
        else if (hash_all)
            to_hash.push_back(i);
        if (meter && !hash_all) meter->file_finished();
    }
    if (meter && hash_all) {
        for (std::size_t i = 0; i < manifest.files.size(); ++i) {
            if (pending[i]) meter->file_finished();
        }
    }
    std::ranges::sort(to_hash,
                      [&](std::size_t a, std::size_t b) { return manifest.files[a].size > manifest.files[b].size; });

    std::atomic<std::size_t> next{0};
    std::atomic<std::uint32_t> started{0};
    std::atomic<bool> stopped{false};
    auto worker = [&] {
        for (;;) {
            std::size_t slot = next.fetch_add(1);
            if (slot >= to_hash.size() || stopped.load()) return;
            const auto& file = manifest.files[to_hash[slot]];
            if (meter) {
                meter->set_phase(DownloadPhase::Verifying, started.fetch_add(1) + 1, file.path);
                meter->tick();
            }
            bool match = false;
            if (auto fd = game.open(file.path, O_RDONLY); fd) {
                std::uint64_t reported = 0;
                auto digest = sha256_fd(fd->get(), [&](std::uint64_t done) {
                    if (meter) {
                        meter->add_disk(done - reported);
                        reported = done;
                        meter->tick();
                    }
                    return !(cancel && cancel->load()) && !stopped.load();
                });
                *fd = base::UniqueFd();
                if (!digest && digest.error() == std::errc::operation_canceled) {
                    stopped = true;
                    return;
                }
                match = digest && to_hex(*digest) == file.sha256;
            }
            if (!match) pending[to_hash[slot]] = 1;
            if (meter) meter->file_finished();
        }
    };
    unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(to_hash.size())));
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t < count; ++t) pool.emplace_back(worker);
        worker();
    }
    if (stopped || (cancel && cancel->load())) return std::unexpected(std::string(kVerificationCancelledText));

    LocalCheckResult result;
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        if (!pending[i]) continue;
        result.pending.push_back(i);
        result.pending_bytes += manifest.files[i].object_size;
    }
    result.partial_found = !result.pending.empty() && staging_has_files(layout);
    if (result.partial_found) {
        for (const std::uint64_t bytes : measure_staged(layout, manifest, result.pending)) result.staged_bytes += bytes;
    }
    if (meter) meter->tick();
    return result;
}

}  // namespace halvenport::core::content
