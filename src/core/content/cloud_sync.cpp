/*
 * Finds a game's save files on this machine, maps them to and from the server's remote paths, and
 * keeps the stored sync state, the order of syncs and the progress of uploads. A remote path is a
 * rule's index, a slash and the path below that rule's directory: scan_save_files() builds such
 * paths and resolve_remote() takes them apart, both through linux_rule_dirs(). Claims for one user
 * and game queue in a process-wide registry, where releasing the front one resumes the next if it
 * waits. Upload progress sits in a second registry with a mutex of its own and is looked up by the
 * same slot key.
 */
#include "core/content/cloud_sync.hpp"
#include "core/content/cloud_sync_files.hpp"

#include "base/atomic_file.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "core/content/sha256.hpp"
#include "json/json.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace halvenport::core::content::cloud_sync {

namespace {

using base::UniqueFd;
using Clock = std::chrono::system_clock;

// Bounds a rule's own path and, separately, the part of a remote path below the rule directory.
constexpr std::size_t kMaxRulePathBytes = 400;
// The rule directory itself counts as depth 1, so a recursive rule reaches files at most 15
// folders below it.
constexpr int kMaxRecursiveDepth = 16;

// Reduces an id to characters that can stand in a file name: slashes and dots go, so an id cannot
// lead out of its directory. Different ids may end up the same, as "a.b" and "ab" do.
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
// The snapshot walk

struct HashedFile {
    std::string sha256;
    // Counted from the bytes that were hashed, not taken from stat, so size and hash describe the
    // same content even if the file grows meanwhile.
    std::uint64_t size = 0;
};

std::optional<HashedFile> hash_file(int fd) {
    Sha256 hash;
    HashedFile file;
    char buffer[kHashBlock];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before it got any data; the same read is simply tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        hash.update(std::string_view(buffer, static_cast<std::size_t>(n)));
        file.size += static_cast<std::uint64_t>(n);
    }
    file.sha256 = to_hex(hash.finish());
    return file;
}

// What stays the same through the recursion over one rule's directory. The pointers are borrowed
// from scan_save_files(), which keeps their targets alive until the walk returns.
struct Walk {
    std::size_t rule_index = 0;
    const api::CloudRule* rule = nullptr;
    const fs::path* rule_dir = nullptr;
    int max_depth = 1;
    SaveScan* scan = nullptr;
};

// Bytes that are not UTF-8 written as \xNN, so a log line says which name it was.
std::string escaped_name(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        // Looks for the shortest run of 1 to 4 bytes that is valid UTF-8, which is one whole
        // character. A two-byte letter fails at length 1 and is copied at length 2; a lone byte E9
        // at the end of a name fits no length and is written as an escape.
        std::size_t valid = 1;
        while (valid <= 4 && i + valid <= raw.size() && !base::is_valid_utf8(raw.substr(i, valid))) ++valid;
        if (valid <= 4 && i + valid <= raw.size()) {
            out.append(raw.substr(i, valid));
            i += valid;
        } else {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(raw[i]));
            ++i;
        }
    }
    return out;
}

void pass_over(const Walk& walk, const std::string& remote_path, LeftOutKind kind, std::string why) {
    // Names that differ only in bytes that are not UTF-8 share a remote path: each is told.
    auto [it, added] = walk.scan->passed_over.try_emplace(remote_path, LeftOut{kind, why});
    // The kind of the first entry stays, and the reasons are joined with "; ".
    if (!added) it->second = LeftOut{kind, it->second.why + "; " + why};
}

// `raw` and `decoded` are the directory's path below the rule directory ("" or ending in "/").
void walk_dir(const Walk& walk, int dir_fd, int depth, const std::string& raw, const std::string& decoded) {
    // The index counts every rule in the list, those for other systems too, because
    // resolve_remote() uses it to index the same full list.
    const std::string prefix = std::to_string(walk.rule_index) + "/";
    for (const std::string& name : directory_entries(dir_fd)) {
        const std::string decoded_name = base::decode_lossy_utf8(name);
        const std::string remote_path = prefix + decoded + decoded_name;
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // The entry was deleted between the listing and this call, so there is nothing left to
            // report.
            if (errno != ENOENT)
                pass_over(walk, remote_path, LeftOutKind::unreadable,
                          "unreadable: " + system_error(last_error()).message());
            continue;
        }
        // A download or backup of the launcher's own, cut short: whatever the pattern, never a save.
        if (!S_ISDIR(st.st_mode) && is_temporary_download_name(name)) {
            // Only the paths are filled in: a leftover is not hashed, so its sha256 stays empty
            // and its size is not measured.
            LocalSaveFile leftover;
            leftover.local_path = *walk.rule_dir / (raw + name);
            leftover.rule_dir = *walk.rule_dir;
            leftover.relative = raw + name;
            walk.scan->temporaries.push_back(std::move(leftover));
            continue;
        }
        // The server's paths are UTF-8: a name that is not would go up under another name and come back so.
        const bool foreign_name = !base::is_valid_utf8(name);
        if (S_ISDIR(st.st_mode)) {
            // Comes before the name check, so a folder that the rule would not enter anyway is not
            // reported as left out. For a rule that is not recursive, max_depth is 1 and this
            // holds for every folder.
            if (depth >= walk.max_depth) continue;
            if (foreign_name) {
                pass_over(walk, remote_path + "/", LeftOutKind::name,
                          "a folder's name is not UTF-8: " + escaped_name(raw + name));
                continue;
            }
            // Opened relative to the parent's descriptor and without following links: if the
            // folder is swapped for a link after the stat above, the open fails and the walk does
            // not leave the rule directory.
            UniqueFd child(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child) {
                pass_over(walk, remote_path + "/", LeftOutKind::unreadable_folder,
                          "unreadable folder: " + system_error(last_error()).message());
                continue;
            }
            // The child's descriptor stays open while the walk is below it, so a deep tree holds
            // one per level; kMaxRecursiveDepth bounds them.
            walk_dir(walk, child.get(), depth + 1, raw + name + "/", decoded + decoded_name + "/");
            continue;
        }
        // The pattern is matched against the bare name, not the path below the rule directory.
        // Links and special files are judged after it, so they are reported only when the rule
        // would have picked them up.
        if (!wildcard_match(decoded_name, walk.rule->pattern)) continue;
        if (S_ISLNK(st.st_mode)) {
            pass_over(walk, remote_path, LeftOutKind::link, "a symbolic link");
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            pass_over(walk, remote_path, LeftOutKind::special_file, "not a regular file");
            continue;
        }
        const std::string relative = raw + name;
        if (foreign_name) {
            pass_over(walk, remote_path, LeftOutKind::name, "its name is not UTF-8: " + escaped_name(relative));
            continue;
        }
        // The server's paths cannot hold a backslash: such a save would go up and never come back.
        if (relative.find('\\') != std::string::npos) {
            pass_over(walk, remote_path, LeftOutKind::name, "its name holds a backslash: " + escaped_name(relative));
            continue;
        }
        auto fd = open_regular(dir_fd, name);
        if (!fd) {
            pass_over(walk, remote_path, LeftOutKind::unreadable, "unreadable: " + system_error(fd.error()).message());
            continue;
        }
        auto hashed = hash_file(fd->get());
        if (!hashed) {
            pass_over(walk, remote_path, LeftOutKind::unreadable,
                      "unreadable: " + system_error(last_error()).message());
            continue;
        }
        LocalSaveFile file;
        file.local_path = *walk.rule_dir / relative;
        file.sha256 = std::move(hashed->sha256);
        file.size = hashed->size;
        // The time comes from the stat made before the file was read, so a write that happens
        // during the hashing is newer than the time recorded here.
        file.modified = std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec)) +
                        std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        file.rule_dir = *walk.rule_dir;
        file.relative = relative;
        // Every folder and file name that gets this far has passed the UTF-8 check, so the remote
        // path and the local one spell the same names.
        walk.scan->files.insert_or_assign(remote_path, std::move(file));
    }
}

// Unicode scalar values of valid UTF-8.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow, each adding 6 bits. For C3 A9,
        // C3 keeps its low 5 bits, 3, and A9 its low 6, 41: 3 * 64 + 41 = 233, which is U+00E9.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t value = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        ++i;
        // The bound on i ends a sequence cut off by the end of the text without reading past it.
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
            // A backslash is dropped and the character after it taken as it is, so an escaped
            // quote or backslash does not keep its escape.
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            value.push_back(text[i]);
        }
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            // Cuts "$HOME/" off, 6 characters: "$HOME/Docs" leaves "Docs". A bare "$HOME" has only
            // 5, and the min keeps substr within range and leaves an empty rest, which means the
            // home directory itself.
            const std::string rest = value.substr(std::min<std::size_t>(value.size(), 6));
            found = rest.empty() ? home : home / rest;
        } else if (value.starts_with('/')) {
            found = fs::path(value);
        }
    }
    return found ? *found : home / "Documents";
}

// Without a home directory there are no roots at all, not even the game's own directory;
// resolve_cloud_root() then answers nothing for every key, and a scan finds no files.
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

// Keys with Windows names share the XDG directories: "appdata" is the config directory and
// "localappdata" the data directory. An unknown key gives nothing, which makes linux_rule_dirs()
// turn the rule down.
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
    if (index >= rules.size()) return std::nullopt;
    const api::CloudRule& rule = rules[index];
    if (rule.os != "linux" && rule.os != "all") return std::nullopt;
    auto root = resolve_cloud_root(rule.root, roots);
    if (!root) return std::nullopt;
    // An empty path means the root directory itself and skips the checks below, which are for a
    // path to be appended.
    if (rule.path.empty()) return root;
    if (rule.path.size() > kMaxRulePathBytes || rule.path.find('\\') != std::string::npos) return std::nullopt;
    if (!checked_components(rule.path)) return std::nullopt;
    return *root / rule.path;
}

namespace {

struct ResolvedRemote {
    // The rule directory is kept apart from the rest because location_of() takes the two
    // separately.
    fs::path rule_dir;
    // A view into the caller's remote path, valid only as long as that text is.
    std::string_view rest;
};

// Splits "1/slot/a.sav" into rule 1 and "slot/a.sav", then resolves the rule's directory. Anything
// malformed, out of range or not meant for this system gives nothing, so a path from the server
// names a local file only through a rule that applies here.
std::optional<ResolvedRemote> resolve_remote(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots) {
    const std::size_t slash = remote_path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view digits = remote_path.substr(0, slash);
    // One leading plus is accepted, so "+2/x" means rule 2. from_chars does not take a plus
    // itself, and the digit check below turns down a second one.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t index = 0;
    // A number too large for 64 bits is reported as an error here. The range check follows on the
    // 64-bit value, before it is narrowed to size_t.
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

}  // namespace

std::optional<SaveLocation> resolve_location(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots) {
    auto resolved = resolve_remote(rules, remote_path, roots);
    if (!resolved) return std::nullopt;
    return location_of(std::move(resolved->rule_dir), resolved->rest);
}

std::optional<fs::path> resolve_save_targets(const std::vector<api::CloudRule>& rules, std::string_view remote_path,
                                             const std::optional<SaveRoots>& roots) {
    auto resolved = resolve_remote(rules, remote_path, roots);
    if (!resolved) return std::nullopt;
    return resolved->rule_dir / resolved->rest;
}

// Matches the whole name, case included: "*" stands for any run of characters, also an empty one,
// and "?" for exactly one. Both sides are compared as code points, so "?" takes an accented letter
// whole and not just its first byte.
bool wildcard_match(std::string_view name_text, std::string_view pattern_text) {
    const std::u32string name = code_points(name_text);
    const std::u32string pattern = code_points(pattern_text);
    std::size_t n = 0;
    std::size_t p = 0;
    std::optional<std::size_t> star;  // the last "*" seen
    std::size_t star_name = 0;        // where the name stood when that "*" was taken
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star) {
            // On a mismatch the last "*" swallows one more character and matching resumes right
            // after it. For "aab" against "*ab", the first try fails at the second "a"; the star
            // then takes the first "a", and "ab" matches the remainder. Going back to an earlier
            // star is never needed, since the last one can absorb whatever that would have.
            p = *star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

// Walks the rules one by one. A file that two rules cover is listed once for each, for example as
// "0/a.sav" and "1/a.sav".
SaveScan scan_save_files(const std::vector<api::CloudRule>& rules, const std::optional<SaveRoots>& roots) {
    SaveScan scan;
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const auto rule_dir = linux_rule_dirs(rules, index, roots);
        if (!rule_dir) continue;
        // The rule directory itself may be a link to a directory.
        UniqueFd dir(::open(rule_dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A rule directory that does not exist is normal for a game that has not saved yet; one
        // that cannot be opened adds no files and no entry to passed_over.
        if (!dir) continue;
        const Walk walk{index, &rules[index], &*rule_dir, rules[index].recursive ? kMaxRecursiveDepth : 1, &scan};
        walk_dir(walk, dir.get(), 1, "", "");
    }
    return scan;
}

SaveSnapshot snapshot_save_files(const std::vector<api::CloudRule>& rules, const std::optional<SaveRoots>& roots) {
    return scan_save_files(rules, roots).files;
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
    if (!data_dir) return "cloud-backups";
    return *data_dir / "cloud-backups" / keep_id_characters(user_id) / keep_id_characters(game_id);
}

// A missing, unopenable or unparsable file gives a default state, the same as for a game with no
// state stored yet.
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

void save_cloud_sync_state(const CloudSyncTarget& target, const CloudSyncState& state) {
    const auto path = cloud_state_path(target.data_dir, target.user_id, target.game_id);
    if (!path) return;
    std::error_code ignored;
    // The error can be ignored: if the directory is not there, the write below fails and that
    // failure is logged.
    fs::create_directories(path->parent_path(), ignored);
    fs::path temp = *path;
    temp += ".tmp";
    if (auto written = base::write_file_atomically(*path, temp, json::write_json(state), 0644); !written) {
        logger().warn({{"game_id", target.game_id}}, "Cloud sync state not saved: {}", written.error().message());
    }
}

// ---------------------------------------------------------------------------------------------------
// The slot of one (user, game): claims in order.

struct CloudSyncClaim::Ticket {
    std::string key;
    // Set while wait_turn() waits for the ticket to reach the front.
    std::move_only_function<void()> resume;
};

namespace {

struct Slot {
    // In the order the claims were made; the front ticket has the turn.
    std::deque<CloudSyncClaim::Ticket*> queue;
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

// Called with the registry locked. Dropping empty slots keeps the map from growing with every game
// ever synced; the iterator, and any reference into the slot, may be dead afterwards.
void forget_if_idle(SlotRegistry& reg, std::unordered_map<std::string, Slot>::iterator it) {
    if (it->second.queue.empty()) reg.slots.erase(it);
}

}  // namespace

std::string slot_key(std::string_view user_id, std::string_view game_id) {
    // The ids as the state file names them: ids that share a file share a slot.
    return keep_id_characters(user_id) + "/" + keep_id_characters(game_id);
}

CloudSyncClaim claim_cloud_sync(std::string_view user_id, std::string_view game_id) {
    auto ticket = std::make_shared<CloudSyncClaim::Ticket>();
    ticket->key = slot_key(user_id, game_id);
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    // The place in line is taken here, not in wait_turn(), so turns follow the order of the claims
    // even if a later claim starts waiting first.
    reg.slots[ticket->key].queue.push_back(ticket.get());
    return CloudSyncClaim(std::move(ticket));
}

// The queue points to the ticket and not to the claim, so moving a claim keeps its place in line.
CloudSyncClaim::CloudSyncClaim(CloudSyncClaim&& other) noexcept : m_ticket(std::move(other.m_ticket)) {}

CloudSyncClaim& CloudSyncClaim::operator=(CloudSyncClaim&& other) noexcept {
    if (this != &other) {
        release();
        m_ticket = std::move(other.m_ticket);
    }
    return *this;
}

CloudSyncClaim::~CloudSyncClaim() {
    release();
}

bool CloudSyncClaim::has_turn() const {
    // A claim without a ticket, such as one moved from or released, has nothing to wait for.
    if (!m_ticket) return true;
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    const auto it = reg.slots.find(m_ticket->key);
    return it != reg.slots.end() && !it->second.queue.empty() && it->second.queue.front() == m_ticket.get();
}

asio::awaitable<void> CloudSyncClaim::wait_turn() {
    if (!m_ticket) co_return;
    auto executor = co_await asio::this_coro::executor;
    Ticket* ticket = m_ticket.get();
    auto initiate = [ticket, executor](auto handler) {
        // Posts the handler to the waiter's own executor instead of calling it, so release() does
        // not run the waiting coroutine on the stack of whoever gave up the turn.
        auto resume = [executor, handler = std::move(handler)]() mutable {
            asio::post(executor, [handler = std::move(handler)]() mutable { std::move(handler)(); });
        };
        auto& reg = registry();
        std::unique_lock lock(reg.mutex);
        const auto& queue = reg.slots[ticket->key].queue;
        // The check and the storing of resume happen under one lock. Otherwise the front claim
        // could be released between them, find no resume to call, and leave this one waiting for
        // good.
        if (!queue.empty() && queue.front() == ticket) {
            lock.unlock();
            resume();
            return;
        }
        ticket->resume = std::move(resume);
    };
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(std::move(initiate), asio::use_awaitable);
}

void CloudSyncClaim::release() {
    if (!m_ticket) return;
    // Emptying m_ticket first makes a second release, such as the destructor's after an explicit
    // one, do nothing. The local pointer keeps the ticket alive until it is out of the queue.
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
        // Only a departing front ticket passes the turn on. With A, B and C queued, dropping B
        // resumes nobody; when A goes, C is resumed. If C has not called wait_turn() yet, it has
        // no resume and will find itself at the front when it does.
        if (was_front && !queue.empty() && queue.front()->resume) next = std::exchange(queue.front()->resume, nullptr);
        forget_if_idle(reg, it);
    }
    // Called after the lock is let go, so the executor's code does not run with the registry
    // locked.
    if (next) next();
}

// ---------------------------------------------------------------------------------------------------
// Progress of the uploads under way

namespace {

struct ProgressRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<SentBytes>> uploads;
};

// Never destroyed, as the claims' registry.
ProgressRegistry& progress_registry() {
    static ProgressRegistry* instance = new ProgressRegistry;
    return *instance;
}

}  // namespace

PublishedProgress::PublishedProgress(std::string key, std::uint64_t total)
    : m_key(std::move(key)), m_bytes(std::make_shared<SentBytes>()) {
    // Set before the entry is published under the lock, so a reader that finds the entry also sees
    // its total.
    m_bytes->total = total;
    auto& reg = progress_registry();
    std::lock_guard lock(reg.mutex);
    // A later upload with the same key replaces the entry; the earlier object keeps its own
    // counter through m_bytes.
    reg.uploads[m_key] = m_bytes;
}

PublishedProgress::~PublishedProgress() {
    auto& reg = progress_registry();
    std::lock_guard lock(reg.mutex);
    // The entry is removed only if it is still this object's own: when a newer upload has replaced
    // it, ending the older one must not hide the newer one's progress.
    if (auto it = reg.uploads.find(m_key); it != reg.uploads.end() && it->second == m_bytes) reg.uploads.erase(it);
}

std::optional<UploadProgress> upload_progress(std::string_view user_id, std::string_view game_id) {
    auto& reg = progress_registry();
    std::lock_guard lock(reg.mutex);
    const auto it = reg.uploads.find(slot_key(user_id, game_id));
    if (it == reg.uploads.end()) return std::nullopt;
    // The count is capped at the total: with 120 bytes sent of 100, the caller sees 100 of 100.
    return UploadProgress{std::min(it->second->sent.load(), it->second->total), it->second->total};
}

}  // namespace halvenport::core::content::cloud_sync
