// The downloads page's queue and recently completed lists. The controller's one active download is the
// only one that runs; a download set aside for another game's waits here, in order, and the first that
// waits starts by itself once the active one ends.

#include "library/library_controller.hpp"

#include "core/content/progress.hpp"
#include "library/downloads_state.hpp"
#include "library/library_controller_parts.hpp"
#include "library/library_rows.hpp"
#include "ui/qt_text.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace halvenport::library {

using namespace detail;

namespace {

// The card of a game whose download waits for the active one.
const CardView& waiting_card() {
    static const CardView view =
        card("Na fila de download", "Começa quando o download em andamento terminar.", "download", "BAIXAR AGORA");
    return view;
}

}  // namespace

void LibraryController::set_aside(ActiveDownload download) {
    const bool waits = !download.paused;
    library_controller_log().info({{"game_id", download.game_id}}, "Download queued (waiting: {})", waits);
    download.ticket.release();
    // A run still waiting for an earlier run of its game never starts now: nothing of it will report back.
    if (m_waiting_run && m_waiting_run->serial == download.serial) {
        m_waiting_run.reset();
        download.task_running = false;
    }
    // A paused or failed download keeps the card that says so.
    if (waits) {
        download.paused = true;
        show(download.game_id, InstallState::Paused, waiting_card());
    }
    m_queue.insert(m_queue.begin(), QueuedDownload{std::move(download), waits});
    write_queue();
}

std::optional<LibraryController::ActiveDownload> LibraryController::take_queued(const std::string& game_id) {
    const auto found = std::ranges::find(m_queue, game_id, [](const QueuedDownload& q) { return q.download.game_id; });
    if (found == m_queue.end()) return std::nullopt;
    ActiveDownload download = std::move(found->download);
    m_queue.erase(found);
    write_queue();
    return download;
}

bool LibraryController::is_queued(const std::string& game_id) const {
    return std::ranges::any_of(m_queue, [&](const QueuedDownload& q) { return q.download.game_id == game_id; });
}

bool LibraryController::has_waiting() const {
    return std::ranges::any_of(m_queue, &QueuedDownload::waits);
}

void LibraryController::start_next_queued() {
    while (!m_download) {
        const auto next = std::ranges::find_if(m_queue, &QueuedDownload::waits);
        if (next == m_queue.end()) return;
        const std::string game_id = next->download.game_id;
        const auto& fresh = card_of(game_id).prepared;
        begin_download(game_id, fresh ? fresh : next->download.prepared);
        if (m_download && m_download->game_id == game_id) return;
        // Refused (the game runs, or its files are being checked or moved): it stays listed for the user.
        for (QueuedDownload& queued : m_queue)
            if (queued.download.game_id == game_id) queued.waits = false;
        write_queue();
    }
}

bool LibraryController::queued_run_stopped(std::uint64_t serial, const core::content::InstallOutcome& outcome) {
    const auto found = std::ranges::find(m_queue, serial, [](const QueuedDownload& q) { return q.download.serial; });
    if (found == m_queue.end()) return false;
    found->download.task_running = false;
    if (outcome.kind != core::content::InstallOutcome::Kind::Finished) return true;
    // It installed the game before it saw the pause: nothing is left to fetch.
    const ActiveDownload finished = std::move(found->download);
    m_queue.erase(found);
    write_queue();
    library_controller_log().info({{"game_id", finished.game_id}}, "Game download finished");
    record_installed(finished.game_id, finished.name, *finished.prepared);
    return true;
}

void LibraryController::write_queue() {
    QList<DownloadListItem> rows;
    for (const QueuedDownload& queued : m_queue) {
        const ActiveDownload& download = queued.download;
        DownloadListItem row;
        row.game_id = qtext(download.game_id);
        row.name = download.name;
        // A waiting one takes the page's own line.
        if (!queued.waits)
            row.detail = download.failed ? QStringLiteral("Download interrompido") : QStringLiteral("Download pausado");
        row.trailing_text = qtext(core::content::format_download_size(download.shown_bytes)) + QStringLiteral(" / ") +
                            qtext(core::content::format_download_size(download.prepared->pending_bytes));
        rows.append(std::move(row));
    }
    const auto count = static_cast<int>(rows.size());
    m_downloads->download_queue().set_rows(std::move(rows));
    m_downloads->set_download_queue_count(count);
}

void LibraryController::forget_completed(const std::string& game_id) {
    std::erase_if(m_completed, [&](const CompletedDownload& done) { return done.game_id == game_id; });
    write_completed();
}

void LibraryController::write_completed() {
    QList<DownloadListItem> rows;
    for (const CompletedDownload& done : m_completed) {
        DownloadListItem row;
        row.game_id = qtext(done.game_id);
        row.name = done.name;
        rows.append(std::move(row));
    }
    const auto count = static_cast<int>(rows.size());
    m_downloads->completed_downloads().set_rows(std::move(rows));
    m_downloads->set_completed_download_count(count);
}

}  // namespace halvenport::library
