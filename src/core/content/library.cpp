#include "core/content/library.hpp"

#include "base/atomic_file.hpp"
#include "base/logging.hpp"
#include "base/paths.hpp"
#include "core/content/safe_paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;
using state::config::LauncherConfig;
using state::config::LibraryFolder;

const base::Logger& library_log() {
    static const base::Logger logger("halvenport::core::installer");
    return logger;
}

inline constexpr std::string_view kTargetInsideSourceText = "A pasta de destino fica dentro da pasta do jogo.";
inline constexpr std::string_view kMoveJournalPrefix = ".halvenport_move.";
// The journal's first line once the copy is complete and checked: from the record on, the source is to go.
inline constexpr std::string_view kCopiedLine = "copied\n";
// More than any path the journal can name.
inline constexpr std::size_t kJournalLimit = 64 * 1024;

// The path without "." and ".." components or a trailing separator, for component-wise comparison.
fs::path normalised(const fs::path& path) {
    fs::path result = path.lexically_normal();
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    auto canonical = fs::canonical(path, error);
    if (error) return std::nullopt;
    return canonical;
}

// The folder chosen lies in a game's own directory.
std::string game_folder_text(std::string_view game_id) {
    return fmt::format(
        "Esta pasta fica dentro da pasta de instalação do jogo '{}' e não pode ser uma pasta de "
        "biblioteca. Escolha outra pasta.",
        game_id);
}

// The folder chosen is one the launcher keeps its own files in.
std::string own_folder_text(std::string_view what) {
    return fmt::format(
        "Esta pasta guarda {} do Halvenport e não pode ser uma pasta de biblioteca. Escolha outra pasta.", what);
}

// A folder of the launcher's own: games and a staging folder made there would lie among its files. The
// data folder holds the default library ("games") beside the logs, so only the folder itself is refused there.
struct OwnFolder {
    fs::path path;
    std::string_view what;
    bool inside_too = true;
};

std::vector<OwnFolder> own_folders() {
    std::vector<OwnFolder> folders;
    if (auto data = base::launcher_data_dir()) folders.push_back({*data, "os dados", false});
    if (auto config = base::config_base_dir()) folders.push_back({*config / "halvenport", "as configurações"});
    if (auto cache = base::cache_base_dir()) folders.push_back({*cache / "halvenport", "o cache"});
    // Every profile's logs: the standard folder holds the side-by-side profiles' below it, and this
    // process's own may have been moved elsewhere.
    if (auto logs = base::standard_logs_dir()) folders.push_back({*logs, "os registros"});
    folders.push_back({base::logs_dir(), "os registros"});
    return folders;
}

// Byte for byte, component by component, or after both are resolved.
bool same_folder(const fs::path& a, const fs::path& b) {
    if (a.native() == b.native() || normalised(a) == normalised(b)) return true;
    auto ra = resolved(a);
    auto rb = resolved(b);
    return ra && rb && *ra == *rb;
}

bool is_directory_no_follow(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

bool has_entries(const fs::path& dir) {
    std::error_code error;
    fs::directory_iterator it(dir, error);
    return !error && it != fs::directory_iterator();
}

// True when one path is the other or lies inside it, component by component.
bool overlapping(const fs::path& a, const fs::path& b) {
    auto [in_a, in_b] = std::ranges::mismatch(a, b);
    return in_a == a.end() || in_b == b.end();
}

// The source path on its own line, after kCopiedLine once the copy is complete and checked.
std::string journal_text(const fs::path& source, bool copied) {
    return (copied ? std::string(kCopiedLine) : std::string()) + source.string() + "\n";
}

struct MoveJournal {
    fs::path source;
    bool copied = false;  // false also for a journal of an earlier version, which wrote only the path
};

std::optional<MoveJournal> read_move_journal(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(kJournalLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kJournalLimit || !text.ends_with('\n')) return std::nullopt;
    text.pop_back();
    MoveJournal journal;
    if (text.starts_with(kCopiedLine)) {
        journal.copied = true;
        text.erase(0, kCopiedLine.size());
    }
    if (text.empty()) return std::nullopt;
    journal.source = text;
    return journal;
}

// The old copy that a move recorded into `folder` left behind, when its journal names one that is safe
// to remove: an absolute path to a real directory named after the game, no library folder, apart from
// the recorded copy, which must be there. The journal is a file anyone could have edited, so the path is
// checked before anything of it goes. A journal of an earlier version does not say the copy was complete,
// and a record older than the move may point here: its source goes only when the copy measures the same.
std::optional<fs::path> source_left_behind(const LauncherConfig& config, const fs::path& folder,
                                           const std::string& game_id) {
    const auto journal = read_move_journal(move_journal_path(folder, game_id));
    if (!journal) return std::nullopt;
    const fs::path source = normalised(journal->source);
    const fs::path copy = folder / game_id;
    if (!source.is_absolute() || source.filename() != game_id) return std::nullopt;
    if (!is_directory_no_follow(source) || !is_directory_no_follow(copy) || !has_entries(copy)) return std::nullopt;
    const auto real_source = resolved(source);
    const auto real_copy = resolved(copy);
    if (!real_source || !real_copy || overlapping(*real_source, *real_copy)) return std::nullopt;
    for (const auto& library : list_library_folders(config)) {
        if (same_folder(library.path, source)) return std::nullopt;
    }
    if (!journal->copied) {
        const auto source_stats = measure_tree(source);
        const auto copy_stats = measure_tree(copy);
        if (!source_stats || !copy_stats || *source_stats != *copy_stats) return std::nullopt;
    }
    return source;
}

}  // namespace

std::vector<LibraryFolder> list_library_folders(const LauncherConfig& config) {
    if (!config.library_folders.empty()) return config.library_folders;
    return {LibraryFolder{config.install_dir, std::string(state::config::kDefaultLibraryLabel), true}};
}

fs::path default_library_path(const LauncherConfig& config) {
    for (const auto& folder : config.library_folders) {
        if (folder.is_default) return folder.path;
    }
    if (!config.library_folders.empty()) return config.library_folders.front().path;
    return config.install_dir;
}

fs::path game_install_dir(const LauncherConfig& config, std::string_view game_id) {
    std::error_code error;
    if (auto location = config.game_locations.find(game_id); location != config.game_locations.end()) {
        auto dir = location->second / game_id;
        if (fs::is_directory(dir, error)) return dir;
    }
    for (const auto& folder : config.library_folders) {
        auto dir = folder.path / game_id;
        if (fs::is_directory(dir, error)) return dir;
    }
    return default_library_path(config) / game_id;
}

fs::path game_library_folder(const LauncherConfig& config, std::string_view game_id) {
    fs::path parent = game_install_dir(config, game_id).parent_path();
    for (const auto& folder : list_library_folders(config)) {
        if (same_folder(folder.path, parent)) return folder.path;
    }
    return parent;
}

std::string library_folder_label(const LauncherConfig& config, std::string_view game_id) {
    const fs::path folder = game_library_folder(config, game_id);
    for (const auto& entry : list_library_folders(config)) {
        if (entry.path.native() == folder.native() || normalised(entry.path) == normalised(folder)) return entry.label;
    }
    const std::string name = normalised(folder).filename().string();
    return name.empty() || name == "." || name == ".." ? std::string("Principal") : name;
}

std::vector<std::string> installed_games_in_folder(const fs::path& folder, const std::vector<std::string>& game_ids) {
    std::vector<std::string> installed;
    for (const auto& id : game_ids) {
        if (is_plain_game_id(id) && has_entries(folder / id)) installed.push_back(id);
    }
    return installed;
}

std::expected<void, std::string> check_library_folder(const LauncherConfig& config, const fs::path& path) {
    if (path.empty()) return {};
    // Through links and "..", as an install would reach it; a folder not made yet as far as it exists.
    const auto real = [](const fs::path& dir) {
        std::error_code error;
        const fs::path absolute = fs::absolute(dir, error);
        const fs::path canonical = error ? dir : fs::weakly_canonical(absolute, error);
        return normalised(error ? absolute : canonical);
    };
    const fs::path wanted = real(path);
    const auto within = [&](const fs::path& dir) {
        const fs::path outer = real(dir);
        return std::ranges::mismatch(outer, wanted).in1 == outer.end();
    };
    for (const auto& own : own_folders()) {
        if (own.path.empty()) continue;
        if (own.inside_too ? within(own.path) : real(own.path) == wanted)
            return std::unexpected(own_folder_text(own.what));
    }
    for (const auto& folder : list_library_folders(config)) {
        if (within(folder.path / kStagingDirName)) return std::unexpected(std::string(kStagingFolderText));
        // A game installed there carries its install marker; one moved elsewhere is found by its location below.
        std::error_code listing;
        for (fs::directory_iterator it(folder.path, listing), end; !listing && it != end; it.increment(listing)) {
            const std::string name = it->path().filename().string();
            if (!is_plain_game_id(name) || !is_directory_no_follow(it->path()) || !within(it->path())) continue;
            std::error_code error;
            if (fs::exists(it->path() / kInstalledMarkerName, error)) return std::unexpected(game_folder_text(name));
        }
    }
    for (const auto& [id, location] : config.game_locations) {
        if (is_plain_game_id(id) && is_directory_no_follow(location / id) && within(location / id))
            return std::unexpected(game_folder_text(id));
    }
    return {};
}

std::expected<void, std::string> add_library_folder(LauncherConfig& config, const fs::path& path,
                                                    std::optional<std::string> label) {
    if (auto allowed = check_library_folder(config, path); !allowed) return allowed;
    fs::path stored = resolved(path).value_or(path);
    for (const auto& folder : config.library_folders) {
        if (folder.path.native() == stored.native() || folder.path.native() == path.native() ||
            normalised(folder.path) == normalised(stored) || normalised(folder.path) == normalised(path))
            return std::unexpected(std::string(kFolderAlreadyAddedText));
    }
    std::error_code error;
    fs::create_directories(stored, error);
    if (error) return std::unexpected(error.message());
    std::string name = normalised(stored).filename().string();
    std::string chosen = label && !label->empty() ? std::move(*label)
                         : !name.empty()          ? name
                                                  : fmt::format("Biblioteca {}", config.library_folders.size() + 1);
    bool first = config.library_folders.empty();
    config.library_folders.push_back(LibraryFolder{stored, std::move(chosen), first});
    return {};
}

std::expected<void, std::string> remove_library_folder(LauncherConfig& config, const fs::path& path) {
    if (config.library_folders.size() < 2) return std::unexpected(std::string(kOnlyFolderText));
    for (const auto& [id, location] : config.game_locations) {
        if (same_folder(location, path) && is_plain_game_id(id) && fs::is_directory(location / id))
            return std::unexpected(fmt::format(
                "Não é possível remover: o jogo '{}' está instalado nesta pasta. Mova ou desinstale o jogo antes.",
                id));
    }
    for (const auto& [id, location] : config.game_locations) {
        if (is_plain_game_id(id) && is_directory_no_follow(path / id))
            return std::unexpected(fmt::format("Não é possível remover: o jogo '{}' está localizado nesta pasta.", id));
    }
    std::erase_if(config.library_folders, [&](const LibraryFolder& folder) { return same_folder(folder.path, path); });
    if (!config.library_folders.empty() &&
        std::ranges::none_of(config.library_folders, [](const LibraryFolder& f) { return f.is_default; })) {
        config.library_folders.front().is_default = true;
        config.install_dir = config.library_folders.front().path;
    }
    return {};
}

std::expected<void, std::string> set_default_library_folder(LauncherConfig& config, const fs::path& path) {
    const auto chosen = std::ranges::find_if(
        config.library_folders, [&](const LibraryFolder& folder) { return same_folder(folder.path, path); });
    // An unknown folder leaves the default where it was.
    if (chosen == config.library_folders.end()) return std::unexpected(std::string(kFolderNotFoundText));
    for (auto& folder : config.library_folders) folder.is_default = &folder == &*chosen;
    config.install_dir = chosen->path;
    return {};
}

std::expected<void, std::string> use_as_default_library_folder(LauncherConfig& config, const fs::path& path) {
    if (set_default_library_folder(config, path)) return {};
    if (auto added = add_library_folder(config, path, std::nullopt); !added) return added;
    return set_default_library_folder(config, path);
}

std::expected<MovePlan, std::string> plan_move(const LauncherConfig& config, std::string_view game_id,
                                               const fs::path& destination_folder) {
    if (!is_plain_game_id(game_id)) return std::unexpected(std::string(kInvalidGameIdText));
    MovePlan plan{std::string(game_id), game_install_dir(config, game_id), destination_folder / game_id,
                  destination_folder};
    if (same_folder(plan.source, plan.target)) return std::unexpected(std::string(kAlreadyInFolderText));
    if (!is_directory_no_follow(plan.source)) return std::unexpected(std::string(kNotInstalledAtSourceText));
    auto source = normalised(resolved(plan.source).value_or(plan.source));
    auto target = normalised(fs::weakly_canonical(plan.target));
    auto [end, rest] = std::ranges::mismatch(source, target);
    if (end == source.end()) return std::unexpected(std::string(kTargetInsideSourceText));
    // A copy that a killed move left there is ours to replace; anything else is not.
    std::error_code error;
    const bool journal = fs::exists(move_journal_path(destination_folder, game_id), error);
    if (has_entries(plan.target) && !journal) return std::unexpected(std::string(kTargetNotEmptyText));
    return plan;
}

fs::path move_journal_path(const fs::path& folder, std::string_view game_id) {
    return folder / (std::string(kMoveJournalPrefix) + std::string(game_id));
}

std::vector<std::string> discard_interrupted_moves(const LauncherConfig& config,
                                                   const std::function<bool(const std::string&)>& claim) {
    std::vector<std::string> discarded;
    for (const auto& folder : list_library_folders(config)) {
        std::error_code error;
        std::vector<std::string> ids;
        for (fs::directory_iterator it(folder.path, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with(kMoveJournalPrefix)) ids.push_back(name.substr(kMoveJournalPrefix.size()));
        }
        for (const auto& id : ids) {
            if (!is_plain_game_id(id)) continue;
            const auto recorded = config.game_locations.find(id);
            const bool moved_here =
                recorded != config.game_locations.end() && same_folder(recorded->second, folder.path);
            if (!moved_here) {
                if (claim && !claim(id)) continue;
                library_log().warn({{"game_id", id}}, "Removing the partial copy of an interrupted move");
                if (auto removed = remove_tree(folder.path / id); !removed) {
                    library_log().warn({{"game_id", id}}, "Could not remove the partial copy: {}",
                                       removed.error().message());
                    continue;
                }
                discarded.push_back(id);
            } else if (const auto source = source_left_behind(config, folder.path, id)) {
                // Recorded here: the copy is the install, and what the move had still to remove goes now.
                if (claim && !claim(id)) continue;
                library_log().warn({{"game_id", id}, {"path", source->string()}},
                                   "Removing the source of an interrupted move");
                if (auto removed = remove_tree(*source); !removed) {
                    library_log().warn({{"game_id", id}}, "Could not remove the source of the move: {}",
                                       removed.error().message());
                    continue;
                }
                discarded.push_back(id);
            }
            fs::remove(move_journal_path(folder.path, id), error);
        }
    }
    return discarded;
}

std::expected<void, std::string> execute_move(const MovePlan& plan, const std::function<bool(std::uint64_t)>& progress,
                                              const MoveRecord& record, const std::stop_token& stop) {
    std::error_code error;
    fs::create_directories(plan.destination_folder, error);
    if (error) return std::unexpected(error.message());
    const fs::path journal = move_journal_path(plan.destination_folder, plan.game_id);
    if (fs::exists(journal, error)) {
        library_log().warn({{"game_id", plan.game_id}}, "Removing the partial copy of an interrupted move");
        if (auto removed = remove_tree(plan.target); !removed) return std::unexpected(removed.error().message());
    }
    // An empty target left by an earlier attempt is fine; anything else was refused by plan_move.
    if (is_directory_no_follow(plan.target) && !has_entries(plan.target)) fs::remove(plan.target, error);
    // Not under the journal prefix: a temporary name left by a crash is never read as a journal.
    const fs::path journal_temp = plan.destination_folder / ("." + plan.game_id + ".halvenport_move.tmp");
    if (auto written = base::write_file_atomically(journal, journal_temp, journal_text(plan.source, false), 0600);
        !written)
        return std::unexpected(written.error().message());

    // The source stays the install: the copy goes, and its journal once it has gone.
    auto discard_copy = [&](const std::string& reason) {
        library_log().warn({{"game_id", plan.game_id}}, "Move failed, removing the partial copy: {}", reason);
        if (auto removed = remove_tree(plan.target); !removed)
            library_log().warn({{"game_id", plan.game_id}}, "Could not remove the partial copy: {}",
                               removed.error().message());
        else
            fs::remove(journal, error);
        return std::unexpected(reason);
    };
    auto copied = copy_tree(plan.source, plan.target, progress, stop);
    auto check = copied ? measure_tree(plan.source) : std::expected<CopyStats, std::error_code>();
    if (!copied || !check || *check != *copied)
        return discard_copy(!copied  ? copied.error().message()
                            : !check ? check.error().message()
                                     : std::string("a cópia não confere com a origem"));
    // The copy is complete and checked, and the journal says so before the record: a kill from then on
    // leaves the next start to remove the source once the record names the copy.
    if (auto marked = base::write_file_atomically(journal, journal_temp, journal_text(plan.source, true), 0600);
        !marked)
        return discard_copy(marked.error().message());
    // The last moment a stop can undo the move: from the record on, the copy is the install.
    if (stop.stop_requested()) return discard_copy(std::make_error_code(std::errc::operation_canceled).message());
    // The copy becomes the install before anything of the source goes. A record that cannot be kept leaves
    // the game where the record says it is.
    if (record) {
        if (auto recorded = record(); !recorded) return discard_copy(recorded.error());
    }
    // The journal goes last: until the source is gone, it says the source is to be removed.
    if (auto removed = remove_tree(plan.source); !removed)
        library_log().warn({{"game_id", plan.game_id}},
                           "Moved, but could not remove the source; the next start tries again: {}",
                           removed.error().message());
    else
        fs::remove(journal, error);
    library_log().info({{"game_id", plan.game_id}, {"bytes", std::to_string(copied->bytes)}}, "Game files moved");
    return {};
}

void record_move(LauncherConfig& config, const MovePlan& plan) {
    config.game_locations[plan.game_id] = plan.destination_folder;
}

std::expected<void, std::string> uninstall_game_files(const LauncherConfig& config, std::string_view game_id) {
    if (!is_plain_game_id(game_id)) return std::unexpected(std::string(kInvalidGameIdText));
    fs::path dir = game_install_dir(config, game_id);
    for (const auto& folder : list_library_folders(config)) {
        if (same_folder(folder.path, dir)) return std::unexpected(std::string(kInvalidGameIdText));
    }
    if (auto removed = remove_tree(dir); !removed) {
        library_log().warn({{"game_id", std::string(game_id)}}, "Uninstall failed: {}", removed.error().message());
        return std::unexpected(removed.error().message());
    }
    library_log().info({{"game_id", std::string(game_id)}}, "Game files removed");
    return {};
}

}  // namespace halvenport::core::content
