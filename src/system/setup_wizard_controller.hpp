#pragma once

// The first-run setup wizard: made on first use and kept, refilled from the configuration each time
// it opens, and serving its five callbacks: the library folder picker, closing, minimising, the
// installation (which stores the choices when it succeeds) and the finish, which hands over to the
// main or the login window.

#include "app/session.hpp"
#include "app/setup_install.hpp"
#include "base/runtime.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"
#include "system/library_folders.hpp"
#include "system/setup_wizard_window_state.hpp"
#include "ui/file_chooser.hpp"

#include <QPointer>
#include <QQmlEngine>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace halvenport::system {

// The installation's stages as `wizard` shows them: posted to the UI thread from the installing
// thread, and dropped once the wizard is gone.
app::SetupStageReport post_stages_to(QPointer<SetupWizardWindowState> wizard);

// What the wizard calls outside itself.
struct SetupWizardLinks {
    std::shared_ptr<ui::FileChooser> file_chooser;
    std::shared_ptr<const app::SessionSource> sessions;
    // A finish with the stored user signed in: the main window shows that user and comes up.
    std::function<void(const core::state::config::LauncherConfig& config)> show_main_window;
    // A finish without: the login window.
    std::function<void()> show_login_window;
    std::function<void(std::string_view reason)> request_shutdown;
    // How long each installation stage stays on screen.
    std::chrono::milliseconds stage_pause{120};
};

class SetupWizardController : public std::enable_shared_from_this<SetupWizardController> {
public:
    // The window is made on `engine`, the installation runs on `runtime`'s blocking pool; `library`
    // belongs to the main window and outlives the controller. The chosen folder is saved through
    // `library`, the other choices through `switches`.
    SetupWizardController(QQmlEngine* engine, core::state::LauncherSwitchesWriter switches, base::Runtime& runtime,
                          LibraryFolders& library, SetupWizardLinks links);

    // Creates the wizard on first use, fills it from the configuration, puts it on step 1 and shows it.
    void open();

    // Brings the wizard to the front while it is shown; false when it is not.
    bool raise_if_shown();

    // The wizard once made, or null.
    SetupWizardWindowState* window() const { return m_window.get(); }

private:
    struct Installation;
    static boost::asio::awaitable<void> run_installation(std::shared_ptr<const Installation> job);

    void connect_window();
    void pick_library_folder();
    void cancel_setup();
    void minimize();
    void start_installation(const QString& folder, bool desktop_shortcut, bool menu_entry, bool autostart,
                            bool auto_update);
    void finish_setup(bool launch_now);
    // After a successful installation, on the UI thread: the choices stored, step 4 and the main
    // window's folder rows.
    void installation_done(const Installation& job);

    QQmlEngine* m_engine;
    core::state::LauncherSwitchesWriter m_switches;
    base::Runtime& m_runtime;
    LibraryFolders& m_library;
    SetupWizardLinks m_links;
    std::unique_ptr<SetupWizardWindowState> m_window;
};

}  // namespace halvenport::system
