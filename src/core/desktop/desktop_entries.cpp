#include "core/desktop/desktop_entries.hpp"

#include "base/atomic_file.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "core/content/library.hpp"
#include "core/content/safe_paths.hpp"
#include "core/state/config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <system_error>

namespace halvenport::core::desktop {
namespace fs = std::filesystem;

namespace {

// Whether `path` is `dir` or lies below it.
bool lies_under(const fs::path& path, const fs::path& dir) {
    const fs::path relative = path.lexically_normal().lexically_relative(dir.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

fs::path canonical_or_same(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto desktop_entries_log = base::module_logger<"halvenport::core::installer">;

constexpr std::array kLauncherIconSizes = {"256x256", "128x128", "64x64", "48x48", "32x32"};

// Creates `target` anew (0666 less the umask) and writes all of `bytes`. Whatever had the name goes first:
// a link left there (in a game's folder, or anywhere another program writes) is never written through.
std::expected<void, std::error_code> write_file(const fs::path& target, std::string_view bytes) {
    auto created = base::create_exclusively(target, 0666);
    if (!created) return std::unexpected(created.error());
    if (auto written = base::write_all(created->get(), bytes); !written) return written;
    if (::close(created->release()) != 0) return std::unexpected(std::error_code(errno, std::system_category()));
    return {};
}

// Entries are marked executable, as desktops expect of launchers on the user's desktop; best effort.
void make_executable(const fs::path& file) {
    std::error_code ignored;
    if (fs::exists(file, ignored)) fs::permissions(file, static_cast<fs::perms>(0755), ignored);
}

std::expected<void, std::error_code> write_entry_file(const fs::path& target, std::string_view text) {
    auto written = write_file(target, text);
    if (written) make_executable(target);
    return written;
}

std::expected<void, std::error_code> make_directories(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(ec);
    return {};
}

std::string path_text(const fs::path& path) {
    return base::decode_lossy_utf8(path.native());
}

void run_cache_program(const std::vector<std::string>& argv) {
    // The caches only speed up the desktop's lookups; a missing program changes nothing.
    (void)base::run_quietly(argv, std::chrono::seconds(60));
}

// The value of one `KEY="value"` line of user-dirs.dirs, with a leading $HOME expanded.
std::optional<fs::path> user_dir_entry(const fs::path& file, std::string_view key, const fs::path& home) {
    std::ifstream in(file);
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        std::string_view text = base::trim(line);
        if (text.empty() || text.front() == '#') continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || base::trim(text.substr(0, equals)) != key) continue;
        std::string_view value = base::trim(text.substr(equals + 1));
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unescaped += value[i];
        }
        if (unescaped == "$HOME") {
            found = home;
        } else if (unescaped.starts_with("$HOME/")) {
            found = home / unescaped.substr(6);
        } else if (!unescaped.empty() && unescaped.front() == '/') {
            found = fs::path(unescaped);
        }
    }
    return found;
}

}  // namespace

bool desktop_integration_enabled() {
    return !base::active_profile().has_value();
}

fs::path user_bin_dir() {
    if (auto value = base::env_text("XDG_BIN_HOME"); value && fs::path(*value).is_absolute()) return fs::path(*value);
    if (auto home = base::home_dir()) return *home / ".local" / "bin";
    return fs::path("./bin");
}

std::optional<fs::path> running_appimage() {
    const auto appimage = base::env_text("APPIMAGE");
    if (!appimage || appimage->empty()) return std::nullopt;
    const fs::path image(*appimage);
    std::error_code ec;
    if (!image.is_absolute() || !fs::is_regular_file(image, ec)) return std::nullopt;

    const auto exe = base::current_executable();
    if (!exe) return std::nullopt;
    if (fs::equivalent(*exe, image, ec)) return image;
    const auto appdir = base::env_text("APPDIR");
    if (!appdir || appdir->empty() || !fs::path(*appdir).is_absolute()) return std::nullopt;
    if (lies_under(canonical_or_same(*exe), canonical_or_same(fs::path(*appdir)))) return image;
    return std::nullopt;
}

fs::path installed_launcher_path() {
    return user_bin_dir() / (running_appimage() ? "halvenport.AppImage" : "halvenport");
}

fs::path launcher_executable_path() {
    if (auto image = running_appimage()) return *image;
    if (auto exe = base::current_executable()) return *exe;
    return installed_launcher_path();
}

std::optional<fs::path> applications_dir() {
    if (auto data = base::data_base_dir()) return *data / "applications";
    return std::nullopt;
}

std::optional<fs::path> autostart_dir() {
    if (auto config = base::config_base_dir()) return *config / "autostart";
    return std::nullopt;
}

std::optional<fs::path> icon_theme_root() {
    if (auto data = base::data_base_dir()) return *data / "icons" / "hicolor";
    return std::nullopt;
}

std::optional<fs::path> desktop_dir() {
    const auto home = base::home_dir();
    const auto config = base::config_base_dir();
    if (!home || !config) return std::nullopt;
    return user_dir_entry(*config / "user-dirs.dirs", "XDG_DESKTOP_DIR", *home);
}

std::expected<void, std::error_code> write_launcher_icon(const fs::path& directory) {
    if (!desktop_integration_enabled()) return {};
    if (auto made = make_directories(directory); !made) return made;
    const auto png = launcher_icon_png();
    return write_file(directory / "halvenport.png",
                      std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

std::string quoted_exec_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string escaped_entry_value(std::string_view value) {
    const std::string text = base::decode_lossy_utf8(value);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::expected<void, std::error_code> write_launcher_desktop_entry(const fs::path& target, const fs::path& executable,
                                                                  std::string_view extra_argument) {
    if (!desktop_integration_enabled()) return {};
    std::string exec = quoted_exec_argument(path_text(executable));
    if (!extra_argument.empty()) {
        exec += ' ';
        exec += extra_argument;
    }
    std::string icon = "halvenport";
    if (auto root = icon_theme_root()) {
        const fs::path png = *root / "256x256" / "apps" / "halvenport.png";
        std::error_code ec;
        if (fs::exists(png, ec)) icon = path_text(png);
    }
    const std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Halvenport\n"
        "Comment=Halvenport - Official Game Launcher by Orvek Studios\n"
        "Exec=" +
        escaped_entry_value(exec) +
        "\n"
        "Icon=" +
        escaped_entry_value(icon) +
        "\n"
        "Terminal=false\n"
        "Categories=Game;\n"
        "StartupWMClass=halvenport\n"
        "StartupNotify=true\n";
    return write_entry_file(target, text);
}

std::expected<void, std::error_code> set_autostart(const fs::path& executable, bool enabled) {
    if (!desktop_integration_enabled()) return {};
    const auto dir = autostart_dir();
    if (!dir) return {};
    if (!enabled) {
        std::error_code ignored;
        fs::remove(*dir / "halvenport.desktop", ignored);
        return {};
    }
    if (auto made = make_directories(*dir); !made) return made;
    return write_launcher_desktop_entry(*dir / "halvenport.desktop", executable, "--silent");
}

std::expected<void, std::error_code> create_menu_entry(const fs::path& executable) {
    if (!desktop_integration_enabled()) return {};
    const auto dir = applications_dir();
    if (!dir) return {};
    if (auto made = make_directories(*dir); !made) return made;
    return write_launcher_desktop_entry(*dir / "halvenport.desktop", executable, {});
}

void remove_menu_entry() {
    if (!desktop_integration_enabled()) return;
    const auto dir = applications_dir();
    if (!dir) return;
    std::error_code ec;
    if (fs::remove(*dir / "halvenport.desktop", ec) && !ec) refresh_desktop_database(*dir);
}

std::expected<void, std::error_code> create_desktop_shortcut(const fs::path& executable) {
    if (!desktop_integration_enabled()) return {};
    std::optional<fs::path> dir = desktop_dir();
    if (!dir) {
        const auto home = base::home_dir();
        if (!home) return {};
        dir = *home / "Desktop";
    }
    std::error_code ec;
    if (!fs::is_directory(*dir, ec)) return {};
    return write_launcher_desktop_entry(*dir / "Halvenport.desktop", executable, {});
}

void remove_desktop_shortcuts() {
    if (!desktop_integration_enabled()) return;
    const auto dir = desktop_dir();
    if (!dir) return;
    for (const char* name : {"Halvenport.desktop", "Halvenport.lnk", "Halvenport.command"}) {
        std::error_code ignored;
        fs::remove(*dir / name, ignored);
    }
}

void refresh_desktop_database(const fs::path& applications) {
    run_cache_program({"update-desktop-database", applications.string()});
}

void refresh_icon_cache(const fs::path& theme_root) {
    run_cache_program({"gtk-update-icon-cache", "-f", "-t", theme_root.string()});
}

void install_desktop_integration(bool start_with_system, bool menu_shortcut) {
    if (!desktop_integration_enabled()) return;
    const fs::path executable = launcher_executable_path();
    if (auto data = base::data_base_dir()) {
        const fs::path root = *data / "icons" / "hicolor";
        for (const char* size : kLauncherIconSizes) (void)write_launcher_icon(root / size / "apps");
        (void)write_launcher_icon(*data / "pixmaps");
        if (menu_shortcut) {
            const fs::path applications = *data / "applications";
            if (make_directories(applications)) {
                (void)write_launcher_desktop_entry(applications / "halvenport.desktop", executable, {});
                refresh_desktop_database(applications);
            }
        }
        refresh_icon_cache(root);
    }
    (void)set_autostart(executable, start_with_system);
}

namespace {

// The first argument with `prefix`: true only for exactly "true" or "1" after it.
std::optional<bool> flag_argument(const std::vector<std::string>& args, std::string_view prefix) {
    for (const auto& arg : args) {
        if (!arg.starts_with(prefix)) continue;
        const std::string_view value = std::string_view(arg).substr(prefix.size());
        return value == "true" || value == "1";
    }
    return std::nullopt;
}

}  // namespace

void apply_installer_choices(state::config::LauncherConfig& settings, const std::vector<std::string>& args) {
    if (auto autostart = flag_argument(args, "--autostart=")) settings.start_with_system = *autostart;
    if (auto auto_update = flag_argument(args, "--auto-update=")) settings.auto_update = *auto_update;
    settings.setup_completed = true;
}

std::expected<void, std::string> apply_installer_options(const std::vector<std::string>& args) {
    state::config::LauncherConfig settings = state::config::load_config();
    apply_installer_choices(settings, args);
    if (auto saved = state::config::save_config(settings); !saved) return std::unexpected(saved.error().message);
    // An AppImage's entry names the image, not the mount it runs from.
    if (auto written = set_autostart(launcher_executable_path(), settings.start_with_system); !written)
        return std::unexpected(written.error().message());
    desktop_entries_log().info({{"autostart", settings.start_with_system ? "true" : "false"},
                                {"auto_update", settings.auto_update ? "true" : "false"}},
                               "Installer options applied");
    return {};
}

namespace {

constexpr std::array kGameIconSizes = {"256x256", "128x128", "64x64", "48x48", "32x32", "16x16"};

std::string_view bytes_of(std::span<const unsigned char> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// An id the Exec line can carry bare; any other is quoted.
bool is_bare_exec_argument(std::string_view id) {
    return !id.empty() && std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool is_png_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    return in.read(signature, sizeof signature) && std::string_view(signature, 8) == "\x89PNG\r\n\x1a\n";
}

// A picture's bytes, read whole; nothing for a file that cannot be read or is larger than any icon is.
std::optional<std::string> read_small_binary(const fs::path& file) {
    constexpr std::uintmax_t kMaxIconBytes = 16u << 20;
    std::error_code ec;
    if (const auto size = fs::file_size(file, ec); ec || size > kMaxIconBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string game_entry_text(const std::string& game_id, const std::string& display_name, const fs::path& executable,
                            const std::string& icon) {
    std::string exec = quoted_exec_argument(path_text(executable)) + " --launch ";
    exec += is_bare_exec_argument(game_id) ? game_id : quoted_exec_argument(game_id);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           escaped_entry_value(display_name) +
           "\n"
           "Comment=" +
           escaped_entry_value("Jogar " + display_name + " através do Halvenport") +
           "\n"
           "Exec=" +
           escaped_entry_value(exec) +
           "\n"
           "Icon=" +
           escaped_entry_value(icon) +
           "\n"
           "Terminal=false\n"
           "Categories=Game;\n"
           "StartupWMClass=" +
           escaped_entry_value(game_id) +
           "\n"
           "StartupNotify=true\n";
}

// The first icon candidate that exists: the game's own pictures, then the theme's icon of the id.
std::optional<fs::path> find_game_icon(const fs::path& game_dir, const fs::path& theme_icon) {
    const fs::path candidates[] = {
        game_dir / "assets" / "icon.png",
        game_dir / "assets" / "branding" / "emberfold_icon.png",
        game_dir / "assets" / "icons" / "emberfold_256.png",
        game_dir / "assets" / "thumbnail.png",
        game_dir / "icon.png",
        theme_icon,
    };
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (fs::exists(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

// The built-in picture of the catalogue's own game, in every size and under its legacy name too.
void write_builtin_game_icon(const fs::path& theme_root, const std::string& game_id, const fs::path& game_dir) {
    const std::string_view png = bytes_of(game_icon_png());
    for (const char* size : kGameIconSizes) {
        const fs::path dir = theme_root / size / "apps";
        (void)make_directories(dir);
        (void)write_file(dir / (game_id + ".png"), png);
        (void)write_file(dir / "brindlemoor-client.png", png);
    }
    if (make_directories(game_dir / "assets")) (void)write_file(game_dir / "assets" / "icon.png", png);
}

}  // namespace

std::expected<void, std::error_code> write_game_desktop_entry(const std::string& game_id,
                                                              const std::string& display_name,
                                                              const fs::path& game_dir) {
    if (!desktop_integration_enabled()) return {};
    if (!content::is_plain_game_id(game_id) || game_id == "halvenport") {
        // "halvenport" would replace the launcher's own menu entry.
        desktop_entries_log().warn({{"game_id", game_id}}, "No desktop entry for a game whose id cannot name one");
        return {};
    }
    const fs::path executable = launcher_executable_path();
    const auto applications = applications_dir();
    const auto theme_root = icon_theme_root();
    if (!applications || !theme_root) return {};

    (void)make_directories(*applications);
    const fs::path theme_icon = *theme_root / "256x256" / "apps" / (game_id + ".png");
    std::optional<fs::path> icon_file = find_game_icon(game_dir, theme_icon);
    if (!icon_file && game_id == "emberfold") {
        write_builtin_game_icon(*theme_root, game_id, game_dir);
        icon_file = theme_icon;
    }
    // The entry names the icon after the id, so a picture found in the game goes into the theme.
    if (icon_file && *icon_file != theme_icon && is_png_file(*icon_file)) {
        // Copied as its bytes, so a link left at the theme's name is replaced rather than written through.
        if (auto picture = read_small_binary(*icon_file); picture && make_directories(theme_icon.parent_path()))
            (void)write_file(theme_icon, *picture);
    }
    const std::string icon = icon_file ? game_id : path_text(*theme_root / "256x256" / "apps" / "halvenport.png");

    const std::string text = game_entry_text(game_id, display_name, executable, icon);
    const fs::path entry = *applications / (game_id + ".desktop");
    if (auto written = write_file(entry, text); !written) return written;
    for (const std::string& legacy :
         {"halvenport-" + game_id + ".desktop", std::string("brindlemoor-client.desktop")}) {
        std::error_code ignored;
        fs::remove(*applications / legacy, ignored);
    }
    make_executable(entry);

    // A game called "Halvenport" would replace the launcher's own desktop shortcut.
    if (const auto desktop = desktop_dir();
        desktop && is_plain_file_name(display_name) && display_name != "Halvenport") {
        std::error_code ec;
        if (fs::is_directory(*desktop, ec)) (void)write_entry_file(*desktop / (display_name + ".desktop"), text);
    }

    refresh_desktop_database(*applications);
    refresh_icon_cache(*theme_root);
    return {};
}

void refresh_game_desktop_entries(const state::config::LauncherConfig& config,
                                  const std::vector<api::GameEntry>& catalog) {
    for (const auto& game : catalog) {
        if (!content::is_plain_game_id(game.id)) continue;
        const fs::path dir = content::game_install_dir(config, game.id);
        std::error_code ec;
        if (!fs::exists(dir / content::kInstalledMarkerName, ec)) continue;
        (void)write_game_desktop_entry(game.id, game.name, dir);
    }
}

}  // namespace halvenport::core::desktop
