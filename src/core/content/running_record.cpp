/*
 * Keeps track of running games across launcher restarts by storing one JSON file per game and
 * checking it against /proc. identify_process takes the start time and boot id of a live pid, and
 * such an identity sits in each record that write() stores. Later read() parses the folder and
 * asks still_runs, which identifies the same pid afresh and compares, to sort the files into
 * running and stale. Deleting is a separate step: read() changes nothing on the disk.
 */
#include "core/content/running_record.hpp"

#include "base/atomic_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

namespace halvenport::core::content::running {

namespace fs = std::filesystem;

namespace {

// Reads until the stream ends rather than by file size, since files under /proc report size 0. An
// empty file gives an empty string, not nullopt: inserting no characters marks only `text` as
// failed, which is not checked.
std::optional<std::string> read_small_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

const std::string& current_boot_id() {
    // The boot id cannot change while this process lives, so one read is enough; a function-local
    // static is initialised once even when several threads call first.
    static const std::string id = [] {
        std::string text = read_small_file("/proc/sys/kernel/random/boot_id").value_or("");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }();
    return id;
}

// The fields of /proc/<pid>/stat after the command's name, which may itself hold spaces and
// parentheses: it ends at the last ')'. The first of them is field 3 (the state).
std::vector<std::string_view> stat_fields_after_name(std::string_view stat) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> fields;
    // With "42 (a) b) S 1 ..." the last ')' leads to the fields "S" and "1"; the first one would
    // make "b)" the state and shift the rest by one.
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return fields;
    std::string_view rest = stat.substr(close + 1);
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(" \n");
        fields.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    return fields;
}

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x", an empty field and a value too large for T give
    // nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct StatLine {
    char state = '?';
    pid_t parent = 0;
    std::uint64_t start_ticks = 0;
};

std::optional<StatLine> read_stat(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto text = read_small_file(fs::path("/proc") / std::to_string(pid) / "stat");
    if (!text) return std::nullopt;
    const auto fields = stat_fields_after_name(*text);
    // Field 3 is index 0, field 4 (the parent) index 1, field 22 (the start time) index 19.
    if (fields.size() < 20 || fields[0].size() != 1) return std::nullopt;
    const auto parent = number<pid_t>(fields[1]);
    const auto start = number<std::uint64_t>(fields[19]);
    if (!parent || !start) return std::nullopt;
    return StatLine{.state = fields[0][0], .parent = *parent, .start_ticks = *start};
}

// The game id as a file name: letters, digits and "-" kept, anything else "_".
std::string file_name_of(std::string_view game_id) {
    std::string name;
    for (const char c : game_id) {
        // Plain ASCII ranges do not depend on the locale. "my.game/2" becomes "my_game_2.json", so
        // a '/' in an id cannot lead out of the folder.
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        name.push_back(keep ? c : '_');
    }
    return name + ".json";
}

}  // namespace

std::optional<ProcessIdentity> identify_process(pid_t pid) {
    const auto stat = read_stat(pid);
    // A zombie has ended: only its parent's reaping is left.
    if (!stat || stat->state == 'Z' || stat->state == 'X') return std::nullopt;
    struct stat owner {};
    if (::stat((fs::path("/proc") / std::to_string(pid)).c_str(), &owner) != 0 || owner.st_uid != ::getuid())
        return std::nullopt;
    return ProcessIdentity{.pid = pid, .start_ticks = stat->start_ticks, .boot_id = current_boot_id()};
}

bool still_runs(const ProcessIdentity& process) {
    // The stored pid is 64 bits wide and comes from a file. Without the upper bound the cast could
    // land on another process: with a 32-bit pid_t, 4294967297 would become 1.
    if (process.pid <= 0 || process.pid > std::numeric_limits<pid_t>::max()) return false;
    const auto now = identify_process(static_cast<pid_t>(process.pid));
    return now && now->start_ticks == process.start_ticks && now->boot_id == process.boot_id;
}

bool descends_from(pid_t pid, pid_t root) {
    // A bounded walk: a chain of parents ends at init long before this.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        if (pid == root) return true;
        const auto stat = read_stat(pid);
        // A process that ends during the walk breaks the chain, and the answer is then no.
        if (!stat) return false;
        pid = stat->parent;
    }
    // The loop stops before it tests pid 1, so this comparison is what lets a `root` of 1 match.
    return pid == root;
}

RunningGameRecords RunningGameRecords::beside(const fs::path& config_path) {
    fs::path dir = config_path;
    // Extends the file name instead of adding a component: "/p/a.json" becomes "/p/a.json.games".
    dir += ".games";
    return RunningGameRecords(std::move(dir));
}

fs::path RunningGameRecords::path_of(std::string_view game_id) const {
    return m_dir / file_name_of(game_id);
}

std::expected<void, std::error_code> RunningGameRecords::write(const RunningGameRecord& record) const {
    std::error_code error;
    fs::create_directories(m_dir, error);
    if (error) return std::unexpected(error);
    const fs::path target = path_of(record.game_id);
    fs::path temp = target;
    // The extension is now ".tmp", so read() passes over a temporary file that was left behind.
    temp += ".tmp";
    return base::write_file_atomically(target, temp, json::write_json_pretty(record), 0600);
}

void RunningGameRecords::remove(const std::string& game_id, const ProcessIdentity& process) const {
    const fs::path path = path_of(game_id);
    const auto text = read_small_file(path);
    if (!text) return;
    const auto record = json::read_json_record<RunningGameRecord>(*text);
    // A record that does not parse names no other process to protect, so it falls through and is
    // removed.
    if (record && (record->process.pid != process.pid || record->process.start_ticks != process.start_ticks)) return;
    std::error_code ignored;
    fs::remove(path, ignored);
}

RunningGameRecords::Found RunningGameRecords::read() const {
    Found found;
    std::error_code error;
    // The error_code overloads keep a missing folder from throwing: the result is then empty. An
    // error midway ends the loop with what was found so far.
    for (fs::directory_iterator it(m_dir, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() != ".json") continue;
        const auto text = read_small_file(path);
        if (!text) {
            found.stale.push_back(path);
            continue;
        }
        auto record = json::read_json_record<RunningGameRecord>(*text);
        if (record && !record->game_id.empty() && still_runs(record->process)) {
            found.running.push_back(std::move(*record));
        } else {
            found.stale.push_back(path);
        }
    }
    return found;
}

}  // namespace halvenport::core::content::running
