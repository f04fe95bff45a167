/*
 * Works out which file the launcher runs from and where it is installed, trusting the AppImage
 * variables only when the running executable confirms them, since a child process inherits them
 * from its parent.
 */
#include "core/desktop_entries.hpp"

#include "base/paths.hpp"
#include "base/process.hpp"
#include "base/text.hpp"

#include <system_error>

namespace halvenport::core {
namespace fs = std::filesystem;

namespace {

// Whether `path` is `dir` or lies below it.
bool lies_under(const fs::path& path, const fs::path& dir) {
    // "/mnt/app/usr/x" against "/mnt/app" gives "usr/x", which counts; "/mnt/app2/x" gives
    // "../app2/x", which does not, though the text shares a prefix.
    const fs::path relative = path.lexically_normal().lexically_relative(dir.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

fs::path canonical_or_same(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

}  // namespace

fs::path user_bin_dir() {
    // A relative value is ignored, since it would change meaning with the working directory.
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
    // Holds when the executable is the image file itself, even under another path.
    if (fs::equivalent(*exe, image, ec)) return image;
    const auto appdir = base::env_text("APPDIR");
    if (!appdir || appdir->empty() || !fs::path(*appdir).is_absolute()) return std::nullopt;
    // Both sides are resolved first, so a symbolic link in either path does not spoil the
    // comparison.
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

}  // namespace halvenport::core
