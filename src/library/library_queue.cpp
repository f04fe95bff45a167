// The downloads page's queue and recently completed lists. The controller's one active download is the
// only one that runs; a download set aside for another game's waits here, in order, and the first that
// waits starts by itself once the active one ends, while the account it was started for is signed in. A
// partial download found on disk is the paused download, or listed as paused behind the one there is. Each
// account sees only its own downloads here.

#include "library/library_controller.hpp"

#include "core/content/installer.hpp"
#include "core/content/library.hpp"
#include "core/content/progress.hpp"
#include "core/content/safe_paths.hpp"
#include "library/downloads_state.hpp"
#include "library/library_controller_parts.hpp"
#include "library/library_rows.hpp"
#include "ui/qt_text.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // A paused or failed download keeps the card that says so. Another account's card is not the one shown:
    // it is kept for when that account is back.
    std::optional<CardView> shown = card_of(download.game_id).view;
    if (waits) {
        download.paused = true;
        shown = waiting_card();
        if (for_current_account(download)) show(download.game_id, InstallState::Paused, waiting_card());
    }
    m_queue.insert(m_queue.begin(), QueuedDownload{std::move(download), waits, false, std::move(shown)});
    write_queue();
}

std::optional<LibraryController::ActiveDownload> LibraryController::take_queued(const std::string& game_id) {
    // Another account's download of the game is that account's to resume or cancel.
    const auto found = std::ranges::find_if(m_queue, [&](const QueuedDownload& q) {
        return q.download.game_id == game_id && for_current_account(q.download);
    });
    if (found == m_queue.end()) return std::nullopt;
    ActiveDownload download = std::move(found->download);
    m_queue.erase(found);
    write_queue();
    return download;
}

bool LibraryController::is_queued(const std::string& account, const std::string& game_id) const {
    return std::ranges::any_of(m_queue, [&](const QueuedDownload& q) {
        return q.download.game_id == game_id && q.download.account == account;
    });
}

bool LibraryController::kept_for_another_account(const std::string& game_id, const std::string& account) const {
    const auto another = [&](const ActiveDownload& download) {
        return download.game_id == game_id && download.account != account;
    };
    return (m_download && another(*m_download)) ||
           std::ranges::any_of(m_queue, [&](const QueuedDownload& q) { return another(q.download); });
}

std::string LibraryController::account_id() const {
    const auto session = m_links.sessions->current();
    return session ? session->user_id() : std::string();
}

bool LibraryController::for_current_account(const ActiveDownload& download) const {
    // A download of nobody (none starts without an account now) is never listed, started or resumed.
    return !download.account.empty() && download.account == account_id();
}

bool LibraryController::waits_now(const QueuedDownload& queued) const {
    // Another account's downloads wait for it to sign in again.
    return queued.waits && for_current_account(queued.download);
}

bool LibraryController::has_waiting() const {
    return std::ranges::any_of(m_queue, [&](const QueuedDownload& q) { return waits_now(q); });
}

void LibraryController::start_next_queued() {
    while (!m_download) {
        const auto next = std::ranges::find_if(m_queue, [&](const QueuedDownload& q) { return waits_now(q); });
        if (next == m_queue.end()) return;
        const std::string game_id = next->download.game_id;
        const auto& fresh = card_of(game_id).prepared;
        // Waiting only while its account is the signed-in one: started with that account's own session.
        begin_download(game_id, fresh ? fresh : next->download.prepared, m_links.sessions->current());
        if (m_download && m_download->game_id == game_id) return;
        // Refused (the game runs, or its files are being checked or moved): it stays listed for the user.
        for (QueuedDownload& queued : m_queue)
            if (queued.download.game_id == game_id) queued.waits = false;
        write_queue();
    }
}

void LibraryController::drop_unowned_queued(const core::state::config::LauncherConfig& config) {
    // Only once the list is known, and only for the account it is of.
    if (!config.auth_user || !config.auth_user->owned_game_ids) return;
    const std::string& account = config.auth_user->id;
    const std::vector<std::string>& owned = *config.auth_user->owned_game_ids;
    // A list asked for before the download began may predate the purchase it follows: it says nothing
    // about the game, and nothing is deleted on its word.
    const auto unowned = [&](const ActiveDownload& download) {
        return download.account == account && config.auth_user_reply > download.asked_before &&
               std::ranges::find(owned, download.game_id) == owned.end();
    };
    std::vector<ActiveDownload> dropped;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (!unowned(it->download)) {
            ++it;
            continue;
        }
        dropped.push_back(std::move(it->download));
        it = m_queue.erase(it);
    }
    // The active download too, paused or interrupted or running: resumed, it would install a game no card
    // reaches. Not while its run puts the files in place, which it finishes whatever it is told: looked at
    // again if it stops short of it.
    const bool active_dropped = m_download && !m_download->committing && unowned(*m_download);
    if (dropped.empty() && !active_dropped) return;
    // Said once the staged files are gone, as it says.
    const auto told = [](const ActiveDownload& download) {
        return ui::Toast{
            "warning",
            "!",
            "Download cancelado",
            download.name.toStdString() + " não está mais na sua biblioteca. Os arquivos temporários foram excluídos.",
            "",
            {},
            {}};
    };
    for (ActiveDownload& download : dropped) {
        library_controller_log().info({{"game_id", download.game_id}},
                                      "Queued download dropped: the game is not owned");
        ui::Toast toast = told(download);
        drop_download(std::move(download), std::move(toast));
    }
    if (active_dropped) {
        library_controller_log().info({{"game_id", m_download->game_id}}, "Download dropped: the game is not owned");
        ui::Toast toast = told(*m_download);
        drop_download(*std::exchange(m_download, std::nullopt), std::move(toast));
        write_cancelled_download();
        m_downloads->set_download_game_name({});
        m_downloads->set_download_status_line({});
        m_downloads->set_download_detail_line({});
    }
    write_queue();
    if (active_dropped) start_next_queued();
}

bool LibraryController::queued_run_stopped(std::uint64_t serial, const core::content::InstallOutcome& outcome) {
    const auto found = std::ranges::find(m_queue, serial, [](const QueuedDownload& q) { return q.download.serial; });
    if (found == m_queue.end()) return false;
    found->download.task_running = false;
    const std::string game_id = found->download.game_id;
    if (outcome.kind == core::content::InstallOutcome::Kind::Finished) {
        // It installed the game before it saw the pause: nothing is left to fetch.
        const ActiveDownload finished = std::move(found->download);
        m_queue.erase(found);
        write_queue();
        library_controller_log().info({{"game_id", finished.game_id}}, "Game download finished");
        record_installed(finished);
    }
    // A run of another account's that waited for this one to stop goes now.
    start_waiting_run(game_id);
    return true;
}

void LibraryController::account_changed() {
    const std::string account = account_id();
    // The same account signing in again keeps what it sees.
    if (std::exchange(m_shown_account, account) == account) return;
    // A launch request was the previous account's.
    m_run_when_listed.reset();
    if (m_download && !for_current_account(*m_download)) set_aside_for_its_account();
    drop_account_cards();
    write_queue();
    write_completed();
    show_queued_cards();
    bring_back_paused();
    start_next_queued();
}

void LibraryController::drop_account_cards() {
    for (auto& [game_id, entry] : m_cards) {
        GameCard kept;
        kept.look_again = entry.look_again;
        kept.damaged = std::move(entry.damaged);
        entry = std::move(kept);
    }
}

void LibraryController::show_queued_cards() {
    for (const QueuedDownload& queued : m_queue) {
        if (!for_current_account(queued.download)) continue;
        GameCard& entry = card_of(queued.download.game_id);
        entry.prepared = queued.download.prepared;
        show(queued.download.game_id, InstallState::Paused, queued.card.value_or(waiting_card()));
    }
}

void LibraryController::set_aside_for_its_account() {
    ActiveDownload download = *std::exchange(m_download, std::nullopt);
    library_controller_log().info({{"game_id", download.game_id}}, "Download kept for its account, which signed out");
    // A running one stops where it is; its staging stays, and it goes on from there when its account is back.
    if (!download.paused) download.handle.pause->store(true);
    write_cancelled_download();
    m_downloads->set_download_game_name({});
    m_downloads->set_download_status_line({});
    m_downloads->set_download_detail_line({});
    set_aside(std::move(download));
    m_queue.front().account_left = true;
}

void LibraryController::bring_back_paused() {
    if (m_download) return;
    const auto found = std::ranges::find_if(m_queue, [&](const QueuedDownload& q) {
        return q.account_left && !q.waits && for_current_account(q.download);
    });
    if (found == m_queue.end()) return;
    m_download = std::move(found->download);
    m_queue.erase(found);
    library_controller_log().info({{"game_id", m_download->game_id}}, "Paused download shown again for its account");
    write_paused_download();
    // Its card still says how it stopped (paused or interrupted).
    write_queue();
}

void LibraryController::write_paused_download() {
    const Prepared& prepared = *m_download->prepared;
    m_downloads->set_download_pending(true);
    m_downloads->set_download_active(false);
    m_downloads->set_download_paused(true);
    m_downloads->set_download_game_name(m_download->name);
    m_downloads->set_download_progress(
        core::content::download_fraction(m_download->shown_bytes, prepared.pending_bytes));
    write_download_sizes(*m_downloads, m_download->shown_bytes, prepared.pending_bytes);
    write_stopped_rates();
    m_downloads->set_download_peak_rate(qtext(core::content::format_download_rate(m_download->peak)));
    m_downloads->set_download_phase_text(QStringLiteral("Pausado"));
    m_downloads->set_download_interrupted(m_download->failed);
    if (selected_id() == m_download->game_id) m_downloads->set_show_download_progress(true);
}

void LibraryController::look_for_partial_downloads() {
    const std::string account = account_id();
    if (m_partials_account != account) m_partials_looked_at.clear();
    m_partials_account = account;
    const core::state::config::LauncherConfig config = m_links.config->copy();
    // Each game once for each account: the catalogue's refresh may list some only later.
    std::vector<std::string> games;
    for (const std::string& id : owned_game_ids(config)) {
        const auto game = m_links.catalogue->find(id);
        if (!game || !has_linux(*game) || !core::content::is_plain_game_id(id)) continue;
        if (m_partials_looked_at.insert(id).second) games.push_back(id);
    }
    if (games.empty()) return;
    // Reading the library folders takes the disk's time: off the UI thread, and back here with what it found.
    m_links.runtime->spawn_blocking([owner = weak_from_this(), config, games = std::move(games), account] {
        std::vector<std::string> found;
        for (const std::string& id : games) {
            const auto layout = core::content::InstallLayout::make(install_folder(config, id), id);
            if (layout && core::content::staging_has_files(*layout)) found.push_back(id);
        }
        post(owner, [found = std::move(found), account](LibraryController& self) {
            if (self.account_id() != account) return;
            for (const std::string& id : found) {
                const GameCard& entry = self.card_of(id);
                // A game under way or being checked is listed, or not, by what it does.
                if ((self.m_download && self.m_download->game_id == id) || self.is_queued(account, id) ||
                    entry.state == InstallState::Checking || self.run_ending(id))
                    continue;
                self.check_game(id, false);
            }
        });
    });
}

void LibraryController::list_partial_download(const std::string& game_id, std::shared_ptr<const Prepared> prepared,
                                              std::uint64_t staged_bytes) {
    // A cancelled or replaced run still holds the staging the check saw, and removes it. Signed out, nobody's.
    const std::string account = account_id();
    if (account.empty() || (m_download && m_download->game_id == game_id) || is_queued(account, game_id) ||
        kept_for_another_account(game_id, account) || run_ending(game_id))
        return;
    library_controller_log().info({{"game_id", game_id}}, "Partial download listed as paused");
    ActiveDownload download;
    download.serial = m_next_serial++;
    download.game_id = game_id;
    download.name =
        qtext(!prepared->title.empty() ? prepared->title : prepared->accepted.manifest.name.value_or(game_id));
    download.account = account;
    download.handle = api::new_downloader(m_links.clients.downloader);
    download.prepared = std::move(prepared);
    download.task_running = false;
    download.paused = true;
    // What it has is shown as done, as a download paused in this run shows it; a resume goes on from there.
    download.shown_bytes = staged_bytes;
    if (m_download) {
        // Another download has the page's own place: this one waits for the user, listed as paused.
        m_queue.push_back(QueuedDownload{std::move(download), false});
    } else {
        // It is the paused download, as it was when the launcher before this one left it.
        m_download = std::move(download);
        write_paused_download();
    }
    write_queue();
}

void LibraryController::write_queue() {
    QList<DownloadListItem> rows;
    for (const QueuedDownload& queued : m_queue) {
        const ActiveDownload& download = queued.download;
        if (!for_current_account(download)) continue;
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
    const auto waiting = std::ranges::count_if(m_queue, [&](const QueuedDownload& q) { return waits_now(q); });
    m_downloads->download_queue().set_rows(std::move(rows));
    m_downloads->set_download_queue_count(count);
    m_downloads->set_download_waiting_count(static_cast<int>(waiting));
    write_download_lines();
}

void LibraryController::forget_completed(const std::string& game_id) {
    std::erase_if(m_completed, [&](const CompletedDownload& done) { return done.game_id == game_id; });
    write_completed();
}

void LibraryController::write_completed() {
    QList<DownloadListItem> rows;
    const std::string account = account_id();
    for (const CompletedDownload& done : m_completed) {
        if (done.account != account) continue;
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
