#pragma once

// The setup wizard's installation: the game library folder, the launcher copied into the user's bin
// directory, its icon and the desktop, menu and autostart entries the wizard's options ask for. Runs
// on a blocking-pool thread and reports each stage on that thread; showing it is the caller's.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::app {

struct SetupInstallOptions {
    std::filesystem::path library_folder;
    bool desktop_shortcut = true;
    bool menu_entry = true;
    bool autostart = true;
};

// A stage of the installation: its progress (0 to 1) and its status line.
using SetupStageReport = std::function<void(float progress, std::string_view status)>;

// Runs the installation. Each stage goes to `report` and is followed by `pause`, so the user can
// read it. Only the library folder can fail the step: the error reads
// "Não foi possível criar o diretório da biblioteca de jogos: " and the system's reason. Returns the
// launcher executable the entries now start.
std::expected<std::filesystem::path, std::string> run_setup_install(
    const SetupInstallOptions& options, const SetupStageReport& report,
    std::chrono::milliseconds pause = std::chrono::milliseconds(120));

// Puts `source` at `target` and returns what the entries should start: `target` when the copy is in
// place (or `source` already is `target`), else `source`. The copy goes to a sibling temporary file
// first, so a failed copy leaves an existing `target` whole. No `source`: `target`, nothing copied.
std::filesystem::path install_launcher_copy(const std::optional<std::filesystem::path>& source,
                                            const std::filesystem::path& target);

}  // namespace halvenport::app
