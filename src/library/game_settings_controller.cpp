/*
 * Runs the per-game properties windows: launch options, local files, size on disk and beta
 * branches. The controller keeps one slot per game id and reuses its window only for the same
 * account; a GameWindow serves one window's callbacks. Slow work leaves the UI thread and comes
 * back through posted jobs, which are checked against the current showing, a serial number or the
 * window's existence before they write. Branch switches are serialised, and the latest one wins.
 * The window state keeps its GameWindow alive, so deleting the state ends both.
 */
#include "library/game_settings_controller.hpp"

#include "api/records/content.hpp"
#include "app/scoped_window.hpp"
#include "app/session_posts.hpp"
#include "base/format.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "core/content/beta_branches.hpp"
#include "core/content/content_api.hpp"
#include "core/content/launch_options.hpp"
#include "core/content/library.hpp"
#include "core/content/manifest.hpp"
#include "core/content/safe_paths.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/config.hpp"
#include "library/game_settings_window_state.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "ui/bind.hpp"
#include "ui/kept_by.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"
#include "ui/web_links.hpp"
#include "ui/window_raise.hpp"
#include "ui/windows.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace halvenport::library {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto game_settings_controller_log = base::module_logger<"halvenport::handlers::game_settings">;

using ui::path_text;

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The beta the signed-in account chose for the game; "" for none.
std::string signed_in_branch(const core::state::config::LauncherConfig& config, const std::string& game_id) {
    const auto own = core::state::config::signed_in_settings(config);
    const auto found = own.betas.find(game_id);
    return found != own.betas.end() ? found->second.branch : std::string();
}

// What one showing of a window owns: the access codes accepted in it. A hidden window that is opened
// again gets a fresh one, and results meant for the earlier showing are dropped.
struct Showing {
    std::mutex codes_mutex;
    std::map<std::string, std::string, std::less<>> unlocked_codes;
};

const QString kSizePending = QStringLiteral("Calculando...");

}  // namespace

// One game's window, its callbacks' shared data, and the order of its branch switches.
class GameWindow : public std::enable_shared_from_this<GameWindow> {
public:
    // Must run on the UI thread: the constructing thread is recorded and usable() compares against
    // it. The session is kept weakly so that an open window does not prolong it; the separate flag
    // remembers that there was one.
    GameWindow(std::string game_id, GameSettingsWindowState* window, LibraryState* library,
               std::shared_ptr<const GameSettingsMainWindowLinks> host, GameSettingsLinks links,
               core::state::secrets::Vault* vault, const std::shared_ptr<const app::Session>& made_for)
        : m_game_id(std::move(game_id)),
          m_thread(QThread::currentThread()),
          m_window(window),
          m_library(library),
          m_host(std::move(host)),
          m_links(std::move(links)),
          m_vault(vault),
          m_made_for(made_for),
          m_for_account(made_for != nullptr) {}

    // The gate for results and reuse: right thread, state still existing, and not dropped. The
    // last test matters because a dropped state lives on until the event loop deletes it.
    bool usable() const { return m_thread == QThread::currentThread() && !m_window.isNull() && !m_dropped; }
    GameSettingsWindowState* window() const { return m_window.data(); }

    void connect();
    void open();
    // Hides and deletes the window: what was typed in it goes, and results of the showing it had land
    // nowhere; the next account's opening makes a new one.
    void drop();

private:
    // Runs `job` on the UI thread if this window still exists and `showing` is still its showing.
    template <class F>
    void post(const std::shared_ptr<Showing>& showing, F job) {
        // Both the window and the showing are captured weakly and looked up again on the UI
        // thread. A request sent before the window was closed and reopened finds another m_showing
        // there, and its answer is discarded.
        base::post_to_ui(
            [weak = weak_from_this(), weak_showing = std::weak_ptr<Showing>(showing), job = std::move(job)]() mutable {
                auto self = weak.lock();
                auto current = weak_showing.lock();
                if (!self || !self->usable() || !current || current != self->m_showing) return;
                job(*self, *self->window());
            });
    }

    // The account the window was made for while it is the signed-in one: what its clicks act for. None
    // for a window made signed out, or once its account has left (account_left()).
    std::shared_ptr<const app::Session> session() const {
        auto held = m_made_for.lock();
        return held && held->scope().live() ? held : nullptr;
    }
    // Stays false for a window made signed out, which has no account to lose. For the others it
    // turns true when the session object is gone or its scope has ended.
    bool account_left() const { return m_for_account && !session(); }

    QString notice() const;
    void start_size_walk(const fs::path& dir);
    void apply_installed_size_text(std::uint64_t serial, const QString& text);
    void close_window();
    void minimize_window();
    void save(const QString& text, bool show_console);
    void open_logs_folder();
    void browse_local_files();
    void verify();
    void move();
    void come_back_after_move(LibraryState& library);
    void refresh_betas();
    void verify_beta_code(const QString& code);
    void change_beta_branch(const QString& name);
    void apply_branch_change(const std::string& name);

    // Guards one switch at a time; a switch asked for later supersedes one still waiting.
    struct BranchSwitches {
        std::mutex running;
        // Serial of the newest switch asked for. It is raised on the UI thread and read on a
        // worker, hence atomic.
        std::atomic<std::uint64_t> latest{0};
    };

    std::string m_game_id;
    QThread* m_thread;
    QPointer<GameSettingsWindowState> m_window;
    QPointer<LibraryState> m_library;
    std::shared_ptr<const GameSettingsMainWindowLinks> m_host;
    GameSettingsLinks m_links;
    core::state::secrets::Vault* m_vault;
    std::shared_ptr<Showing> m_showing = std::make_shared<Showing>();
    // Counts size walks; a result carrying an older number than this is ignored.
    std::uint64_t m_size_serial = 0;
    // Shared, so a worker waiting on the mutex keeps both members alive even after the window is
    // gone.
    std::shared_ptr<BranchSwitches> m_switches = std::make_shared<BranchSwitches>();
    // Brings this window back once the main window's move dialog it opened closes.
    QMetaObject::Connection m_move_return;
    std::weak_ptr<const app::Session> m_made_for;
    // Needed beside m_made_for because an empty weak pointer alone cannot tell a window made
    // signed out from one whose account has left.
    bool m_for_account = false;
    // Dropped with its account: the window goes at the next turn of the loop and takes nothing more.
    bool m_dropped = false;
};

namespace {

std::expected<GameSettingsWindowState*, std::string> create_window_state(QQmlEngine* engine) {
    if (engine == nullptr) return std::unexpected(std::string("no QML engine"));
    // The engine is the parent, so the state goes with it at the latest. C++ ownership is set
    // before QML sees the object, which keeps the JavaScript garbage collector from deleting it.
    auto* state = new GameSettingsWindowState(engine);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    auto created =
        ui::create_window(*engine, QStringLiteral("qrc:/Halvenport/Library/qml/GameSettingsWindow.qml"), state);
    if (!created) {
        // No window took charge of the state, so it is deleted here instead of lingering under the
        // engine until shutdown.
        delete state;
        return std::unexpected(created.error());
    }
    state->attach_window(created->release());
    return state;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Helpers

QString maintenance_notice(const app::game_session::GameActivity& games,
                           const core::content::ContentActivity* activity) {
    // A running game is reported first, even when a download is busy as well. An empty result
    // means that maintenance may start, and a null activity counts as no content work.
    if (games.busy()) return ui::qtext(core::content::kGameRunningText);
    if (activity != nullptr && (activity->downloading_game() || activity->verifying_game() || activity->moving_game()))
        return ui::qtext(core::content::kBusyWithDownloadText);
    return {};
}

// Adds up the lengths of regular files with an explicit stack instead of recursion, so depth costs
// no call stack. Symbolic links count as nothing and a folder that cannot be opened adds 0: a
// 100-byte file, a subfolder holding 50 bytes and a link to a large file give 150. A missing
// folder gives 0. It blocks on the disk, so start_size_walk runs it on a worker.
std::uint64_t installed_size(const fs::path& dir) {
    std::uint64_t total = 0;
    std::vector<fs::path> pending{dir};
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        DIR* listing = ::opendir(current.c_str());
        if (listing == nullptr) continue;
        // Lets the entries be examined relative to the open folder, without building a full path
        // for each file. The descriptor belongs to the listing and ends with closedir, so it is
        // not closed separately.
        const int fd = ::dirfd(listing);
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = entry->d_type;
            struct stat info {};
            bool have_info = false;
            // Some file systems do not report the entry type while listing, so it is asked for
            // here. The answer is kept, which spares regular files a second call below.
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
                have_info = true;
                // Sockets, devices and other special entries are lumped with links here, since
                // neither branch below takes that type.
                type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_LNK;
            }
            if (type == DT_DIR) {
                pending.push_back(current / entry->d_name);
            } else if (type == DT_REG) {
                if (!have_info && ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
                // Checked again because the entry may have been replaced between the listing and
                // this call; only a regular file's size means bytes of content.
                if (S_ISREG(info.st_mode)) total += static_cast<std::uint64_t>(info.st_size);
            }
        }
        ::closedir(listing);
    }
    return total;
}

void open_in_file_manager(base::Runtime* runtime, std::shared_ptr<ui::Toasts> toasts, const fs::path& dir) {
    ui::open_on_desktop(runtime, std::move(toasts), {ui::DesktopItem::folder, dir.string()});
}

// ---------------------------------------------------------------------------------------------------
// Opening

void GameWindow::connect() {
    // Call once a shared_ptr owns this object, as shared_from_this fails inside the constructor.
    // That is why the controller connects in a separate step.
    GameSettingsWindowState& w = *m_window;
    const auto self = shared_from_this();
    w.on_close_window().set_handler(ui::bind(self, &GameWindow::close_window));
    w.on_minimize_window().set_handler(ui::bind(self, &GameWindow::minimize_window));
    w.on_save_game_properties().set_handler(ui::bind(self, &GameWindow::save));
    w.on_open_logs_folder().set_handler(ui::bind(self, &GameWindow::open_logs_folder));
    w.on_browse_local_files().set_handler(ui::bind(self, &GameWindow::browse_local_files));
    w.on_verify_game_files().set_handler(ui::bind(self, &GameWindow::verify));
    w.on_move_install_folder().set_handler(ui::bind(self, &GameWindow::move));
    w.on_refresh_betas().set_handler(ui::bind(self, &GameWindow::refresh_betas));
    w.on_verify_beta_code().set_handler(ui::bind(self, &GameWindow::verify_beta_code));
    w.on_change_beta_branch().set_handler(ui::bind(self, &GameWindow::change_beta_branch));
}

// Only hides. The state and its showing stay, so an answer still under way can land in the hidden
// window until open() or drop() replaces the showing.
void GameWindow::close_window() {
    if (QQuickWindow* window = m_window->window()) window->hide();
}

void GameWindow::drop() {
    // Makes a second drop harmless and guarantees a live state for the steps below.
    if (!usable()) return;
    QObject::disconnect(m_move_return);
    // Replaced before anything else is torn down: jobs already queued by post() compare against
    // this pointer and now find a different one.
    m_showing = std::make_shared<Showing>();
    close_window();
    // Set after hiding and before the deferred deletion, so find_usable() refuses this entry
    // during the turns in which the state still exists.
    m_dropped = true;
    GameSettingsWindowState& w = *m_window;
    // Deletion waits for the event loop, and until then QML could still raise a callback. The
    // handlers taking arguments have other types, so they are cleared one by one after this loop.
    for (auto* slot :
         {&w.on_close_window(), &w.on_minimize_window(), &w.on_open_logs_folder(), &w.on_browse_local_files(),
          &w.on_verify_game_files(), &w.on_move_install_folder(), &w.on_refresh_betas()})
        slot->clear_handler();
    w.on_save_game_properties().clear_handler();
    w.on_verify_beta_code().clear_handler();
    w.on_change_beta_branch().clear_handler();
    // The state owns its window, and the state keeps this entry.
    w.deleteLater();
}

void GameWindow::minimize_window() {
    if (QQuickWindow* window = m_window->window()) window->showMinimized();
}

void GameWindow::open_logs_folder() {
    const fs::path log_file = base::game_log_path(m_game_id);
    if (log_file.has_parent_path()) open_in_file_manager(m_links.runtime, m_host->toasts, log_file.parent_path());
}

QString GameWindow::notice() const {
    return maintenance_notice(*m_links.games, m_links.content_activity.get());
}

// Fills the window from the configuration and the disk, then brings it to the front. It serves a
// first opening, a reopening and a refresh of a visible window, such as the return from the move
// dialog. Only the first two start a new showing; a refresh keeps accepted codes, listed betas and
// the current tab.
void GameWindow::open() {
    GameSettingsWindowState& w = *m_window;
    QQuickWindow* qwindow = w.window();
    const bool was_visible = qwindow != nullptr && qwindow->isVisible();
    if (!was_visible) {
        // A window that was closed comes back as a new one would.
        m_showing = std::make_shared<Showing>();
        w.betas().set_rows({});
        w.set_beta_code({});
        w.set_betas_busy(false);
    }

    // Everything taken from the configuration is copied out in a single read, so the values belong
    // together. The disk and the window are touched only after that read has ended.
    struct Facts {
        QString name;
        core::state::config::GameLaunchSettings settings;
        std::string branch;
        fs::path install_dir;
        QString notice;
    };
    const std::optional<api::GameEntry> game = m_links.catalogue->find(m_game_id);
    const Facts facts = m_links.config->read([&](const core::state::config::LauncherConfig& config) {
        Facts f;
        // A game the catalogue does not know is shown under its id.
        f.name = utf8(game ? game->name : m_game_id);
        if (const auto found = config.game_settings.find(m_game_id); found != config.game_settings.end())
            f.settings = found->second;
        f.branch = signed_in_branch(config, m_game_id);
        f.install_dir = core::content::game_install_dir(config, m_game_id);
        f.notice = notice();
        return f;
    });
    const auto marker = core::content::read_installed_marker(facts.install_dir);
    const fs::path log_file = base::game_log_path(m_game_id);
    // No stored choice is shown as "default", the same name change_beta_branch() takes for going
    // back to the public version. Stored "" gives "default"; stored "beta2" gives "beta2".
    const QString branch = facts.branch.empty() ? QStringLiteral("default") : utf8(facts.branch);
    QString free_space;
    if (const auto space = base::disk_space_at(facts.install_dir))
        free_space = utf8(
            fmt::format("{} livres de {}", base::format_bytes(space->available), base::format_bytes(space->total)));

    w.set_game_id(utf8(m_game_id));
    w.set_game_name(facts.name);
    w.set_active_branch(branch);
    w.set_selected_branch(branch);
    w.set_beta_status({});
    w.set_launch_options(utf8(facts.settings.launch_options));
    w.set_show_console(facts.settings.show_console);
    w.set_save_error({});
    w.set_save_status({});
    w.set_log_path(path_text(log_file));
    w.set_console_off_hint(false);
    w.set_installed(marker.has_value());
    w.set_installed_version(marker ? QStringLiteral("v") + utf8(marker->version) : QString());
    w.set_install_location(path_text(facts.install_dir));
    w.set_free_space(free_space);
    w.set_maintenance_notice(facts.notice);
    // Set before the walk starts, so the previous opening's size is not shown as current while the
    // new one is being counted.
    w.set_size_on_disk(kSizePending);

    start_size_walk(facts.install_dir);

    if (!was_visible) w.set_selected_tab(0);
    // The state can exist without a window. The fields above are then filled anyway, but there is
    // nothing to raise.
    if (qwindow == nullptr) {
        game_settings_controller_log().error("Falha ao mostrar GameSettingsWindow: {}", "no window");
        return;
    }
    ui::bring_to_front(*qwindow);
}

void GameWindow::start_size_walk(const fs::path& dir) {
    // Each opening takes the next number. If walk 1 ends after walk 2 has started, the member is
    // already 2 and the text of walk 1 is dropped, so a slow early walk cannot overwrite a newer
    // figure.
    const std::uint64_t serial = ++m_size_serial;
    // The worker gets a weak handle and its own copy of the path, since the window may be gone
    // before a large folder has been counted.
    m_links.runtime->spawn_blocking([weak = weak_from_this(), serial, dir] {
        QString text = QString::fromStdString(base::format_bytes(installed_size(dir)));
        base::post_to_ui([weak, serial, text = std::move(text)] {
            if (auto self = weak.lock()) self->apply_installed_size_text(serial, text);
        });
    });
}

void GameWindow::apply_installed_size_text(std::uint64_t serial, const QString& text) {
    // Only the walk of the latest opening writes its result.
    if (!usable() || m_size_serial != serial) return;
    m_window->set_size_on_disk(text);
}

// ---------------------------------------------------------------------------------------------------
// General and files tabs

void GameWindow::save(const QString& text, bool show_console) {
    GameSettingsWindowState& w = *m_window;
    const std::string trimmed = text.trimmed().toStdString();
    // Parsed only to refuse bad input before anything is written; what gets stored is the trimmed
    // text itself. On failure the old success message is cleared, so error and status are never
    // shown together.
    if (auto parsed = core::content::launch_options::parse_launch_options(trimmed); !parsed) {
        w.set_save_error(utf8(fmt::format("Opções inválidas: {}", parsed.error())));
        w.set_save_status({});
        return;
    }
    // The window says how the save went once the file is written.
    const auto answer = [window = m_window, game_id = m_game_id, show_console](const core::state::SaveResult& saved) {
        base::post_to_ui([window, game_id, show_console, saved] {
            if (window.isNull()) return;
            if (!saved) {
                window->set_save_error(utf8(fmt::format("Não foi possível salvar: {}", saved.error().message)));
                return;
            }
            game_settings_controller_log().info(
                {{"game_id", game_id}, {"show_console", show_console ? "true" : "false"}}, "Game properties saved");
            window->set_save_error({});
            window->set_save_status(QStringLiteral("Configurações salvas."));
        });
    };
    m_links.settings.change(
        *m_vault,
        [&](core::state::config::LauncherConfig& config) {
            auto& all = config.game_settings;
            const auto found = all.find(m_game_id);
            // An older file's beta waits here for the account that takes it.
            const bool keeps_beta = found != all.end() && (!found->second.legacy_branch.empty() ||
                                                           !found->second.legacy_branch_code_fallback.empty());
            // Default values need no entry. Text of three spaces with the console off trims to ""
            // and removes the entry; with the console on, an entry with empty options is kept. An
            // entry still carrying an older beta is updated instead of removed.
            if (!keeps_beta && trimmed.empty() && !show_console) {
                if (found != all.end()) all.erase(found);
            } else {
                // Creates the entry when there is none; otherwise only these two fields change and
                // the rest of the entry stays.
                auto& entry = all[m_game_id];
                entry.launch_options = trimmed;
                entry.show_console = show_console;
            }
        },
        answer);
}

void GameWindow::browse_local_files() {
    // Read at the click, not taken from the window, since the game may have been moved after the
    // window was filled.
    const fs::path dir = m_links.config->read([&](const core::state::config::LauncherConfig& config) {
        return core::content::game_install_dir(config, m_game_id);
    });
    std::error_code ec;
    open_in_file_manager(m_links.runtime, m_host->toasts, fs::absolute(dir, ec));
}

void GameWindow::verify() {
    GameSettingsWindowState& w = *m_window;
    // Asked again at the click: a game or download may have started after open() filled in the
    // notice. A refusal refreshes the notice shown and starts nothing.
    if (const QString refused = notice(); !refused.isEmpty()) {
        w.set_maintenance_notice(refused);
        return;
    }
    LibraryState* library = m_library.data();
    if (library == nullptr) return;
    if (m_host->show_library_page) m_host->show_library_page();
    // The order counts: check_game_files() is given no game id, so this game has to be selected
    // before it is called.
    library->invoke_select_game(utf8(m_game_id));
    library->check_game_files();
    if (m_host->raise_main_window) m_host->raise_main_window();
}

void GameWindow::move() {
    GameSettingsWindowState& w = *m_window;
    if (const QString refused = notice(); !refused.isEmpty()) {
        w.set_maintenance_notice(refused);
        return;
    }
    LibraryState* library = m_library.data();
    if (library == nullptr) return;
    // Opened before come_back_after_move() runs, because that method looks at the dialog's state
    // to decide whether there is a return to wait for.
    library->invoke_open_move_install(utf8(m_game_id));
    if (m_host->raise_main_window) m_host->raise_main_window();
    come_back_after_move(*library);
}

// The move runs in the main window's dialog, so the main window comes over this one; once that dialog
// closes (moved, failed or given up) this window comes back in front, showing where the game is now,
// unless the user closed or minimised it meanwhile or the dialog went on to another game. Queued: the
// dialog closes before the move's record ends and the library takes the new place, which this reads.
void GameWindow::come_back_after_move(LibraryState& library) {
    // At most one return is pending per window; moving twice in a row must not bring it back
    // twice.
    QObject::disconnect(m_move_return);
    // The library may not have opened the dialog, or may be showing it for another game. Without
    // this test the window would wait for the closing of a dialog that is not its own.
    if (!library.move_install_open() || library.move_game_id() != utf8(m_game_id)) return;
    // The window state is the context object, so the connection ends with it. The lambda holds
    // only weak handles and does not prolong the life of either side.
    m_move_return = QObject::connect(
        &library, &LibraryState::move_install_open_changed, m_window.data(),
        [weak = weak_from_this(), library = QPointer<LibraryState>(&library)] {
            const auto self = weak.lock();
            // The signal reports opening as well as closing, and delivery is queued, so the state
            // is read now. If the dialog is open again, the connection stays and waits for the
            // next change.
            if (!self || library.isNull() || library->move_install_open()) return;
            // From here on the dialog has closed, so the wait is over whether or not the window
            // comes back.
            QObject::disconnect(self->m_move_return);
            if (!self->usable() || library->move_game_id() != utf8(self->m_game_id)) return;
            const QQuickWindow* window = self->m_window->window();
            if (window == nullptr || !window->isVisible() || window->visibility() == QWindow::Minimized) return;
            self->open();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------------
// Betas

namespace {

// The content routes of the window's session, or of nobody (no session header) for a window made signed out.
core::content::ContentApiClient content_api_of(const GameSettingsLinks& links,
                                               const std::shared_ptr<const app::Session>& session) {
    // With a session, the client comes from the session itself; otherwise one is built for the
    // configured address alone.
    if (session) return core::content::new_content_api_client(session->client(links.content_client));
    const std::string api_url =
        links.config->read([](const core::state::config::LauncherConfig& config) { return config.api_url; });
    return core::content::new_content_api_client(api::api_client_for(api_url, links.content_client));
}

QList<library::BetaItem> branch_rows(const std::vector<api::BranchInfo>& branches, const std::string& stored_branch) {
    QList<library::BetaItem> rows;
    for (const auto& branch : branches) rows.append(beta_item(branch));
    // The server's list may lack a private beta that was unlocked earlier, so the stored choice is
    // added at the end. Listed "a" and "b" with "c" stored give three rows; with "b" stored, or
    // nothing, there are two.
    const QString stored = utf8(stored_branch);
    if (!stored.isEmpty() &&
        std::ranges::none_of(rows, [&](const library::BetaItem& row) { return row.name == stored; })) {
        library::BetaItem row;
        row.details = QStringLiteral("Liberada com código de acesso");
        row.label = stored + QStringLiteral(" · beta privada");
        row.name = stored;
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace

void GameWindow::refresh_betas() {
    GameSettingsWindowState& w = *m_window;
    // Read before the request and handed to the task by value, so the row added for a private beta
    // reflects the choice at the time of the click.
    const std::string branch = m_links.config->read(
        [&](const core::state::config::LauncherConfig& config) { return signed_in_branch(config, m_game_id); });
    const auto session = this->session();
    // Asked before the busy flag is raised, because no answer would come to lower it again.
    if (!session || !session->has_token()) {
        w.set_beta_status(QStringLiteral("Entre na sua conta para ver as betas."));
        return;
    }
    w.set_betas_busy(true);
    // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
    // copied into the coroutine's frame, whereas captures would live in this local lambda, which
    // is gone by the first resumption.
    auto task = [](std::shared_ptr<GameWindow> self, std::shared_ptr<Showing> showing,
                   core::content::ContentApiClient api, std::string game_id,
                   std::string stored_branch) -> asio::awaitable<void> {
        auto listed = co_await core::content::fetch_beta_branches(std::move(api), game_id);
        self->post(showing, [outcome = std::move(listed), stored_branch](GameWindow&, GameSettingsWindowState& win) {
            win.set_betas_busy(false);
            // On failure the rows already listed stay as they were; only the status text changes.
            if (!outcome) {
                win.set_beta_status(QStringLiteral("Não foi possível carregar as betas: ") +
                                    utf8(outcome.error().detailed()));
                return;
            }
            win.betas().set_rows(branch_rows(*outcome, stored_branch));
        });
    };
    m_links.runtime->spawn(task(shared_from_this(), m_showing, content_api_of(m_links, session), m_game_id, branch));
}

void GameWindow::verify_beta_code(const QString& typed) {
    // A code typed for an account that has left is never checked with the next one's token.
    if (account_left()) return;
    GameSettingsWindowState& w = *m_window;
    const std::string trimmed = typed.trimmed().toStdString();
    // Lowered by the answer. If the window is closed and reopened meanwhile, that answer is
    // dropped and open() lowers the flag instead.
    w.set_betas_busy(true);
    auto task = [](std::shared_ptr<GameWindow> self, std::shared_ptr<Showing> showing,
                   core::content::ContentApiClient api, std::string game_id,
                   std::string access_code) -> asio::awaitable<void> {
        auto checked = co_await core::content::check_beta_code(std::move(api), game_id, access_code);
        // This job also holds the showing itself, to reach its codes. Being alive is therefore not
        // enough for it to run: the comparison with m_showing in post() is what drops a late
        // answer.
        self->post(showing, [outcome = std::move(checked), accepted_code = std::move(access_code), showing](
                                GameWindow&, GameSettingsWindowState& win) {
            win.set_betas_busy(false);
            if (!outcome) {
                win.set_beta_status(utf8(outcome.error().detailed()));
                return;
            }
            const QString name = utf8(outcome->name);
            {
                std::lock_guard lock(showing->codes_mutex);
                // Filed under the branch name the server returned, which is the name
                // change_beta_branch() looks up. A newer code for the same branch replaces the
                // earlier one.
                showing->unlocked_codes[outcome->name] = accepted_code;
            }
            // The unlocked beta must appear once. Its old row is left out and the new one goes
            // last: rows "a", "b", "c" and a code for "b" give "a", "c", "b".
            QList<library::BetaItem> rows;
            for (const auto& row : win.betas().rows())
                if (row.name != name) rows.append(row);
            library::BetaItem unlocked = beta_item(*outcome);
            unlocked.label = name + QStringLiteral(" · beta privada");
            rows.append(std::move(unlocked));
            win.betas().set_rows(std::move(rows));
            // Only preselects the row. The active branch and the stored choice change once the
            // user confirms and change_beta_branch() runs.
            win.set_selected_branch(name);
            win.set_beta_code({});
            win.set_beta_status(
                QStringLiteral("Código aceito: beta \"%1\" liberada. Clique em Usar esta versão.").arg(name));
        });
    };
    m_links.runtime->spawn(task(shared_from_this(), m_showing, content_api_of(m_links, session()), m_game_id, trimmed));
}

void GameWindow::change_beta_branch(const QString& name_text) {
    const std::string name = name_text.toStdString();
    // A running download writes the files of the branch it started with; it is asked again at the
    // click, as the download may have started after the window opened.
    const auto downloading = [activity = m_links.content_activity, game_id = m_game_id] {
        // Only a download of this very game holds the switch back; other games' downloads do not
        // matter, and without an activity record nothing counts as downloading.
        return activity && activity->downloading_game() == game_id;
    };
    if (downloading()) {
        game_settings_controller_log().info({{"game_id", m_game_id}, {"branch", name}},
                                            "Beta branch not changed: the game is downloading");
        if (GameSettingsWindowState* w = m_window.data())
            w->set_beta_status(ui::qtext(core::content::kBusyWithDownloadText));
        return;
    }
    std::optional<std::string> code;
    {
        // Copied out here because the worker does not see the showing. A branch for which no code
        // was accepted in this showing leaves the optional empty.
        std::lock_guard lock(m_showing->codes_mutex);
        if (const auto found = m_showing->unlocked_codes.find(name); found != m_showing->unlocked_codes.end())
            code = found->second;
    }
    // The choice is the account's that made it, whoever is signed in when it is saved.
    const std::string user_id = m_links.config->read([](const core::state::config::LauncherConfig& config) {
        return core::state::config::signed_in_user_id(config);
    });
    // Nobody is signed in, so there is no account to store a choice for, and no switch is numbered
    // or started.
    if (user_id.empty()) return;
    // Numbered on the UI thread, so the numbers follow the order of the clicks whatever order the
    // workers start in.
    const std::uint64_t serial = ++m_switches->latest;
    // The secret store may wait on the desktop (an unlock prompt): it is asked off the UI thread and
    // without the configuration's lock; the entry is then changed and saved under the lock.
    m_links.runtime->spawn_blocking([weak = weak_from_this(), switches = m_switches, serial, name,
                                     access_code = std::move(code), game_id = m_game_id, settings = m_links.settings,
                                     vault = m_vault, user_id] {
        // One switch at a time touches the secret store and the settings. If 1 is still running
        // when 2 and 3 are asked for, 1 finishes, 2 finds the latest number is 3 and gives up, and
        // 3 writes the final choice.
        std::lock_guard running(switches->running);
        // A switch asked for after this one decides the branch.
        if (switches->latest.load() != serial) return;
        const std::string key = core::state::config::beta_code_key(user_id, game_id);
        const bool in_machine_entry = settings.read([&](const core::state::config::LauncherConfig& config) {
            const auto own = core::state::config::account_settings_of(config, user_id);
            const auto found = own.betas.find(game_id);
            return found != own.betas.end() && found->second.code_in_machine_entry;
        });
        // Three outcomes: empty when no code was to be stored, true when the secret store took it,
        // false when it did not. An empty value leaves the code fields of the entry untouched
        // below.
        std::optional<bool> stored;
        if (name == "default")
            vault->delete_vault_secret(key);
        else if (access_code)
            stored = vault->store_vault_secret(key, *access_code);
        // The older form's entry of the machine was this account's code; it is replaced now.
        if (in_machine_entry && (name == "default" || stored))
            core::state::config::forget_machine_beta_code(*vault, game_id);
        settings.change(*vault, [&](core::state::config::LauncherConfig& config) {
            // Looked up by the id captured at the click, so an account change while the secret
            // store was waiting cannot put the choice under someone else.
            core::state::config::AccountSettings* own = core::state::config::account_settings_for(config, user_id);
            if (own == nullptr) return false;
            auto& entry = own->betas[game_id];
            if (name == "default") {
                entry = {};
            } else {
                entry.branch = name;
                // The configuration holds the code itself only when the secret store did not take
                // it; otherwise the fallback is emptied, so an older code does not outlive the
                // switch.
                if (stored) {
                    entry.branch_code_fallback = *stored ? std::string() : *access_code;
                    entry.code_in_machine_entry = false;
                }
            }
            // An entry equal to a fresh one says nothing and is removed. Choosing "default" resets
            // the entry, so it ends here; signed_in_branch() then returns "" and open() shows
            // "default" again.
            if (entry == core::state::config::BetaChoice{}) own->betas.erase(game_id);
            return true;
        });
        // Posted after the change has been made in the settings, so whoever reacts to the new
        // branch reads the new choice.
        base::post_to_ui([weak, name] {
            if (auto self = weak.lock()) self->apply_branch_change(name);
        });
    });
}

void GameWindow::apply_branch_change(const std::string& name) {
    if (m_thread != QThread::currentThread()) return;
    game_settings_controller_log().info({{"game_id", m_game_id}, {"branch", name}}, "Beta branch changed");
    // The state may be gone while this object is still held, so only the window's texts depend on
    // it; the log line and the notice to the main window do not.
    if (GameSettingsWindowState* w = m_window.data()) {
        w->set_active_branch(utf8(name));
        w->set_beta_status(
            name == "default"
                ? QStringLiteral("Voltando para a versão pública. A biblioteca vai mostrar a atualização.")
                : QStringLiteral("Beta \"%1\" escolhida. A biblioteca vai mostrar a atualização.").arg(utf8(name)));
    }
    if (!m_library.isNull() && m_host->branch_changed) m_host->branch_changed(m_game_id);
}

// ---------------------------------------------------------------------------------------------------
// The controller

GameSettingsController::GameSettingsController(LibraryState& library, GameSettingsMainWindowLinks host,
                                               GameSettingsLinks links, core::state::secrets::Vault& vault)
    : m_library(library),
      m_host(std::make_shared<const GameSettingsMainWindowLinks>(std::move(host))),
      m_links(std::move(links)),
      m_vault(vault) {}

// The windows hold plain pointers to the vault and guarded ones to the library, so they are
// deleted before the controller's members go.
GameSettingsController::~GameSettingsController() {
    destroy_windows();
}

// One game's properties window: made in the account's scope it opens for, and dropped with it.
struct GameSettingsController::WindowSlot {
    app::ScopedWindow<GameSettingsWindowState> window;
    // Weak because the window state keeps the entry alive. Once the state is deleted this expires,
    // and find_usable() treats the slot as empty.
    std::weak_ptr<GameWindow> entry;
};

// Says whether the game has a window that can still be used, not whose it is; open() compares the
// account separately.
std::shared_ptr<GameWindow> GameSettingsController::find_usable(const std::string& game_id) const {
    const auto found = m_windows.find(game_id);
    if (found == m_windows.end()) return nullptr;
    auto entry = found->second->entry.lock();
    if (!entry || !entry->usable()) return nullptr;
    return entry;
}

void GameSettingsController::open(const std::string& game_id) {
    // The options menu can raise an empty id; anything else that is not one plain name would make a
    // library folder itself the directory to walk, open and verify.
    if (!core::content::is_plain_game_id(game_id)) {
        game_settings_controller_log().warn("No properties window for an invalid game id");
        return;
    }
    // One window per game and account: another account's (or nobody's) is not this account's to show.
    const auto session = m_links.sessions ? m_links.sessions->current() : nullptr;
    // The slot outlives its windows and is reused for the next one. If creation fails below, it
    // stays behind without a new window and the next opening tries again.
    auto& slot = m_windows[game_id];
    if (!slot) slot = std::make_shared<WindowSlot>();
    // The same account opening the game twice gets its existing window, with what was typed in it.
    // A different account, or nobody after somebody, gets a new one.
    std::shared_ptr<GameWindow> entry = slot->window.belongs_to(session) ? find_usable(game_id) : nullptr;
    if (!entry) {
        // Without an engine callback a null engine is passed on, which create_window_state()
        // answers with an error instead of a window.
        auto created = create_window_state(m_host->engine ? m_host->engine() : nullptr);
        if (!created) {
            game_settings_controller_log().error("Falha ao criar GameSettingsWindow: {}", created.error());
            return;
        }
        entry = std::make_shared<GameWindow>(game_id, *created, &m_library, m_host, m_links, &m_vault, session);
        entry->connect();
        // From here the state owns the entry. Without this the local pointer would be its last
        // owner, and the weak handles in the slot and in the jobs would expire when this function
        // returns.
        ui::keep_with(**created, entry);
        // May already point at the new entry while the old window is being replaced: each drop
        // callback carries its own weak handle, so it drops the window it was made for.
        slot->entry = entry;
        // The window there was (another account's) goes now; this one goes with its account.
        slot->window.make_in(session, *created, {},
                             [weak = std::weak_ptr<GameWindow>(entry)](GameSettingsWindowState*) {
                                 if (const auto held = weak.lock(); held && held->usable()) held->drop();
                             });
    }
    entry->open();
}

GameSettingsWindowState* GameSettingsController::find(const std::string& game_id) const {
    auto entry = find_usable(game_id);
    return entry ? entry->window() : nullptr;
}

void GameSettingsController::destroy_windows() {
    // Moved out first, so the controller already shows no windows while they are being deleted,
    // and nothing run by a deletion can disturb this loop.
    auto windows = std::move(m_windows);
    m_windows.clear();
    for (auto& [id, slot] : windows) {
        // The locked pointer keeps the entry alive while its state is deleted, although the state
        // is what normally owns it. A state already gone gives null, and deleting null does
        // nothing.
        if (auto entry = slot->entry.lock()) delete entry->window();
    }
}

}  // namespace halvenport::library
