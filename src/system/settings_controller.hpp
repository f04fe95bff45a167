#pragma once

// The launcher's settings window: made on first use and kept, refilled from the configuration at
// every opening, and its save and library-folder actions. Everything runs on the UI thread; folder
// pickers answer later through the file chooser, and the autostart entry is written on the runtime.

#include "core/state/config.hpp"
#include "core/state/config_file.hpp"
#include "system/library_folders.hpp"
#include "system/settings_window_state.hpp"
#include "ui/file_chooser.hpp"
#include "ui/toasts.hpp"

#include <QQmlEngine>

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace halvenport::base {
class Runtime;
}

namespace halvenport::system {

// Writes the window's six fields from the configuration, its folder rows from `library` and whether
// the desktop integration applies in this process.
void fill_settings_window(const core::state::config::LauncherConfig& config, LibraryFolders& library,
                          SettingsWindowState& window);

struct SettingsLinks {
    std::shared_ptr<ui::FileChooser> file_chooser;
    // The setup wizard, which the window's button opens.
    std::function<void()> open_setup_wizard;
    // Opens a library folder on the desktop (ui::open_on_desktop, a failure told in the main window).
    std::function<void(const std::string& folder)> open_folder;
    // Writes the autostart entry a save asks for on its blocking pool; without one (tests) the save
    // writes it itself.
    base::Runtime* runtime = nullptr;
};

class SettingsController : public std::enable_shared_from_this<SettingsController> {
public:
    // The window is made on `engine`; `toasts` and `library` belong to the main window and outlive
    // the controller. The library folder typed and the folder buttons change the library folders through
    // `library`; the window's other choices are saved through `switches`.
    SettingsController(QQmlEngine* engine, core::state::LauncherSwitchesWriter switches, ui::Toasts& toasts,
                       LibraryFolders& library, SettingsLinks links);

    // Creates the window when needed, refills it and shows it.
    void open();

    // The window once made, or null.
    SettingsWindowState* window() const { return m_window.get(); }

private:
    void connect_window();
    void toast(const std::string& kind, const std::string& title, const std::string& message,
               const std::string& detail = {});
    // A refusal or failure of what the user did: told in the settings window while it is shown, else (the
    // save hid it) in a toast on the main window.
    void refuse(const std::string& title, const std::string& message, const std::string& detail = {});
    // Clears the last refusal, as an action starts.
    void clear_refusal();
    // A configuration that could not be written.
    void saved_failed(const core::state::config::SaveError& error);
    // A folder change through `edit`, saved by the library when it succeeds; then the window's fields
    // and rows, the main window's rows and the toast.
    void change_folders(
        const std::function<std::expected<void, std::string>(core::state::config::LauncherConfig&)>& edit,
        const std::string& ok_kind, const std::string& ok_title, const std::string& ok_message,
        const std::string& failed_title);
    // Refills the window from the configuration, when it is made.
    void refill_window();

    void close_settings();
    void minimize_settings();
    void launch_setup_wizard();
    void save(const QString& server_url, const QString& install_dir, const QString& extra_args, bool start_with_system,
              bool auto_update);
    void add_folder();
    void browse_install_dir();
    void open_folder(const QString& path);
    void remove_folder(const QString& path);
    void make_default_folder(const QString& path);

    // The autostart entry's wish and its writes, shared with the writes still to run.
    struct AutostartWrites;
    void write_autostart(bool start);

    QQmlEngine* m_engine;
    core::state::LauncherSwitchesWriter m_switches;
    ui::Toasts& m_toasts;
    LibraryFolders& m_library;
    SettingsLinks m_links;
    std::unique_ptr<SettingsWindowState> m_window;
    std::shared_ptr<AutostartWrites> m_autostart;
};

}  // namespace halvenport::system
