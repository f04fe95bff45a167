#pragma once

// The launcher's place on the Linux desktop: where its executable lives and is installed to.

#include <filesystem>
#include <optional>

namespace halvenport::core {

// XDG_BIN_HOME when absolute, else ~/.local/bin; "./bin" when there is no home. Creates nothing.
std::filesystem::path user_bin_dir();

// The AppImage the launcher runs from: APPIMAGE when it names an existing regular file by an
// absolute path and the running executable is that file or lies under APPDIR. A value left in the
// environment by another AppImage's terminal does not count.
std::optional<std::filesystem::path> running_appimage();

// Where the launcher is installed for the user: the user bin directory with "halvenport.AppImage"
// when running from an AppImage, else with "halvenport".
std::filesystem::path installed_launcher_path();

// The program the desktop entries start: the AppImage, else the running executable, else the
// installed path.
std::filesystem::path launcher_executable_path();

}  // namespace halvenport::core
