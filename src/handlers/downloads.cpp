/*
 * Answers two callbacks of the downloads page through one shared guard. A queued download is
 * handed to the library handler by selecting the game, turning to the library page and then
 * starting it.
 */
#include "handlers/downloads.hpp"

#include "base/module_logger.hpp"
#include "handlers/library.hpp"
#include "ui/main_window_state.hpp"

#include <QPointer>
#include <QThread>

namespace halvenport::handlers::downloads {

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::downloads">;

constexpr int kLibraryPage = 1;
constexpr int kDownloadsPage = 4;

}  // namespace

void register_downloads_callbacks(ui::MainWindowState& win, const HandlerContext& context) {
    const QPointer<ui::MainWindowState> window(&win);
    QThread* const ui_thread = context.ui_thread;
    // Wraps an action so that a call from another thread, or after the window has gone, does
    // nothing.
    auto on = [window, ui_thread](auto action) {
        return [window, ui_thread, action](auto&&... args) {
            if (QThread::currentThread() != ui_thread || window.isNull()) return;
            action(*window, args...);
        };
    };
    win.downloads().on_open_downloads_page().set_handler(on([](ui::MainWindowState& w) {
        log().info("Navigating to Downloads & Updates page");
        w.set_current_page(kDownloadsPage);
    }));
    win.downloads().on_start_queued_download().set_handler(on([](ui::MainWindowState& w, const QString& game_id) {
        log().info("Start game download from queue: {}", game_id.toStdString());
        // start_game_download takes no id, so the game must be selected before the start.
        library::select_game_for_download(w, game_id.toStdString());
        w.set_current_page(kLibraryPage);
        library::start_game_download(w);
    }));
}

}  // namespace halvenport::handlers::downloads
