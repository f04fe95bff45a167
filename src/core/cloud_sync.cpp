/*
 * Keeps a game's save files in step with the server by comparing three digests per path: the
 * server's, the local file's and the one recorded at the last sync. A download or upload claims
 * the slot of its user and game, waits its turn, reads both sides, plans the differences,
 * transfers them and records the result. Remote paths have the form {rule index}/{path below that
 * rule's directory}, and the same form keys the snapshot and the recorded state. Save files are
 * reached through directory descriptors that follow no link below the rule directory, and the sync
 * steps run their blocking file work on the runtime's pool.
 */
#include "core/cloud_sync.hpp"

#include "base/atomic_file.hpp"
#include "base/logging.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/unique_fd.hpp"
#include "core/sha256.hpp"
#include "json/json.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace halvenport::core::cloud_sync {

namespace {

using base::UniqueFd;
using Clock = std::chrono::system_clock;

// Applied separately to a rule's path and to the part of a remote path after its index; a longer
// one resolves to nothing.
constexpr std::size_t kMaxRulePathBytes = 400;
// The rule directory itself counts as depth 1, so files are found down to 15 directories below it.
constexpr int kMaxRecursiveDepth = 16;
constexpr std::size_t kHashBlock = 64 * 1024;

const base::Logger& logger() {
    static const base::Logger instance("halvenport::core::cloud_sync");
    return instance;
}

// Reads errno, so call it before anything that may change it, such as another system call.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// "Permission denied (os error 13)": what a failed file operation reports.
CloudError system_error(std::error_code code) {
    return CloudError(fmt::format("{} (os error {})", code.message(), code.value()));
}

// Gives one more part than there are separators, empty ones included: "a//b" yields "a", "" and
// "b". Even an empty text yields one part, which is why location_of can take the last element of a
// record without a test. The parts are views into `text`.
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

// The components of a relative path as the rules allow it: empty components and "." components other
// than a leading one are skipped; a leading "/" or ".", or any "..", refuses the path.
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
    // An empty path gives an empty list, not a refusal; location_of tests for that because it
    // needs a file name.
    return components;
}

// An id cleaned this way can bring no separator or dot into a path: "../x-1" becomes "x-1".
// Different ids can become equal, as "a.b" and "ab" do, and an id without any kept character
// becomes empty.
std::string keep_id_characters(std::string_view id) {
    std::string kept;
    for (const char c : id) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            kept.push_back(c);
        }
    }
    return kept;
}

// ---------------------------------------------------------------------------------------------------
// Save locations, opened below their rule directory without following links.

// A file below a rule directory. The rule directory itself may be reached through links; nothing below it is.
struct SaveLocation {
    fs::path rule_dir;
    // The directories from the rule directory down to the file, outermost first; empty when the
    // file lies directly in the rule directory.
    std::vector<std::string> parents;
    std::string leaf;
};

std::optional<SaveLocation> location_of(fs::path rule_dir, std::string_view relative) {
    auto components = checked_components(relative);
    // A path ending in "/" or "/." names a directory, never a save file.
    if (!components || components->empty() || relative.ends_with('/') || relative.ends_with("/.")) return std::nullopt;
    // "slot/a.sav" becomes the parent "slot" and the leaf "a.sav".
    SaveLocation location{std::move(rule_dir), std::move(*components), {}};
    location.leaf = std::move(location.parents.back());
    location.parents.pop_back();
    return location;
}

// The snapshot's own record of where a file was: its names as found, not as decoded.
SaveLocation location_of(const LocalSaveFile& file) {
    SaveLocation location{file.rule_dir, {}, {}};
    for (const std::string_view part : split(file.relative, '/')) location.parents.emplace_back(part);
    location.leaf = std::move(location.parents.back());
    location.parents.pop_back();
    return location;
}

// `open` means that the parent directory was reached, not that the file in it exists.
enum class Reach { open, missing, crosses_link };

struct ParentDir {
    Reach reach = Reach::open;
    // Holds a descriptor only when `reach` is `open`.
    UniqueFd fd;
};

// A name that is absent or cannot be examined counts as no link, so the caller's own file
// operation has to report such errors.
bool is_link_at(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the directory holding the location's file, walking each component with O_NOFOLLOW; with
// `create`, missing directories are made (mode 0777 before the umask). A link in the way, the file's
// own name included, is reported as such, never followed.
std::expected<ParentDir, std::error_code> open_parent(const SaveLocation& location, bool create) {
    // A failure here can be ignored because the open below then fails too and reports its own
    // error.
    if (create) {
        std::error_code ignored;
        fs::create_directories(location.rule_dir, ignored);
    }
    UniqueFd dir(::open(location.rule_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        if (errno == ENOENT && !create) return ParentDir{Reach::missing, UniqueFd()};
        return std::unexpected(last_error());
    }
    for (const auto& part : location.parents) {
        // EEXIST may also mean a link or a plain file of that name; the openat below tells these
        // from a directory.
        if (create && ::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
            return std::unexpected(last_error());
        }
        UniqueFd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // Kept before is_link_at, whose system call may overwrite errno. The error code alone
            // does not reliably tell a link from another obstacle, so the name itself is examined.
            const int error = errno;
            if (is_link_at(dir.get(), part)) return ParentDir{Reach::crosses_link, UniqueFd()};
            if (error == ENOENT && !create) return ParentDir{Reach::missing, UniqueFd()};
            return std::unexpected(std::error_code(error, std::generic_category()));
        }
        // The assignment closes the directory above, so no more than two descriptors are open here
        // however deep the path goes.
        dir = std::move(next);
    }
    if (is_link_at(dir.get(), location.leaf)) return ParentDir{Reach::crosses_link, UniqueFd()};
    return ParentDir{Reach::open, std::move(dir)};
}

// Opens an existing regular file at the location, for reading.
std::expected<UniqueFd, std::error_code> open_regular(int parent, const std::string& leaf) {
    // O_NONBLOCK: a fifo swapped in after the walk must not hang the read.
    UniqueFd fd(::openat(parent, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return std::unexpected(last_error());
    struct stat st {};
    // Examines the open descriptor and not the name, so the type checked is that of the very file
    // that will be read.
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    return fd;
}

// Reads from the descriptor's current position to the end and keeps the whole content in memory.
// An interrupted read is repeated; another error discards what was read so far.
std::expected<std::string, std::error_code> read_all(int fd) {
    std::string bytes;
    char buffer[kHashBlock];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(last_error());
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// A write may take fewer bytes than offered: if 4 of 10 are taken, the next call offers the other
// 6. A write that takes nothing becomes an error, since repeating it might go on forever. After a
// failure the file may hold part of the bytes.
std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(last_error());
        if (n == 0) return std::unexpected(base::write_zero_error());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------
// The snapshot walk

struct HashedFile {
    std::string sha256;
    std::uint64_t size = 0;
};

// Digests the file block by block, so memory use does not grow with its size. The size counts the
// bytes actually read and so belongs to the same content as the digest, even if the file grows
// meanwhile. A read error gives no result, never the digest of a part.
std::optional<HashedFile> hash_file(int fd) {
    Sha256 hash;
    HashedFile file;
    char buffer[kHashBlock];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        hash.update(std::string_view(buffer, static_cast<std::size_t>(n)));
        file.size += static_cast<std::uint64_t>(n);
    }
    file.sha256 = to_hex(hash.finish());
    return file;
}

// closedir also closes the descriptor under its stream, so the stream gets a duplicate and
// `dir_fd` stays the caller's. The two share one read position: a second call on the same `dir_fd`
// would start where the first ended. Collecting the names first means that no stream stays open
// while walk_dir descends. A directory that cannot be listed gives an empty list.
std::vector<std::string> entry_names(int dir_fd) {
    std::vector<std::string> names;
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

// What stays the same through the recursion for one rule. The pointers borrow from
// snapshot_save_files, whose objects outlive the walk.
struct Walk {
    std::size_t rule_index = 0;
    const api::CloudRule* rule = nullptr;
    const fs::path* rule_dir = nullptr;
    int max_depth = 1;
    SaveSnapshot* snapshot = nullptr;
};

// `raw` and `decoded` are the directory's path below the rule directory ("" or ending in "/").
void walk_dir(const Walk& walk, int dir_fd, int depth, const std::string& raw, const std::string& decoded) {
    for (const std::string& name : entry_names(dir_fd)) {
        struct stat st {};
        // A link is reported as a link here, so it passes neither the directory nor the
        // regular-file test below and stays out of the snapshot.
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string decoded_name = base::decode_lossy_utf8(name);
        if (S_ISDIR(st.st_mode)) {
            if (depth >= walk.max_depth) continue;
            UniqueFd child(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // The raw path is what reopens the file later, the decoded one becomes the snapshot
            // key. A name that is not UTF-8 keeps its bytes in the first and gets U+FFFD in the
            // second.
            if (child) walk_dir(walk, child.get(), depth + 1, raw + name + "/", decoded + decoded_name + "/");
            continue;
        }
        // The pattern is compared with the file name alone, so it cannot select by directory.
        if (!S_ISREG(st.st_mode) || !wildcard_match(decoded_name, walk.rule->pattern)) continue;
        // The name may have come to stand for something else since fstatat; open_regular refuses a
        // link or anything that is not a regular file.
        auto fd = open_regular(dir_fd, name);
        if (!fd) continue;
        auto hashed = hash_file(fd->get());
        if (!hashed) continue;
        // For rule 2, the file slot1/a.sav is stored under "2/slot1/a.sav", the form of the
        // server's paths, so the plans can look one up by the other.
        LocalSaveFile file;
        file.local_path = *walk.rule_dir / (raw + name);
        file.sha256 = std::move(hashed->sha256);
        file.size = hashed->size;
        file.modified = std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec)) +
                        std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        file.rule_dir = *walk.rule_dir;
        file.relative = raw + name;
        (*walk.snapshot)[std::to_string(walk.rule_index) + "/" + decoded + decoded_name] = std::move(file);
    }
}

// Unicode scalar values of valid UTF-8.
std::u32string code_points(std::string_view text) {
    // The lead byte alone decides the length, and continuation bytes are not checked, hence the
    // need for valid input. C3 A9 gives 3 from the lead, then 3 * 64 + 0x29 = 0xE9. The test
    // against the size keeps a cut sequence from being read past the end.
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t value = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
            value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        out.push_back(value);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Roots and rules

fs::path documents_dir(const fs::path& home, const fs::path& config_home) {
    std::ifstream in(config_home / "user-dirs.dirs");
    std::string line;
    // Each usable line overwrites it, so the last one in the file wins. A file that cannot be
    // opened gives no lines and leaves the default below.
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        std::string_view text = base::trim(line);
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (!text.starts_with(key)) continue;
        text.remove_prefix(key.size());
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') continue;
        text = text.substr(1, text.size() - 2);
        std::string value;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A backslash stands for the character after it; one at the very end is kept as it is.
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            value.push_back(text[i]);
        }
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            // Skips the six characters of "$HOME/", so "$HOME/Docs" leaves "Docs". Plain "$HOME"
            // has only five: the min keeps substr in range and leaves nothing, which means the
            // home directory itself.
            const std::string rest = value.substr(std::min<std::size_t>(value.size(), 6));
            found = rest.empty() ? home : home / rest;
        } else if (value.starts_with('/')) {
            found = fs::path(value);
        }
    }
    return found ? *found : home / "Documents";
}

// Without a home directory there are no roots at all, and then no rule resolves, not even one
// rooted in the game's directory.
std::optional<SaveRoots> current_save_roots(const fs::path& game_dir) {
    auto home = base::home_dir();
    if (!home) return std::nullopt;
    SaveRoots roots;
    roots.home = *home;
    roots.config_home = base::config_base_dir().value_or(*home / ".config");
    roots.data_home = base::data_base_dir().value_or(*home / ".local/share");
    roots.documents = documents_dir(roots.home, roots.config_home);
    roots.game_dir = game_dir;
    return roots;
}

CloudSyncTarget cloud_sync_target(std::string user_id, std::string game_id, const fs::path& install_dir) {
    return CloudSyncTarget{std::move(user_id), std::move(game_id), current_save_roots(install_dir),
                           base::launcher_data_dir()};
}

// Some keys share a root. An unknown key gives nothing, so its rule is skipped and does not fall
// back to a default directory.
std::optional<fs::path> resolve_cloud_root(std::string_view key, const std::optional<SaveRoots>& roots) {
    if (!roots) return std::nullopt;
    if (key == "home") return roots->home;
    if (key == "gamedir") return roots->game_dir;
    if (key == "appdata" || key == "xdg_config") return roots->config_home;
    if (key == "xdg_data" || key == "localappdata") return roots->data_home;
    if (key == "documents") return roots->documents;
    return std::nullopt;
}

std::optional<fs::path> linux_rule_dirs(const std::vector<api::CloudRule>& rules, std::size_t index,
                                        const std::optional<SaveRoots>& roots) {
    // A rule that is refused here still keeps its index. Remote paths name rules by position, so
    // callers must skip such a rule and never renumber the list.
    if (index >= rules.size()) return std::nullopt;
    const api::CloudRule& rule = rules[index];
    if (rule.os != "linux" && rule.os != "all") return std::nullopt;
    auto root = resolve_cloud_root(rule.root, roots);
    if (!root) return std::nullopt;
    if (rule.path.empty()) return root;
    if (rule.path.size() > kMaxRulePathBytes || rule.path.find('\\') != std::string::npos) return std::nullopt;
    // Also keeps the join below inside the root: with a leading "/", the path would replace the
    // root in fs::path's operator/ and not extend it.
    if (!checked_components(rule.path)) return std::nullopt;
    return *root / rule.path;
}

namespace {

// `rest` is a view into the remote path passed to resolve_remote and must not outlive it.
struct ResolvedRemote {
    fs::path rule_dir;
    std::string_view rest;
};

// Splits "3/slot/a.sav" into the directory of rule 3 and "slot/a.sav".
std::optional<ResolvedRemote> resolve_remote(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots) {
    const std::size_t slash = remote_path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view digits = remote_path.substr(0, slash);
    // from_chars takes no plus sign, so one is removed first. It would also stop quietly at the
    // "x" of "1x", which is why the characters are tested to be digits before the conversion.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t index = 0;
    // Digits alone can still be too large for 64 bits; from_chars then reports an error and the
    // path is refused.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), index).ec != std::errc()) return std::nullopt;
    if (index >= rules.size()) return std::nullopt;
    auto rule_dir = linux_rule_dirs(rules, static_cast<std::size_t>(index), roots);
    if (!rule_dir) return std::nullopt;
    const std::string_view rest = remote_path.substr(slash + 1);
    if (rest.empty() || rest.size() > kMaxRulePathBytes || rest.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    if (!checked_components(rest)) return std::nullopt;
    return ResolvedRemote{std::move(*rule_dir), rest};
}

std::optional<SaveLocation> resolve_location(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots) {
    auto resolved = resolve_remote(rules, remote_path, roots);
    if (!resolved) return std::nullopt;
    return location_of(std::move(resolved->rule_dir), resolved->rest);
}

}  // namespace

// Works on the text alone and looks at no file or link. "0/slot/" passes here, while
// resolve_location refuses it because it names no file.
std::optional<fs::path> resolve_save_targets(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots) {
    auto resolved = resolve_remote(rules, remote_path, roots);
    if (!resolved) return std::nullopt;
    return resolved->rule_dir / resolved->rest;
}

// Matches whole names, case included, with "*" for any run of characters and "?" for exactly one.
// It works on code points, so "?" covers an accented letter that takes two bytes. Only the last
// "*" is ever reconsidered, so no recursion is needed.
bool wildcard_match(std::string_view name_text, std::string_view pattern_text) {
    const std::u32string name = code_points(name_text);
    const std::u32string pattern = code_points(pattern_text);
    std::size_t n = 0;
    std::size_t p = 0;
    std::optional<std::size_t> star;  // the last "*" seen
    std::size_t star_name = 0;        // where the name stood when that "*" was taken
    while (n < name.size()) {
        // Tested before the plain comparison, so a "*" in the pattern is a wildcard even where the
        // name holds a "*" as well.
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star) {
            // On a mismatch the last "*" takes one more character and matching resumes after it.
            // With "aab" and "*ab", the "b" fails against the second "a"; the star then covers the
            // first "a", and "ab" matches the rest.
            p = *star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

// A rule that does not resolve, or whose directory cannot be opened, adds nothing and the others
// go on. A file that two rules match appears under both indexes, since the index is part of the
// key.
SaveSnapshot snapshot_save_files(const std::vector<api::CloudRule>& rules, const std::optional<SaveRoots>& roots) {
    SaveSnapshot snapshot;
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const auto rule_dir = linux_rule_dirs(rules, index, roots);
        if (!rule_dir) continue;
        // The rule directory itself may be a link to a directory.
        UniqueFd dir(::open(rule_dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir) continue;
        // At depth limit 1 only files directly in the rule directory are taken.
        const Walk walk{index, &rules[index], &*rule_dir, rules[index].recursive ? kMaxRecursiveDepth : 1, &snapshot};
        walk_dir(walk, dir.get(), 1, "", "");
    }
    return snapshot;
}

// ---------------------------------------------------------------------------------------------------
// Sync state and backups

std::optional<fs::path> cloud_state_path(const std::optional<fs::path>& data_dir, std::string_view user_id,
                                         std::string_view game_id) {
    if (!data_dir) return std::nullopt;
    return *data_dir / "cloud" / keep_id_characters(user_id) / (keep_id_characters(game_id) + ".json");
}

fs::path cloud_backup_root(const std::optional<fs::path>& data_dir, std::string_view user_id,
                           std::string_view game_id) {
    // Without a data directory the copies go below the working directory. There must be some place
    // for them, as run_download replaces a locally changed file only after its backup is written.
    if (!data_dir) return "cloud-backups";
    return *data_dir / "cloud-backups" / keep_id_characters(user_id) / keep_id_characters(game_id);
}

// A missing, unreadable or malformed record counts as an empty one. Files that differ are then
// treated as never synced, so the newer copy wins and a replaced local file is backed up. Nothing
// is deleted on either side, because deletions are planned only from recorded entries.
CloudSyncState load_cloud_sync_state(const CloudSyncTarget& target) {
    const auto path = cloud_state_path(target.data_dir, target.user_id, target.game_id);
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto state = json::read_json_record<CloudSyncState>(text);
    if (!state) return {};
    return std::move(*state);
}

// A failed write is logged and not returned, so the sync that called this still counts as
// successful.
void save_cloud_sync_state(const CloudSyncTarget& target, const CloudSyncState& state) {
    const auto path = cloud_state_path(target.data_dir, target.user_id, target.game_id);
    if (!path) return;
    std::error_code ignored;
    fs::create_directories(path->parent_path(), ignored);
    fs::path temp = *path;
    temp += ".tmp";
    if (auto written = base::write_file_atomically(*path, temp, json::write_json(state), 0644); !written) {
        logger().warn({{"game_id", target.game_id}}, "Cloud sync state not saved: {}", written.error().message());
    }
}

// ---------------------------------------------------------------------------------------------------
// The slot of one (user, game): claims in order, and whether its last download failed.

struct CloudSyncClaim::Ticket {
    // Lets release() find the slot again.
    std::string key;
    // Set while wait_turn() waits for the ticket to reach the front.
    std::move_only_function<void()> resume;
};

namespace {

struct Slot {
    // In the order of the claims; the front ticket has the turn. The pointers are borrowed: a
    // claim owns its ticket, and release() takes it out of the queue before it is freed.
    std::deque<CloudSyncClaim::Ticket*> queue;
    // Outlasts the claims: while it is true the slot stays in the map with an empty queue, so a
    // later upload can still see it.
    bool download_failed = false;
};

struct SlotRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, Slot> slots;
};

// Never destroyed: a claim may be dropped by a task that outlives static destruction.
SlotRegistry& registry() {
    static SlotRegistry* instance = new SlotRegistry;
    return *instance;
}

std::string slot_key(std::string_view user_id, std::string_view game_id) {
    // The ids as the state file names them: ids that share a file share a slot.
    return keep_id_characters(user_id) + "/" + keep_id_characters(game_id);
}

// Call it with the mutex held and do not use `it` afterwards, since the slot may have been erased.
// Erasing idle slots keeps the map from growing with each game ever synced.
void forget_if_idle(SlotRegistry& reg, std::unordered_map<std::string, Slot>::iterator it) {
    if (it->second.queue.empty() && !it->second.download_failed) reg.slots.erase(it);
}

bool last_download_failed(const std::string& key) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    const auto it = reg.slots.find(key);
    return it != reg.slots.end() && it->second.download_failed;
}

// A success clears the mark and a failure sets it. Where no slot exists there is nothing to clear,
// so a success does not create one.
void note_download_result(const std::string& key, bool failed) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.slots.find(key);
    if (it == reg.slots.end()) {
        if (!failed) return;
        it = reg.slots.emplace(key, Slot{}).first;
    }
    it->second.download_failed = failed;
    forget_if_idle(reg, it);
}

}  // namespace

// The place in the queue is taken here, not in wait_turn(). A caller can therefore claim early to
// fix the order and start the work later; until that claim is released, later ones for the same
// user and game wait.
CloudSyncClaim claim_cloud_sync(std::string_view user_id, std::string_view game_id) {
    auto ticket = std::make_shared<CloudSyncClaim::Ticket>();
    ticket->key = slot_key(user_id, game_id);
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.slots[ticket->key].queue.push_back(ticket.get());
    return CloudSyncClaim(std::move(ticket));
}

// The ticket lives on the heap and stays where it is, so the pointer in the queue remains valid.
// The source is left without a ticket, which makes its release() and wait_turn() do nothing.
CloudSyncClaim::CloudSyncClaim(CloudSyncClaim&& other) noexcept : m_ticket(std::move(other.m_ticket)) {}

CloudSyncClaim& CloudSyncClaim::operator=(CloudSyncClaim&& other) noexcept {
    if (this != &other) {
        // Gives up the place held so far, waking the next in that queue, before taking over the
        // other one.
        release();
        m_ticket = std::move(other.m_ticket);
    }
    return *this;
}

CloudSyncClaim::~CloudSyncClaim() {
    release();
}

// Suspends until the ticket is at the front of its queue. The mutex guards both the look at the
// queue and the storing of the handler, so a release() on another thread comes either before both
// or after both and no wake-up is lost. The claim must not be released while it waits.
asio::awaitable<void> CloudSyncClaim::wait_turn() {
    if (!m_ticket) co_return;
    auto executor = co_await asio::this_coro::executor;
    Ticket* ticket = m_ticket.get();
    auto initiate = [ticket, executor](auto handler) {
        // Posts the handler to the coroutine's own executor and does not call it directly. The
        // coroutine thus never continues inside this initiation, nor inside the release() of
        // another claim.
        auto resume = [executor, handler = std::move(handler)]() mutable {
            asio::post(executor, [handler = std::move(handler)]() mutable { std::move(handler)(); });
        };
        auto& reg = registry();
        std::unique_lock lock(reg.mutex);
        const auto& queue = reg.slots[ticket->key].queue;
        if (!queue.empty() && queue.front() == ticket) {
            lock.unlock();
            resume();
            return;
        }
        ticket->resume = std::move(resume);
    };
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(std::move(initiate), asio::use_awaitable);
}

// Leaves the queue and, if this ticket had the turn, wakes the next one. With A and B queued, A's
// release makes B the front and runs B's stored handler.
void CloudSyncClaim::release() {
    if (!m_ticket) return;
    // Emptying the claim makes a second release() harmless. The ticket is held outside the locked
    // block, so it and any handler left in it are destroyed after the mutex is free.
    const std::shared_ptr<Ticket> ticket = std::move(m_ticket);
    std::move_only_function<void()> next;
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        const auto it = reg.slots.find(ticket->key);
        if (it == reg.slots.end()) return;
        auto& queue = it->second.queue;
        const bool was_front = !queue.empty() && queue.front() == ticket.get();
        std::erase(queue, ticket.get());
        // A ticket that leaves from further back passes no turn on. A new front without a handler
        // has not begun to wait; its wait_turn() will find it at the front. The handler is only
        // taken out here and is run after the lock is dropped.
        if (was_front && !queue.empty() && queue.front()->resume) next = std::exchange(queue.front()->resume, nullptr);
        forget_if_idle(reg, it);
    }
    if (next) next();
}

// ---------------------------------------------------------------------------------------------------
// Download

CloudDownloadPlan plan_cloud_download(const std::vector<api::RemoteFile>& remote, const SaveSnapshot& snapshot,
                                      const CloudSyncState& state) {
    // Compares local, recorded and server digests. With h1 recorded, local h1 and server h2 is a
    // plain fetch; local h2 and server h1 is left for the upload; local h3 and server h2 changed
    // on both sides, so the times decide. If the local copy is newer there, no step is planned.
    CloudDownloadPlan plan;
    std::set<std::string_view> remote_paths;
    for (const auto& file : remote) {
        remote_paths.insert(file.path);
        const auto local = snapshot.find(file.path);
        const auto synced = state.find(file.path);
        const std::string* s = synced == state.end() ? nullptr : &synced->second;
        // This holds even when the state has an entry: a file deleted here comes back, unless an
        // upload has removed it from the server first.
        if (local == snapshot.end()) {
            plan.push_back({CloudDownloadKind::fetch, file.path});
        } else if (local->second.sha256 == file.sha256 || (s != nullptr && *s == file.sha256)) {
            // In sync, or changed only here: the upload after the session sends it.
        } else if (s != nullptr && *s == local->second.sha256) {
            plan.push_back({CloudDownloadKind::fetch, file.path});
        } else if (file.updated_at.as_sys_time() >= local->second.modified) {
            // Changed on both sides, or never synced: the newer copy wins, and equal times favour the server.
            plan.push_back({CloudDownloadKind::fetch_conflict, file.path});
        }
    }
    // Files gone from the server are deleted here only if they still hold what was last synced.
    // One changed since then stays, and the next upload sends it as a file the server does not
    // have.
    for (const auto& [path, digest] : state) {
        if (remote_paths.contains(path)) continue;
        const auto local = snapshot.find(path);
        if (local != snapshot.end() && local->second.sha256 == digest) {
            plan.push_back({CloudDownloadKind::delete_local, path});
        }
    }
    return plan;
}

// The suffix replaces the last extension, but a name whose only dot comes first, such as
// ".profile", is kept whole. "save.dat" and "save.bak" share one temporary name, so files of one
// directory must be written one after another, as run_download does.
std::string temporary_download_name(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(file_name) + ".orvek-cloud-tmp";
    return std::string(file_name.substr(0, dot)) + ".orvek-cloud-tmp";
}

// The directory that holds the first copy itself, which for a save in a subdirectory lies below
// the stamp and rule index. Empty when nothing was backed up.
fs::path CloudDownloadOutcome::first_backup_folder() const {
    if (backups.empty()) return {};
    return backups.front().parent_path();
}

namespace {

// What a file step did: done, skipped (a link in the way), or failed.
enum class FileStep { done, skipped };
using FileStepResult = std::expected<FileStep, CloudError>;

// In UTC and to the second, so the names sort by time and do not shift with the local time zone.
std::string backup_stamp() {
    return fmt::format("{:%Y%m%d-%H%M%S}", fmt::gmtime(Clock::to_time_t(Clock::now())));
}

// Copies the snapshot's file to {backup root}/{stamp}/{remote path}; the copy's path on success.
std::expected<std::optional<fs::path>, CloudError> back_up(const CloudSyncTarget& target, const LocalSaveFile& file,
                                                           std::string_view remote_path) {
    const SaveLocation source = location_of(file);
    auto parent = open_parent(source, false);
    if (!parent) return std::unexpected(system_error(parent.error()));
    // A link gives an empty result, upon which run_download skips this file; a missing directory
    // is an error and ends the whole download.
    if (parent->reach == Reach::crosses_link) return std::nullopt;
    if (parent->reach == Reach::missing)
        return std::unexpected(system_error(std::make_error_code(std::errc::no_such_file_or_directory)));
    auto in = open_regular(parent->fd.get(), source.leaf);
    if (!in) return std::unexpected(system_error(in.error()));

    // The stamp is taken per file, so the copies of one download can be spread over more than one
    // stamp directory.
    fs::path copy = cloud_backup_root(target.data_dir, target.user_id, target.game_id) / backup_stamp();
    const auto components = checked_components(remote_path);
    for (const auto& part : components.value_or(std::vector<std::string>{})) copy /= part;
    std::error_code error;
    fs::create_directories(copy.parent_path(), error);
    if (error) return std::unexpected(system_error(error));
    // O_EXCL: an earlier backup under the same stamp is never overwritten.
    UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return std::unexpected(system_error(last_error()));
    auto bytes = read_all(in->get());
    if (!bytes) return std::unexpected(system_error(bytes.error()));
    if (auto written = write_all(out.get(), *bytes); !written) return std::unexpected(system_error(written.error()));
    // The copy must have reached the disk before its path is returned, because the caller then
    // goes on to replace the original.
    if (::fsync(out.get()) != 0) return std::unexpected(system_error(last_error()));
    return copy;
}

// Writes a checked download to its temporary name beside the target, then renames it over the target.
FileStepResult write_download(const SaveLocation& location, std::string_view body) {
    auto parent = open_parent(location, true);
    if (!parent) return std::unexpected(system_error(parent.error()));
    if (parent->reach == Reach::crosses_link) return FileStep::skipped;
    const int dir = parent->fd.get();
    const std::string temp = temporary_download_name(location.leaf);
    // A temporary file left by an earlier failure, or anything planted under its name, goes first.
    if (::unlinkat(dir, temp.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(system_error(last_error()));
    UniqueFd out(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return std::unexpected(system_error(last_error()));
    // Each step runs only if those before it succeeded. Syncing before the rename keeps the save's
    // name from standing for content not yet on disk, and the rename swaps the file in one step,
    // so a reader finds the old save or the new one. The error is stored before the clean-up below
    // can change errno.
    auto written = write_all(out.get(), body);
    if (written && ::fsync(out.get()) != 0) written = std::unexpected(last_error());
    if (written && ::renameat(dir, temp.c_str(), dir, location.leaf.c_str()) != 0)
        written = std::unexpected(last_error());
    if (!written) {
        ::unlinkat(dir, temp.c_str(), 0);
        return std::unexpected(system_error(written.error()));
    }
    return FileStep::done;
}

// Deletes the snapshot's file; a link in the way skips it.
FileStep delete_local_file(const LocalSaveFile& file) {
    const SaveLocation location = location_of(file);
    auto parent = open_parent(location, false);
    if (parent && parent->reach == Reach::crosses_link) return FileStep::skipped;
    if (parent && parent->reach == Reach::open) ::unlinkat(parent->fd.get(), location.leaf.c_str(), 0);
    return FileStep::done;
}

// Runs blocking file work on the pool; an exception there becomes the step's error.
template <class F>
auto on_pool(base::Runtime& runtime, F job) -> asio::awaitable<std::invoke_result_t<F&>> {
    // `job` must return an expected with CloudError, or the catch branch would not compile. The
    // jobs passed in refer to locals of the awaiting coroutine, so they rely on the co_await not
    // returning before the job has ended.
    try {
        co_return co_await runtime.run_blocking(std::move(job));
    } catch (const std::exception& e) {
        co_return std::unexpected(CloudError(e.what()));
    }
}

// What a sync step compares: the server's status, a fresh snapshot and the recorded state.
struct BothSides {
    api::CloudStatus cloud;
    SaveSnapshot snapshot;
    CloudSyncState state;
};

// None when the game keeps no cloud saves.
asio::awaitable<std::expected<std::optional<BothSides>, CloudError>> read_both_sides(
    base::Runtime& runtime, const api::SessionApiClient& client, const CloudSyncTarget& target) {
    auto status = co_await api::fetch_cloud_status(client, target.game_id);
    if (!status) co_return std::unexpected(std::move(status.error()));
    if (!*status) co_return std::nullopt;
    // The status has to come first: its rules say which directories the snapshot covers.
    BothSides sides{std::move(**status), {}, {}};
    auto local = co_await on_pool(runtime, [&]() -> std::expected<void, CloudError> {
        sides.snapshot = snapshot_save_files(sides.cloud.rules, target.roots);
        sides.state = load_cloud_sync_state(target);
        return {};
    });
    if (!local) co_return std::unexpected(std::move(local.error()));
    co_return std::move(sides);
}

template <class Outcome>
using StepResult = std::expected<std::optional<Outcome>, CloudError>;

template <class Outcome>
using StepBody = asio::awaitable<StepResult<Outcome>> (*)(base::Runtime&, const api::SessionApiClient&,
                                                          const CloudSyncTarget&, BothSides);

// The opening every sync step shares: both sides read, and nothing to do when the game keeps no cloud
// saves; then the step's own work.
template <class Outcome>
asio::awaitable<StepResult<Outcome>> run_step(base::Runtime& runtime, const api::SessionApiClient& client,
                                              const CloudSyncTarget& target, StepBody<Outcome> body) {
    auto sides = co_await read_both_sides(runtime, client, target);
    if (!sides) co_return std::unexpected(std::move(sides.error()));
    if (!*sides) co_return std::nullopt;
    co_return co_await body(runtime, client, target, std::move(**sides));
}

asio::awaitable<CloudDownloadResult> run_download(base::Runtime& runtime, const api::SessionApiClient& client,
                                                  const CloudSyncTarget& target, BothSides sides) {
    // `sides` was passed by value, so this coroutine's frame owns what these references, and the
    // views and pointers taken from them below, refer to across each suspension.
    const api::CloudStatus& cloud = sides.cloud;
    const SaveSnapshot& snapshot = sides.snapshot;
    CloudSyncState& state = sides.state;

    const CloudDownloadPlan plan = plan_cloud_download(cloud.files, snapshot, state);
    std::vector<std::string> wanted;
    for (const auto& step : plan) {
        // Deletions need no address from the server, and a plan made only of them sends no
        // request.
        if (step.kind != CloudDownloadKind::delete_local) wanted.push_back(step.remote_path);
    }
    api::Urls urls;
    if (!wanted.empty()) {
        auto reply = co_await api::request_cloud_download(client, target.game_id, std::move(wanted));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        urls = std::move(*reply);
    }

    std::map<std::string_view, const api::RemoteFile*> remote_by_path;
    for (const auto& file : cloud.files) remote_by_path[file.path] = &file;

    CloudDownloadOutcome outcome;
    for (const auto& step : plan) {
        const std::string& path = step.remote_path;
        const auto local = snapshot.find(path);
        if (step.kind == CloudDownloadKind::delete_local) {
            if (local != snapshot.end()) {
                const FileStep done =
                    co_await runtime.run_blocking([&file = local->second] { return delete_local_file(file); });
                // The file was not deleted, so its entry in the state stays.
                if (done == FileStep::skipped) continue;
                ++outcome.deleted;
            }
            state.erase(path);
            continue;
        }

        const auto url = urls.urls.find(path);
        const auto remote = remote_by_path.find(path);
        // A path the reply does not cover is passed over with its state unchanged, so a later
        // download can plan it again. The same goes for one that resolves to no location here.
        if (url == urls.urls.end() || remote == remote_by_path.end()) continue;
        const auto location = resolve_location(cloud.rules, path, target.roots);
        if (!location) continue;
        // Finds a link before any backup or transfer is made for this file. write_download walks
        // the path again, since it may change in between.
        auto probe = co_await on_pool(runtime, [&location]() -> std::expected<Reach, CloudError> {
            auto parent = open_parent(*location, false);
            if (!parent) return Reach::open;  // not a link: the write reports what is wrong
            return parent->reach;
        });
        if (!probe) co_return std::unexpected(std::move(probe.error()));
        if (*probe == Reach::crosses_link) {
            logger().debug({{"path", path}}, "Cloud save skipped: a symbolic link is in its way");
            continue;
        }

        if (local != snapshot.end()) {
            const auto synced = state.find(path);
            // Only content that differs from the last sync is backed up. With h1 recorded and h1
            // on disk the file is replaced without a copy; with h3 on disk, or nothing recorded,
            // it is copied first and counted as a conflict.
            if (synced == state.end() || synced->second != local->second.sha256) {
                auto copy = co_await on_pool(runtime, [&] { return back_up(target, local->second, path); });
                if (!copy) co_return std::unexpected(std::move(copy.error()));
                if (!*copy) continue;
                outcome.backups.push_back(std::move(**copy));
                ++outcome.conflicts;
            }
        }

        auto body = co_await api::get_cloud_file(client, url->second);
        if (!body) co_return std::unexpected(std::move(body.error()));
        const std::string& expected_digest = remote->second->sha256;
        auto written = co_await on_pool(runtime, [&]() -> FileStepResult {
            // Checked before anything is written, so a corrupt transfer never touches the target.
            if (to_hex(sha256_of(*body)) != expected_digest) {
                return std::unexpected(CloudError(fmt::format("Save corrompido no download: {}", path)));
            }
            return write_download(*location, *body);
        });
        if (!written) co_return std::unexpected(std::move(written.error()));
        if (*written == FileStep::skipped) continue;
        // Recorded only once the file is in place. An error return from this loop leaves the state
        // file as it was; files already written then equal the server's copy, and the loop below
        // records them in a later download.
        state[path] = expected_digest;
        ++outcome.downloaded;
    }

    // Records files that were already equal on both sides, which got no step in the plan. Without
    // this, a file with h1 on both sides and no entry would look never synced once the server
    // moved to h2, and the times would decide where a plain fetch is enough.
    for (const auto& file : cloud.files) {
        if (const auto local = snapshot.find(file.path);
            local != snapshot.end() && local->second.sha256 == file.sha256) {
            state[file.path] = file.sha256;
        }
    }
    co_await runtime.run_blocking([&] { save_cloud_sync_state(target, state); });
    co_return std::move(outcome);
}

}  // namespace

// `client` and `target` are taken by value because the inner coroutines hold references to them
// while suspended.
asio::awaitable<CloudDownloadResult> download_cloud_saves(base::Runtime& runtime, api::SessionApiClient client,
                                                          CloudSyncTarget target) {
    CloudSyncClaim claim = claim_cloud_sync(target.user_id, target.game_id);
    co_await claim.wait_turn();
    CloudDownloadResult result = co_await run_step<CloudDownloadOutcome>(runtime, client, target, &run_download);
    // Noted before the claim is released, so an upload queued behind this download sees the
    // result.
    note_download_result(slot_key(target.user_id, target.game_id), !result.has_value());
    claim.release();
    co_return result;
}

// ---------------------------------------------------------------------------------------------------
// Upload

CloudUploadSet collect_upload_set(const std::vector<api::RemoteFile>& remote, const SaveSnapshot& snapshot,
                                  const CloudSyncState& state, bool after_failed_download) {
    std::map<std::string_view, std::string_view> server;
    for (const auto& file : remote) server[file.path] = file.sha256;
    CloudUploadSet set;
    for (const auto& [path, file] : snapshot) {
        const auto held = server.find(path);
        if (held != server.end() && held->second == file.sha256) continue;
        // After a failed download the server may hold a version that never arrived here. With h1
        // recorded and h3 on disk, the file is sent while the server still has h1, but held back
        // if it has h2, which would otherwise be overwritten. Files the server lacks are sent
        // either way.
        if (after_failed_download && held != server.end()) {
            const auto synced = state.find(path);
            if (synced == state.end() || synced->second != held->second) continue;
        }
        set.files.push_back(path);
    }
    // A file that was synced and is now gone here is deleted on the server only if the server
    // still holds the synced content; a version changed there since is kept.
    for (const auto& [path, digest] : state) {
        if (snapshot.contains(path)) continue;
        const auto held = server.find(path);
        if (held != server.end() && held->second == digest) set.deleted.push_back(path);
    }
    return set;
}

namespace {

// Reads a snapshot file again for its transfer; it must still hold what the snapshot hashed.
std::expected<std::string, CloudError> read_for_upload(const LocalSaveFile& file, std::string_view remote_path) {
    const auto changed = [&] {
        return CloudError(fmt::format("O arquivo mudou durante a sincronização: {}", remote_path));
    };
    const auto unreadable = [&](std::error_code code) {
        return CloudError(fmt::format("lendo {}", file.local_path.string()), system_error(code));
    };
    const SaveLocation location = location_of(file);
    auto parent = open_parent(location, false);
    if (!parent) return std::unexpected(unreadable(parent.error()));
    // A link where the snapshot saw a regular file: the file was replaced after the snapshot.
    if (parent->reach == Reach::crosses_link) return std::unexpected(changed());
    if (parent->reach == Reach::missing) {
        return std::unexpected(unreadable(std::make_error_code(std::errc::no_such_file_or_directory)));
    }
    auto fd = open_regular(parent->fd.get(), location.leaf);
    if (!fd) return std::unexpected(unreadable(fd.error()));
    auto bytes = read_all(fd->get());
    if (!bytes) return std::unexpected(unreadable(bytes.error()));
    // The server is told the digest and size from the snapshot, so bytes that no longer match must
    // not be sent under them.
    if (to_hex(sha256_of(*bytes)) != file.sha256) return std::unexpected(changed());
    return std::move(*bytes);
}

asio::awaitable<CloudUploadResult> run_upload(base::Runtime& runtime, const api::SessionApiClient& client,
                                              const CloudSyncTarget& target, BothSides sides) {
    const api::CloudStatus& cloud = sides.cloud;
    const SaveSnapshot& snapshot = sides.snapshot;
    CloudSyncState& state = sides.state;

    // Read while this upload has the turn, so a download ahead of it in the queue has already
    // noted its result.
    const bool after_failed_download = last_download_failed(slot_key(target.user_id, target.game_id));
    const CloudUploadSet set = collect_upload_set(cloud.files, snapshot, state, after_failed_download);
    const CloudUploadOutcome outcome{set.files.size(), set.deleted.size()};
    if (set.files.empty() && set.deleted.empty()) co_return outcome;

    std::vector<api::CloudFileEntry> entries;
    for (const auto& path : set.files) {
        const LocalSaveFile& file = snapshot.at(path);
        entries.push_back({path, file.sha256, file.size});
    }
    // Announces the files and deletions first and gets an address per path; the contents follow,
    // then the commit. `entries` is still needed for the commit, so it is moved only there.
    auto urls = co_await api::request_cloud_upload(client, target.game_id, entries, set.deleted);
    if (!urls) co_return std::unexpected(std::move(urls.error()));

    for (const auto& path : set.files) {
        const auto url = urls->urls.find(path);
        if (url == urls->urls.end()) continue;
        auto bytes = co_await on_pool(runtime, [&] { return read_for_upload(snapshot.at(path), path); });
        if (!bytes) co_return std::unexpected(std::move(bytes.error()));
        auto sent = co_await api::put_cloud_file(client, url->second, std::move(*bytes));
        if (!sent) co_return std::unexpected(std::move(sent.error()));
    }

    // A failed read or transfer has already returned by now, so no commit follows one.
    auto committed = co_await api::commit_cloud_upload(client, target.game_id, std::move(entries), set.deleted);
    if (!committed) co_return std::unexpected(std::move(committed.error()));

    // The state changes only after the commit succeeded. Had it been recorded earlier, a failed
    // commit would leave digests the server never took on, and the next comparison would start
    // from them.
    for (const auto& path : set.files) state[path] = snapshot.at(path).sha256;
    for (const auto& path : set.deleted) state.erase(path);
    co_await runtime.run_blocking([&] { save_cloud_sync_state(target, state); });
    co_return outcome;
}

}  // namespace

asio::awaitable<CloudUploadResult> upload_cloud_saves(base::Runtime& runtime, api::SessionApiClient client,
                                                      CloudSyncTarget target, CloudSyncClaim claim) {
    // A claim taken earlier by the caller keeps its place in the queue; without one, the upload
    // joins at the back now. A claim passed in must be for the same user and game as `target`, as
    // it is that slot's turn which is awaited.
    if (!claim) claim = claim_cloud_sync(target.user_id, target.game_id);
    co_await claim.wait_turn();
    CloudUploadResult result = co_await run_step<CloudUploadOutcome>(runtime, client, target, &run_upload);
    claim.release();
    co_return result;
}

}  // namespace halvenport::core::cloud_sync
