#include "base/paths.hpp"

#include "base/text.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace halvenport::base {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppDir = "halvenport";

}  // namespace

std::optional<fs::path> home_dir() {
    if (auto home = env_text("HOME"); home && !home->empty()) return fs::path(*home);
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
        return fs::path(pw->pw_dir);
    return std::nullopt;
}

namespace {

// An XDG base directory: the variable when it holds an absolute path, else HOME joined with the fallback.
std::optional<fs::path> xdg_base(const char* variable, std::string_view fallback) {
    if (auto value = env_text(variable); value && fs::path(*value).is_absolute()) return fs::path(*value);
    if (auto home = home_dir()) return *home / fallback;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> filter_profile_name(std::string_view raw) {
    std::string name;
    for (const char c : trim(raw)) {
        if (name.size() == 32) break;
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (allowed) name.push_back(c);
    }
    if (name.empty()) return std::nullopt;
    return name;
}

const std::optional<std::string>& active_profile() {
    static const std::optional<std::string> profile = [] -> std::optional<std::string> {
        auto raw = env_text("HALVENPORT_PROFILE");
        if (!raw) return std::nullopt;
        return filter_profile_name(*raw);
    }();
    return profile;
}

std::optional<fs::path> data_base_dir() {
    return xdg_base("XDG_DATA_HOME", ".local/share");
}

std::optional<fs::path> config_base_dir() {
    return xdg_base("XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> cache_base_dir() {
    return xdg_base("XDG_CACHE_HOME", ".cache");
}

std::optional<fs::path> launcher_data_dir() {
    auto base = data_base_dir();
    if (!base) return std::nullopt;
    return *base / kAppDir;
}

namespace {

// The file a link in `path`'s place names, through every link after it (a loop stops after 40); `path`
// itself when it is no link. A target that does not exist yet is where the file will be.
fs::path through_file_links(fs::path path) {
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
        fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
    }
    return path;
}

fs::path named_config_path() {
    if (auto path = env_text("HALVENPORT_CONFIG_PATH")) return fs::path(*path);
    auto base = config_base_dir();
    if (!base) return fs::path("launcher_config.json");
    fs::path dir = *base / kAppDir;
    if (const auto& profile = active_profile()) dir = dir / "profiles" / *profile;
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir / "config.json";
}

}  // namespace

fs::path config_path() {
    // The file's own folder holds its temporaries, its locks and what lies beside it, whatever folder a
    // link to it lies in: every start reaching the file decides in one place, and a save keeps the link.
    return through_file_links(named_config_path());
}

std::optional<fs::path> standard_logs_dir() {
    auto data = launcher_data_dir();
    if (!data) return std::nullopt;
    return *data / "logs";
}

fs::path logs_dir() {
    if (auto path = env_text("HALVENPORT_LOGS_DIR")) return fs::path(*path);
    auto dir = standard_logs_dir();
    if (!dir) return fs::path("./logs");
    if (const auto& profile = active_profile()) *dir = *dir / "profiles" / *profile;
    return *dir;
}

std::expected<void, std::string> ensure_private_dir(const fs::path& dir) {
    // mkdir never follows a link in the last place, and creates nothing where anything already is.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(std::string("it cannot be made: ") + std::strerror(errno));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // With O_DIRECTORY a link fails as "not a directory" too.
        struct stat found {};
        if (error == ELOOP || (::lstat(dir.c_str(), &found) == 0 && S_ISLNK(found.st_mode)))
            return std::unexpected(std::string("it is a link"));
        if (error == ENOTDIR) return std::unexpected(std::string("it is not a folder"));
        return std::unexpected(std::string("it cannot be opened: ") + std::strerror(error));
    }
    struct stat info {};
    std::expected<void, std::string> result;
    // Checked and changed through the descriptor: whatever is put at the path meanwhile is never touched.
    if (::fstat(fd, &info) != 0) {
        result = std::unexpected(std::string("it cannot be read: ") + std::strerror(errno));
    } else if (info.st_uid != ::geteuid()) {
        result = std::unexpected(std::string("it belongs to another user"));
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        result = std::unexpected(std::string("its mode cannot be made 0700: ") + std::strerror(errno));
    }
    ::close(fd);
    return result;
}

fs::path game_log_path(std::string_view game_id) {
    std::string name;
    name.reserve(game_id.size() + 4);
    for (std::size_t i = 0; i < game_id.size();) {
        const auto c = static_cast<unsigned char>(game_id[i]);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        name.push_back(keep ? static_cast<char>(c) : '_');
        // A multi-byte character becomes one '_': skip its continuation bytes.
        ++i;
        if (c >= 0xC0) {
            while (i < game_id.size() && (static_cast<unsigned char>(game_id[i]) & 0xC0) == 0x80) ++i;
        }
    }
    name += ".log";
    return logs_dir() / "games" / name;
}

}  // namespace halvenport::base
