#include "library/library_controller.hpp"

#include "base/ui_post.hpp"
#include "core/content/activity.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/installer.hpp"
#include "core/content/library.hpp"
#include "library/downloads_state.hpp"
#include "library/library_controller_parts.hpp"
#include "library/library_state.hpp"
#include "library/storage_controller.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace halvenport::library {

namespace asio = boost::asio;
using namespace detail;

void LibraryController::begin_download(const std::string& game_id, std::shared_ptr<const Prepared> prepared,
                                       const std::shared_ptr<const app::Session>& session) {
    if (!alive()) return;
    // A download belongs to an account: with nobody signed in, or for a session that ended, it never starts.
    if (!session || session->user_id().empty() || !session->scope().live()) {
        library_controller_log().info({{"game_id", game_id}}, "Download not started: no account is signed in");
        return;
    }
    if (refused_while_running(game_id, "Download")) return;
    // The staging folders are made by the install task: a busy disk never holds the click.
    api::DownloadHandle handle = api::new_downloader(m_links.clients.downloader);
    auto ticket = m_activity->begin_download(game_id, {handle.cancel, handle.pause});
    if (!ticket) {
        library_controller_log().info({{"game_id", game_id}}, "Download not started: {}", ticket.error());
        show(game_id, card_of(game_id).state, card(ticket.error(), "", "download", "INSTALAR"));
        return;
    }
    // The game's own earlier download, active or queued, which this one goes on from.
    std::optional<ActiveDownload> earlier;
    if (m_download && m_download->game_id == game_id)
        earlier = std::exchange(m_download, std::nullopt);
    else
        earlier = take_queued(game_id);
    // Another game's download, paused by the engine record, waits in the queue; its own task reports it.
    if (m_download) set_aside(*std::exchange(m_download, std::nullopt));
    // Resuming the same files, the download goes on from what its progress showed: it never steps back.
    const bool resumed = earlier && same_download_files(*earlier->prepared, *prepared);
    const std::uint64_t shown = resumed ? earlier->shown_bytes : 0;

    // The paused run of this game may still be stopping (a server slow to answer): the resume shows now,
    // and its run waits for that one.
    if (earlier && earlier->task_running) {
        if (m_waiting_run && m_waiting_run->serial == earlier->serial)
            m_waiting_run.reset();  // never started: nothing of it is left to wait for
        else
            m_replaced.emplace(earlier->serial, CancelledRun{game_id, earlier->prepared->layout});
    }
    // Downloading again, it is no longer a completed one.
    write_queue();
    forget_completed(game_id);

    // The object addresses are signed with the session that starts the download, never the one that checked it.
    if (prepared->source.mode == core::content::ContentSource::Mode::Signed) {
        auto own = std::make_shared<Prepared>(*prepared);
        own->source.api = core::content::new_content_api_client(session->client(m_links.clients.content));
        prepared = std::move(own);
    }
    const std::uint64_t serial = m_next_serial++;
    const QString name = QString::fromStdString(
        !prepared->title.empty() ? prepared->title : prepared->accepted.manifest.name.value_or(game_id));
    m_download = ActiveDownload{serial, game_id, name, session->user_id(), handle, std::move(*ticket), prepared};
    m_download->shown_bytes = shown;
    // Going on from the game's earlier download, it began when that one did.
    m_download->asked_before = earlier ? earlier->asked_before : m_links.config->account_requests_sent();

    m_downloads->set_download_pending(true);
    m_downloads->set_download_active(true);
    m_downloads->set_download_paused(false);
    m_downloads->set_download_interrupted(false);
    m_downloads->set_download_progress(core::content::download_fraction(shown, prepared->pending_bytes));
    m_downloads->set_download_game_name(name);
    m_downloads->set_download_status_text({});
    m_downloads->set_download_rate_text(kZeroRate);
    m_downloads->set_download_network_rate(kZeroRate);
    m_downloads->set_download_disk_rate(kZeroRate);
    m_downloads->set_download_peak_rate(kZeroRate);
    m_downloads->set_download_phase_text({});
    m_downloads->set_download_eta_text({});
    write_download_sizes(*m_downloads, shown, prepared->pending_bytes);
    if (selected_id() == game_id) m_downloads->set_show_download_progress(true);
    show(game_id, InstallState::Downloading,
         card("Iniciando download...", "Preparando arquivos no staging...", "cancel", "PAUSAR"));
    library_controller_log().info({{"game_id", game_id}}, "Starting game download");

    // The marker names the branch of the manifest fetched, which offline is the public one whatever is chosen.
    core::content::InstallJob job{prepared->layout, prepared->accepted, prepared->pending, prepared->source.branch};
    core::content::InstallContext context;
    context.runtime = m_links.runtime;
    context.handle = handle;
    context.patcher_client = m_links.clients.patcher;
    context.locator = core::content::make_object_locator(
        prepared->source, core::content::object_paths_of(prepared->accepted.manifest, prepared->pending));
    // The progress hand-over: each event is copied onto the UI loop, or dropped once the loop is gone.
    context.on_progress = [owner = weak_from_this(), serial](const core::content::DownloadProgress& event) {
        post(owner, [serial, event](LibraryController& self) { self.apply_download_progress(serial, event); });
    };
    context.shown_bytes = shown;
    auto task = install_task(weak_from_this(), serial, std::move(job), std::move(context));
    if (run_ending(game_id)) {
        m_waiting_run = WaitingRun{serial, game_id, std::move(task)};
        return;
    }
    m_links.runtime->spawn(std::move(task));
}

asio::awaitable<void> LibraryController::install_task(std::weak_ptr<LibraryController> owner, std::uint64_t serial,
                                                      core::content::InstallJob job,
                                                      core::content::InstallContext context) {
    const core::content::InstallOutcome outcome =
        co_await core::content::run_install(std::move(job), std::move(context));
    post(owner, [serial, outcome](LibraryController& self) { self.apply_outcome(serial, outcome); });
}

bool same_download_files(const Prepared& a, const Prepared& b) {
    return a.layout.game_dir() == b.layout.game_dir() && a.pending == b.pending && a.accepted.bytes == b.accepted.bytes;
}

void write_download_sizes(DownloadsState& downloads, std::uint64_t done_bytes, std::uint64_t total_bytes) {
    const QString done = qtext(core::content::format_download_size(done_bytes));
    const QString total = qtext(core::content::format_download_size(total_bytes));
    downloads.set_download_done_size(done);
    downloads.set_download_total_size(total);
    downloads.set_download_amount_text(done + QStringLiteral(" / ") + total);
}

StatusLines write_download_progress(DownloadsState& downloads, const core::content::DownloadProgress& e,
                                    std::uint64_t peak_bps) {
    // The bar and the byte counts show the same event in every phase.
    downloads.set_download_progress(e.fraction);
    write_download_sizes(downloads, e.done_bytes, e.total_bytes);
    downloads.set_download_peak_rate(qtext(core::content::format_download_rate(peak_bps)));
    if (e.phase != core::content::DownloadPhase::Downloading) {
        const QString disk = qtext(core::content::format_download_rate(std::max(e.network_bps, e.disk_bps)));
        downloads.set_download_network_rate(kZeroRate);
        downloads.set_download_rate_text(kZeroRate);
        downloads.set_download_disk_rate(disk);
        downloads.set_download_eta_text({});
        if (e.phase == core::content::DownloadPhase::Writing) {
            downloads.set_download_phase_text(QStringLiteral("Gravando..."));
            return {QStringLiteral("Gravando no disco..."),
                    QStringLiteral("Aguardando o disco terminar de gravar os arquivos do jogo")};
        }
        if (e.phase == core::content::DownloadPhase::Verifying) {
            downloads.set_download_phase_text(QStringLiteral("Validando..."));
            return {qtext(fmt::format("Verificando SHA-256 [{}/{}]...", e.file_index, e.file_count)),
                    qtext(fmt::format("Validando integridade: {}", e.current_file))};
        }
        downloads.set_download_phase_text(QStringLiteral("Descomprimindo..."));
        return {qtext(fmt::format("Descomprimindo [{}/{}]...", e.file_index, e.file_count)),
                qtext(fmt::format("Extraindo arquivo Zstd: {}", e.current_file))};
    }
    const std::string network = core::content::format_download_rate(e.network_bps);
    const std::string done = core::content::format_download_size(e.done_bytes);
    const std::string total = core::content::format_download_size(e.total_bytes);
    const std::string eta = e.remaining_secs ? core::content::format_eta(*e.remaining_secs) : std::string();
    downloads.set_download_network_rate(qtext(network));
    downloads.set_download_rate_text(qtext(network));
    downloads.set_download_disk_rate(qtext(core::content::format_download_rate(e.disk_bps)));
    downloads.set_download_eta_text(qtext(eta));
    downloads.set_download_phase_text({});
    const double percent = static_cast<double>(std::clamp(e.fraction, 0.0f, 1.0f)) * 100.0;
    return {qtext(fmt::format("Baixando [{}/{}]: {:.0f}%{}", e.file_index, e.file_count, percent,
                              eta.empty() ? std::string() : " • " + eta)),
            qtext(fmt::format("{} ({}/{} - {})", e.current_file, done, total, network))};
}

void LibraryController::apply_download_progress(std::uint64_t serial, const core::content::DownloadProgress& event) {
    if (!alive() || !m_download || m_download->serial != serial || m_download->paused) return;
    m_download->peak = std::max(m_download->peak, event.network_bps);
    m_download->shown_bytes = event.done_bytes;
    // The last phase checks what is staged and puts it in place.
    if (event.phase == core::content::DownloadPhase::Writing) m_download->committing = true;
    m_downloads->set_download_active(true);
    const StatusLines lines = write_download_progress(*m_downloads, event, m_download->peak);
    if (selected_id() == m_download->game_id) m_downloads->set_show_download_progress(true);
    show(m_download->game_id, InstallState::Downloading, {lines.status, lines.detail, "cancel", "PAUSAR", true});
}

void LibraryController::write_download_lines() {
    if (!alive()) return;
    const std::string& selected = selected_id();
    const bool queued = std::ranges::any_of(m_queue, [&](const QueuedDownload& q) {
        return q.download.game_id == selected && for_current_account(q.download);
    });
    m_library->set_selected_game_has_download(!selected.empty() &&
                                              ((m_download && m_download->game_id == selected) || queued));
    if (!m_download) return;
    const auto found = m_cards.find(m_download->game_id);
    if (found == m_cards.end() || !found->second.view) return;
    m_downloads->set_download_status_line(found->second.view->status);
    m_downloads->set_download_detail_line(found->second.view->detail);
}

void LibraryController::write_stopped_rates() {
    m_downloads->set_download_rate_text(kZeroRate);
    m_downloads->set_download_network_rate(kZeroRate);
    m_downloads->set_download_disk_rate(kZeroRate);
    m_downloads->set_download_eta_text({});
}

void LibraryController::pause_running() {
    if (!alive() || !m_download || m_download->paused) return;
    library_controller_log().info("Pausing active download");
    m_download->handle.pause->store(true);
    m_download->paused = true;
    m_downloads->set_download_paused(true);
    m_downloads->set_download_interrupted(false);
    m_downloads->set_download_active(false);
    write_stopped_rates();
    m_downloads->set_download_phase_text(QStringLiteral("Pausado"));
    show(m_download->game_id, InstallState::Paused, paused_card());
}

void LibraryController::toggle_pause() {
    if (!m_download) return;
    if (!m_download->paused) {
        pause_running();
        return;
    }
    library_controller_log().info("Resuming paused download");
    const std::string game_id = m_download->game_id;
    const auto& fresh = card_of(game_id).prepared;
    begin_download(game_id, fresh ? fresh : m_download->prepared, m_links.sessions->current());
}

void LibraryController::write_cancelled_download() {
    m_downloads->set_download_active(false);
    m_downloads->set_download_paused(false);
    m_downloads->set_download_interrupted(false);
    m_downloads->set_download_pending(false);
    m_downloads->set_show_download_progress(false);
    m_downloads->set_download_progress(0.0);
    write_stopped_rates();
    m_downloads->set_download_peak_rate(kZeroRate);
    m_downloads->set_download_done_size(QStringLiteral("0 B"));
    m_downloads->set_download_amount_text(QStringLiteral("0 B"));
    m_downloads->set_download_phase_text({});
}

void LibraryController::show_cancelled(const std::string& game_id, std::string_view detail) {
    show(game_id, InstallState::ReadyToInstall, card("Download cancelado", detail, "download", "INSTALAR"));
}

void LibraryController::cancel_download() {
    if (!alive() || !m_download) return;
    library_controller_log().info("Cancelling download and purging staging area");
    drop_download(*std::exchange(m_download, std::nullopt));
    write_cancelled_download();
    start_next_queued();
}

void LibraryController::cancel_game_download(const QString& game_id) {
    if (!alive()) return;
    const std::string id = game_id.toStdString();
    // A card cancels its own game's download only: another game's goes on.
    if (m_download && m_download->game_id == id) {
        cancel_download();
        return;
    }
    auto queued = take_queued(id);
    if (!queued) return;
    library_controller_log().info({{"game_id", queued->game_id}}, "Cancelling queued download");
    drop_download(std::move(*queued));
    write_queue();
}

void LibraryController::drop_download(ActiveDownload download, std::optional<ui::Toast> told_once_clean) {
    if (kept_for_another_account(download.game_id, download.account)) {
        // The staging holds another account's kept download too: the run stops as a pause does, keeping the
        // files, and a later run of the game waits for it as for a resume's.
        library_controller_log().info({{"game_id", download.game_id}},
                                      "Download dropped; its files stay for another account's download");
        download.handle.pause->store(true);
        if (m_waiting_run && m_waiting_run->serial == download.serial)
            m_waiting_run.reset();
        else if (download.task_running)
            m_replaced.emplace(download.serial, CancelledRun{download.game_id, download.prepared->layout});
        card_of(download.game_id).prepared = download.prepared;
        show(download.game_id, InstallState::ReadyToInstall, pending_files_card(*download.prepared, "INSTALAR"));
        return;
    }
    download.handle.cancel->store(true);
    // A paused run that a resume replaced still holds the staging: it goes once that run has stopped.
    for (auto it = m_replaced.begin(); it != m_replaced.end();) {
        if (it->second.game_id != download.game_id) {
            ++it;
            continue;
        }
        m_cancelled.insert(m_replaced.extract(it++));
    }
    if (m_waiting_run && m_waiting_run->serial == download.serial) {
        // Never started: it staged nothing, and the clean-up it waited for reports for the game.
        m_waiting_run.reset();
        const auto cleaning =
            std::ranges::find_if(m_cancelled, [&](const auto& run) { return run.second.game_id == download.game_id; });
        if (cleaning != m_cancelled.end() && told_once_clean)
            cleaning->second.told_once_clean = told_once_clean;
        else if (told_once_clean && m_links.toasts)
            m_links.toasts->show(*told_once_clean);
    } else {
        m_cancelled.emplace(download.serial,
                            CancelledRun{download.game_id, download.prepared->layout, std::move(told_once_clean)});
        // No task is left to discard what it staged; this clean-up reports back as the task would.
        if (!download.task_running) discard_cancelled(download.serial, "Arquivos temporários excluídos do disco.");
    }
    // The cancelled game needs every file of its last preparation again. The card says the temporary
    // files are gone once they are; until then it offers the install again.
    card_of(download.game_id).prepared = download.prepared;
    show(download.game_id, InstallState::ReadyToInstall, pending_files_card(*download.prepared, "INSTALAR"));
}

bool LibraryController::cleaning_up(const std::string& game_id) const {
    return std::ranges::any_of(m_cancelled, [&](const auto& run) { return run.second.game_id == game_id; });
}

bool LibraryController::run_ending(const std::string& game_id) const {
    // Another account's download of the game, set aside when it left, may still be stopping in the same staging.
    return cleaning_up(game_id) ||
           std::ranges::any_of(m_replaced, [&](const auto& run) { return run.second.game_id == game_id; }) ||
           std::ranges::any_of(m_queue, [&](const QueuedDownload& q) {
               return q.download.game_id == game_id && q.download.task_running;
           });
}

void LibraryController::start_waiting_run(const std::string& game_id) {
    if (run_ending(game_id) || !m_waiting_run || m_waiting_run->game_id != game_id) return;
    WaitingRun waiting = std::move(*m_waiting_run);
    m_waiting_run.reset();
    // Nothing of the old runs can touch the staging now; a run that another download replaced meanwhile is
    // dropped.
    if (m_download && m_download->serial == waiting.serial) m_links.runtime->spawn(std::move(waiting.task));
}

void LibraryController::replaced_run_stopped(const std::string& game_id, const core::content::InstallOutcome& outcome) {
    if (outcome.kind == core::content::InstallOutcome::Kind::Finished && !run_ending(game_id) && m_waiting_run &&
        m_waiting_run->game_id == game_id && m_download && m_download->serial == m_waiting_run->serial) {
        // It installed the game before it saw the pause: the resume has nothing left to fetch.
        const std::uint64_t resumed = m_waiting_run->serial;
        m_waiting_run.reset();
        apply_outcome(resumed, outcome);
        return;
    }
    start_waiting_run(game_id);
}

void LibraryController::discard_cancelled(std::uint64_t serial, std::string_view detail) {
    const auto found = m_cancelled.find(serial);
    if (found == m_cancelled.end()) return;
    m_links.runtime->spawn_blocking([owner = weak_from_this(), serial, detail, layout = found->second.layout] {
        core::content::discard_staging(layout);
        post(owner, [serial, detail](LibraryController& self) { self.cancelled_run_cleaned(serial, detail); });
    });
}

void LibraryController::cancelled_run_cleaned(std::uint64_t serial, std::string_view detail) {
    const auto found = m_cancelled.find(serial);
    if (found == m_cancelled.end()) return;
    const std::string game_id = std::move(found->second.game_id);
    const std::optional<ui::Toast> told = std::move(found->second.told_once_clean);
    m_cancelled.erase(found);
    if (told && m_links.toasts) m_links.toasts->show(*told);
    if (cleaning_up(game_id)) return;
    // The download properties only when no other download has taken over since.
    if (!m_download) write_cancelled_download();
    // A start asked for meanwhile owns the card.
    if (card_of(game_id).state == InstallState::ReadyToInstall) show_cancelled(game_id, detail);
    start_waiting_run(game_id);
}

void LibraryController::cancelled_run_installed(std::uint64_t serial) {
    const auto found = m_cancelled.find(serial);
    if (found == m_cancelled.end()) return;
    const std::string game_id = std::move(found->second.game_id);
    m_cancelled.erase(found);
    // The cancel came once its files were being put in place: the game is installed, and nothing was
    // deleted, so nothing says so. The card shows what the disk holds.
    library_controller_log().info({{"game_id", game_id}}, "A cancelled download had installed its game already");
    GameCard& entry = card_of(game_id);
    entry.state = InstallState::Idle;
    entry.view.reset();
    entry.prepared.reset();
    rebuild_model();
    if (selected_id() == game_id) update_game_card(false);
    start_waiting_run(game_id);
}

void LibraryController::record_installed(const ActiveDownload& download) {
    const std::string& game_id = download.game_id;
    const QString& name = download.name;
    const Prepared& prepared = *download.prepared;
    // The files are in place; the prepared install now only names the executable.
    auto done = std::make_shared<Prepared>(prepared);
    done->pending.clear();
    done->pending_bytes = 0;
    card_of(game_id).prepared = std::move(done);
    card_of(game_id).damaged.clear();
    card_of(game_id).state = InstallState::ReadyToPlay;
    card_of(game_id).view = card("Jogo atualizado com sucesso!", "Tudo pronto para jogar", "play", "JOGAR");
    rebuild_model();
    if (selected_id() == game_id) {
        m_library->set_selected_game_installed(true);
        m_library->set_selected_game_version(QString::fromStdString(prepared.accepted.manifest.version));
    }
    show(game_id, InstallState::ReadyToPlay, *card_of(game_id).view);
    // The desktop's caches take their programs a while to rebuild; the window does not wait.
    m_links.runtime->spawn_blocking(
        [host = m_links.host, game_id, name = name.toStdString(), directory = prepared.layout.game_dir().string()] {
            host->write_game_desktop_entry(game_id, name, directory);
        });
    // The folder rows count the games installed in each folder.
    m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        if (m_storage) m_storage->refresh_folder_rows(config);
    });
    // Another account's download of the game kept its files in the staging just committed: nothing is left
    // for it to fetch.
    const auto before = m_queue.size();
    std::erase_if(m_queue, [&](const QueuedDownload& q) {
        return q.download.game_id == game_id && q.download.account != download.account && !q.download.task_running;
    });
    if (m_queue.size() != before) {
        library_controller_log().info({{"game_id", game_id}},
                                      "Another account's download of the game ends: the game is installed");
        write_queue();
    }
    std::erase_if(m_completed, [&](const CompletedDownload& entry) { return entry.game_id == game_id; });
    m_completed.insert(m_completed.begin(), CompletedDownload{game_id, name, download.account});
    write_completed();
}

void LibraryController::apply_outcome(std::uint64_t serial, const core::content::InstallOutcome& outcome) {
    if (!alive()) return;
    using Kind = core::content::InstallOutcome::Kind;
    if (!m_download || m_download->serial != serial) {
        if (const auto replaced = m_replaced.find(serial); replaced != m_replaced.end()) {
            const std::string game_id = std::move(replaced->second.game_id);
            m_replaced.erase(replaced);
            replaced_run_stopped(game_id, outcome);
            return;
        }
        if (queued_run_stopped(serial, outcome)) return;
        if (!m_cancelled.contains(serial)) return;
        // A cancelled run reports back. One that stopped for a pause or a failure before it saw the cancel
        // kept its staging, which goes now.
        if (outcome.kind == Kind::Paused || outcome.kind == Kind::Interrupted)
            discard_cancelled(serial, "Arquivos temporários excluídos do disco.");
        else if (outcome.kind == Kind::Finished)
            cancelled_run_installed(serial);
        else
            cancelled_run_cleaned(serial, "Arquivos temporários excluídos.");
        return;
    }

    ActiveDownload& download = *m_download;
    download.task_running = false;
    download.ticket.release();
    const std::string game_id = download.game_id;
    switch (outcome.kind) {
        case Kind::Finished: {
            library_controller_log().info({{"game_id", game_id}}, "Game download finished");
            const ActiveDownload finished = *std::exchange(m_download, std::nullopt);
            m_downloads->set_download_active(false);
            m_downloads->set_download_paused(false);
            m_downloads->set_download_pending(false);
            m_downloads->set_show_download_progress(false);
            m_downloads->set_download_progress(1.0);
            write_stopped_rates();
            m_downloads->set_download_phase_text(QStringLiteral("Concluído"));
            record_installed(finished);
            start_next_queued();
            break;
        }
        case Kind::Paused:
        case Kind::Interrupted: {
            const bool interrupted = outcome.kind == Kind::Interrupted;
            download.committing = false;
            if (interrupted)
                library_controller_log().warn({{"game_id", game_id}}, "Game download interrupted: {}", outcome.message);
            download.paused = true;
            m_downloads->set_download_active(false);
            m_downloads->set_download_paused(true);
            m_downloads->set_download_interrupted(interrupted);
            write_stopped_rates();
            m_downloads->set_download_phase_text(QStringLiteral("Pausado"));
            download.failed = interrupted;
            show(game_id, InstallState::Paused,
                 interrupted ? card("Download interrompido", outcome.message, "download", "RETOMAR") : paused_card());
            // A failed run makes way for the downloads waiting behind it, and waits for the user itself.
            if (interrupted && has_waiting()) {
                set_aside(*std::exchange(m_download, std::nullopt));
                write_cancelled_download();
                start_next_queued();
            }
            // A list that came while its files were being put in place is looked at now.
            drop_unowned_queued(m_links.config->copy());
            break;
        }
        case Kind::Cancelled:
            m_download.reset();
            write_cancelled_download();
            show_cancelled(game_id, "Arquivos temporários excluídos.");
            start_next_queued();
            break;
    }
}

}  // namespace halvenport::library
