/*
 * Works out what a game's card offers by comparing the game's manifest with the files on disk.
 * check_game gathers the inputs from the settings, puts the card in Checking, numbers the check
 * and spawns prepare_task. That coroutine fetches the manifest, compares the files on blocking
 * threads and posts its answer to apply_prepared, which picks the card's state and carries out a
 * press made meanwhile. The serial in the GameCard lets answers of an overtaken check be dropped,
 * and its damaged list carries known damage from one quick check to the next.
 */
#include "library/library_controller.hpp"

#include "base/cpu_count.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/content/activity.hpp"
#include "core/content/content_source.hpp"
#include "core/content/damage_record.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/installer.hpp"
#include "core/content/library.hpp"
#include "core/content/manifest.hpp"
#include "core/content/safe_paths.hpp"
#include "core/content/signature.hpp"
#include "core/state/account_settings.hpp"
#include "library/downloads_state.hpp"
#include "library/library_controller_parts.hpp"
#include "library/library_state.hpp"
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

// The selected game's card: its manifest, the comparison with the files on disk, and what the card shows.

namespace {

// Replaces the list with the paths the check left pending. Without an install, pending files are
// merely not downloaded yet, so the list stays empty. With files a, b, c and pending {0, 2}, an
// installed game gets a and c.
void remember_damage(GameCard& entry, const Prepared& prepared, bool installed) {
    entry.damaged.clear();
    if (!installed) return;
    for (const std::size_t index : prepared.pending)
        entry.damaged.push_back(prepared.accepted.manifest.files[index].path);
}

// The second line of an installed game's card whose damage the server is needed to repair.
std::string damage_detail(const std::vector<std::string>& damaged) {
    // Reached with an empty list when the damage record could not be read: damage is possible, but
    // no file can be counted.
    if (damaged.empty()) return "O jogo pode estar danificado. Conecte-se ao servidor para verificá-lo.";
    return fmt::format(
        "O jogo precisa de reparo: {} arquivo(s) danificado(s). Conecte-se ao servidor para "
        "repará-lo.",
        damaged.size());
}

// Adds the damaged files the quick check passed over to what it found pending.
void keep_damage_pending(const GameCard& entry, Prepared& prepared) {
    // Walks the manifest rather than the damaged list, so a damaged path the manifest no longer
    // holds adds nothing.
    if (entry.damaged.empty()) return;
    const auto& files = prepared.accepted.manifest.files;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (std::ranges::find(entry.damaged, files[index].path) == entry.damaged.end()) continue;
        // An index already pending had its bytes counted by the check; adding it again would count
        // them twice.
        if (std::ranges::find(prepared.pending, index) != prepared.pending.end()) continue;
        prepared.pending.push_back(index);
        prepared.pending_bytes += files[index].object_size;
    }
    // Brings the appended indexes back into manifest order: pending {3} with file 1 damaged
    // becomes {3, 1}, then {1, 3}.
    std::ranges::sort(prepared.pending);
}

}  // namespace

// The games the library knows without the server, and a press that need not wait for it.

std::vector<api::GameEntry> LibraryController::library_games(const core::state::config::LauncherConfig& config) {
    // Catalogue entries go in first, so an installed game the catalogue also lists keeps its
    // catalogue entry. As `games` grows in the loop, the same search also skips an id that is
    // owned twice.
    std::vector<api::GameEntry> games = m_links.catalogue->games();
    for (const std::string& id : owned_game_ids(config)) {
        if (!core::content::is_plain_game_id(id) || std::ranges::find(games, id, &api::GameEntry::id) != games.end())
            continue;
        // Installed and owned, but in no catalogue read (one that no longer lists it, or none yet): its
        // marker says it is there, and it plays from what that holds.
        const fs::path dir = core::content::game_install_dir(config, id);
        if (!core::content::read_installed_marker(dir)) continue;
        // The name is read from the game's directory once and then kept, as this list is rebuilt
        // for lookups too. An install without a readable name is kept under its id.
        auto named = m_installed_names.find(id);
        if (named == m_installed_names.end())
            named = m_installed_names.emplace(id, core::content::read_installed_game_name(dir).value_or(id)).first;
        api::GameEntry entry;
        entry.id = id;
        entry.name = named->second;
        games.push_back(std::move(entry));
    }
    return games;
}

// Tries the catalogue first, and only on a miss builds the whole list, which adds owned games
// known by their install marker alone. An id in neither gives nullopt.
std::optional<api::GameEntry> LibraryController::find_game(const std::string& id) {
    if (auto game = m_links.catalogue->find(id)) return game;
    auto games = library_games(m_links.config->copy());
    const auto found = std::ranges::find(games, id, &api::GameEntry::id);
    if (found == games.end()) return std::nullopt;
    return std::move(*found);
}

// True after a check failed to connect, until a later one ends without a fetch error, or when the
// current account is in offline mode. Signed out, the settings are looked up under an empty user
// id.
bool LibraryController::server_out_of_reach() const {
    if (m_server_unreached) return true;
    const auto session = m_links.sessions->current();
    const std::string user_id = session ? session->user_id() : std::string();
    return m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        return core::state::config::account_settings_of(config, user_id).offline_mode;
    });
}

// Returns true when the press has been carried out here, false when the caller still has to deal
// with it. The tests on the card come first, and the disk is read only once they pass.
bool LibraryController::play_without_waiting(const std::string& game_id) {
    GameCard& entry = card_of(game_id);
    if (entry.state != InstallState::Idle && entry.state != InstallState::Checking) return false;
    // A verification decides whether the files may run; damage found earlier waits for its repair.
    if ((entry.state == InstallState::Checking && entry.checking_deep) || !entry.damaged.empty()) return false;
    if (!server_out_of_reach()) return false;
    const bool whole = m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        const fs::path dir = core::content::game_install_dir(config, game_id);
        if (!core::content::read_installed_marker(dir)) return false;
        // Damage an earlier launcher found is on record beside the game until a repair.
        const auto recorded = core::content::read_damage_record(dir);
        // A record that names no file passes only if it could be read; an unreadable one may hide
        // damage, so the game then waits for its check.
        return !recorded || (recorded->files.empty() && !recorded->unreadable);
    });
    if (!whole) return false;
    library_controller_log().info({{"game_id", game_id}},
                                  "Playing the installed game without waiting for its check: "
                                  "the server is out of reach");
    // The press is dropped before playing, since apply_prepared would otherwise carry it out a
    // second time when the running check answers.
    entry.press.reset();
    play(game_id);
    return true;
}

void LibraryController::update_game_card(bool deep) {
    check_game(m_selected, deep);
}

// Starts a quick check, or a deep one that compares digests, for one game. Whatever the coroutine
// needs from the settings and the session is copied into `inputs` here, so the task does not go
// back to the controller for it.
void LibraryController::check_game(const std::string& checked_id, bool deep) {
    if (!alive()) return;
    PrepareInputs inputs;
    inputs.deep = deep;
    inputs.game_id = checked_id;
    const std::optional<api::GameEntry> game = find_game(inputs.game_id);
    // False when the game is unknown or its id is not a plain one; the id is tested before any
    // directory is built from it.
    const bool found = m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        if (!game || !core::content::is_plain_game_id(inputs.game_id)) return false;
        inputs.title = game->name;
        inputs.app_id = game->app_id;
        core::content::ContentSourceInputs source_inputs;
        source_inputs.server_url = config.server_url;
        const auto session = m_links.sessions->current();
        // The offline mode and the beta are the checking session's account's own.
        const std::string user_id = session ? session->user_id() : std::string();
        const core::state::config::AccountSettings own = core::state::config::account_settings_of(config, user_id);
        source_inputs.offline_mode = own.offline_mode;
        if (session && session->has_token())
            source_inputs.content_api = core::content::new_content_api_client(session->client(m_links.clients.content));
        if (const auto beta = own.betas.find(inputs.game_id); beta != own.betas.end()) {
            source_inputs.branch = beta->second.branch;
            if (!beta->second.branch_code_fallback.empty())
                source_inputs.access_code = beta->second.branch_code_fallback;
            inputs.beta_user_id = user_id;
            inputs.beta_code_in_machine_entry = beta->second.code_in_machine_entry;
        }
        inputs.plain_client = m_links.clients.objects;
        const fs::path game_dir = core::content::game_install_dir(config, inputs.game_id);
        // The marker serves twice: it takes part in choosing the content source, and its version
        // tells prepare_task that the game is installed.
        source_inputs.installed = core::content::read_installed_marker(game_dir);
        inputs.source = core::content::choose_content_source(*game, source_inputs);
        inputs.layout = core::content::InstallLayout::make(install_folder(config, inputs.game_id), inputs.game_id);
        if (source_inputs.installed) inputs.installed_version = source_inputs.installed->version;
        return true;
    });
    if (!found || inputs.game_id.empty()) return;

    const std::string game_id = inputs.game_id;
    GameCard& entry = card_of(game_id);
    // A running or queued download keeps its card.
    if (is_download_game(game_id) || is_queued(account_id(), game_id)) return;

    core::content::ContentActivity::Ticket ticket;
    if (deep) {
        // One game's verification has to be granted by the activity record. A refusal returns
        // before the card is touched, so it keeps its state and its serial, and a check already
        // running can still answer.
        auto started = m_activity->begin_verification(game_id);
        if (!started) {
            library_controller_log().info("Deep verification not started: {}", started.error());
            return;
        }
        ticket = std::move(*started);
        m_downloads->set_show_download_progress(false);
        show(game_id, InstallState::Checking,
             card("Iniciando verificação profunda de integridade (SHA-256)...", "", "secondary", "VERIFICANDO", false));
    } else {
        // A game not selected has only its own card to go on, the page's being another game's.
        const CardView shown = selected_id() == game_id ? CardView{m_library->status_text(),
                                                                   {},
                                                                   m_library->selected_game_action(),
                                                                   m_library->selected_game_action_label(),
                                                                   m_library->selected_game_action_enabled(),
                                                                   m_library->selected_game_needs_repair()}
                                                        : card("", "", "download", "INSTALAR", false);
        // A quick check keeps the card's present button and changes just its text, so a game
        // showing JOGAR still shows it during the check.
        CardView view = entry.view.value_or(shown);
        view.status = QStringLiteral("Buscando atualizações...");
        view.detail.clear();
        show(game_id, InstallState::Checking, view);
    }
    entry.checking_deep = deep;
    // With m_next_check at 7, this check and the card both get 7 and the counter moves to 8. An
    // answer from check 6 no longer matches the card and is dropped.
    const std::uint64_t serial = entry.check_serial = m_next_check++;
    // The task gets a weak pointer, so a running check does not keep the controller alive. For a
    // quick check the ticket is an empty one.
    m_links.runtime->spawn(
        prepare_task(weak_from_this(), serial, std::move(inputs), m_links.runtime, m_activity, std::move(ticket)));
}

// Runs apart from the controller, which it reaches through posts alone. The parameters are taken
// by value because the coroutine goes on after check_game has returned. The steps build on each
// other: damage record, access code, manifest, file comparison, new damage record, answer.
asio::awaitable<void> LibraryController::prepare_task(std::weak_ptr<LibraryController> owner, std::uint64_t serial,
                                                      PrepareInputs inputs, base::Runtime* runtime,
                                                      std::shared_ptr<core::content::ContentActivity> activity,
                                                      core::content::ContentActivity::Ticket ticket) {
    (void)activity;  // keeps the record behind `ticket` alive
    PrepareResult result;
    const std::string game_id = inputs.game_id;
    const bool deep = inputs.deep;
    // Moves `result` into the post, so it may be called once, as the last act of each path.
    auto finish = [&] {
        post(owner, [serial, game_id, deep, prepared_result = std::move(result)](LibraryController& self) mutable {
            self.apply_prepared(serial, game_id, deep, std::move(prepared_result));
        });
    };
    if (inputs.layout && inputs.installed_version) {
        // What an earlier check found stays until a repair: a quick check cannot see it again.
        auto read_record = [game_dir = inputs.layout->game_dir()] {
            return core::content::read_damage_record(game_dir);
        };
        if (auto recorded = co_await runtime->run_blocking(std::move(read_record))) {
            result.recorded_damage = std::move(recorded->files);
            result.damage_unknown = recorded->unreadable;
        }
    }
    // Without a source, an installed game gets the ready text and any other the unavailable text;
    // a source without a layout counts as unavailable. The Missing kind matters in apply_prepared:
    // an installed, undamaged game is still offered JOGAR after a quick check.
    if (!inputs.source || !inputs.layout) {
        // An install no catalogue offers a manifest for plays as it is; there is nothing to compare it with.
        const std::string_view status = inputs.source || !inputs.installed_version
                                            ? core::content::kVersionUnavailableText
                                            : std::string_view("Pronto para jogar");
        result.fetch_error = core::content::ManifestFetchError{core::content::ManifestFetchError::Kind::Missing,
                                                               std::string(status), ""};
        finish();
        co_return;
    }
    if (inputs.source->branch) {
        // A beta's access code lives in the secret store; the configuration's copy is the fallback.
        auto read_code = [game_id, user_id = inputs.beta_user_id, machine = inputs.beta_code_in_machine_entry] {
            return core::state::config::read_beta_code(core::state::secrets::process_vault(), user_id, game_id,
                                                       machine);
        };
        // If the store gives no code, the copy check_game took from the configuration stays in
        // place.
        if (auto code = co_await runtime->run_blocking(std::move(read_code)))
            inputs.source->access_code = std::move(*code);
    }
    auto accepted = co_await core::content::fetch_manifest(*inputs.source, inputs.plain_client,
                                                           core::content::builtin_publisher_key(), base::kVersion);
    if (!accepted && deep && accepted.error().kind == core::content::ManifestFetchError::Kind::Connection &&
        inputs.installed_version) {
        // Without the server a deep verification checks against the manifest this install accepted.
        auto read_copy = [game_dir = inputs.layout->game_dir(), game_id] {
            return core::content::read_installed_manifest(game_dir, game_id, core::content::builtin_publisher_key(),
                                                          base::kVersion);
        };
        auto local = co_await runtime->run_blocking(std::move(read_copy));
        // The copy has to describe the version the marker names; otherwise intact files would be
        // compared with another version's digests. On a mismatch the connection error stands and
        // ends the check below.
        if (local && local->manifest.version == *inputs.installed_version) {
            library_controller_log().info({{"game_id", game_id}}, "Verifying against the local manifest copy: {}",
                                          accepted.error().detail_text);
            accepted = std::move(*local);
        } else if (!local) {
            library_controller_log().warn({{"game_id", game_id}}, "Local manifest copy not usable: {}",
                                          local.error().detail);
        }
    }
    if (!accepted) {
        result.fetch_error = std::move(accepted.error());
        finish();
        co_return;
    }
    // Shows the title and version before the slow comparison starts. This runs later on the
    // controller's side, so the serial and the selection are tested again there.
    post(owner, [serial, game_id, title = inputs.title, version = accepted->manifest.version](LibraryController& self) {
        const GameCard& entry = self.card_of(game_id);
        if (entry.check_serial != serial || self.selected_id() != game_id) return;
        self.m_library->set_selected_game_title(QString::fromStdString(title));
        self.m_library->set_selected_game_version(QString::fromStdString(version));
        // A deep check's card has the "secondary" action and keeps its own text, which the
        // progress reports then replace.
        if (entry.view && entry.view->action != QStringLiteral("secondary")) {
            CardView view = *entry.view;
            view.status = QStringLiteral("Verificando arquivos locais...");
            self.show(game_id, InstallState::Checking, view);
        }
    });

    // Shared because the comparison uses it on another thread and the finished object then goes
    // into the answer. Its pending list and byte count start empty and are filled after the
    // comparison.
    auto prepared = std::make_shared<Prepared>(
        Prepared{game_id, inputs.title, inputs.app_id, *inputs.source, std::move(*accepted), *inputs.layout, {}, 0});
    std::uint64_t total = 0;
    // Progress is measured over the full file sizes, as the comparison reads what is on disk;
    // pending_bytes adds up object sizes instead.
    for (const auto& file : prepared->accepted.manifest.files) total += file.size;
    const auto file_count = static_cast<std::uint32_t>(prepared->accepted.manifest.files.size());
    auto meter = std::make_shared<core::content::ProgressMeter>(
        total, file_count, [owner, serial, game_id, deep](const core::content::DownloadProgress& e) {
            if (!deep) return;
            post(owner, [serial, game_id, e](LibraryController& self) {
                self.apply_verification_progress(serial, game_id, e);
            });
        });
    // One usable processor still gives 2 threads; eight give 8.
    const unsigned threads = std::max(2u, base::usable_cpu_count());
    // A record of damage that cannot be read may hide damage: only every digest can tell.
    const bool every_digest = deep || result.damage_unknown;
    auto check = [prepared, meter, version = inputs.installed_version, every_digest, threads] {
        return core::content::check_local_files(
            prepared->accepted.manifest, prepared->layout, version,
            every_digest ? core::content::CheckDepth::Deep : core::content::CheckDepth::Quick, meter.get(), nullptr,
            threads);
    };
    auto checked = co_await runtime->run_blocking(std::move(check));
    // Given back as soon as the comparison ends and before the answer is posted, so an action that
    // apply_prepared runs does not find this verification still holding it.
    ticket.release();
    // Limited to installed games: before an install, pending files are missing rather than
    // damaged. An intact game passes an empty list, so the outcome is handed over either way.
    if (checked && every_digest && inputs.installed_version) {
        // What this check found is what the next launcher starts from.
        std::vector<std::string> damaged;
        for (const std::size_t index : checked->pending)
            damaged.push_back(prepared->accepted.manifest.files[index].path);
        // Taken before the list is moved into the writer, after which it could no longer tell.
        const bool found_damage = !damaged.empty();
        auto write_record = [game_dir = prepared->layout.game_dir(), damaged = std::move(damaged)] {
            return core::content::write_damage_record(game_dir, damaged);
        };
        if (auto written = co_await runtime->run_blocking(std::move(write_record)); !written) {
            library_controller_log().warn({{"game_id", game_id}},
                                          "The damage found is not on record; a restart will not know it: {}",
                                          written.error().message());
            // A quit now would leave the next launcher offering JOGAR on a damaged game: the user decides
            // knowing it, once for this check.
            if (found_damage) post(owner, [](LibraryController& self) { self.tell_damage_not_on_record(); });
        }
        // Set even when a quick check was asked for but an unreadable record forced all digests.
        // apply_prepared then replaces the card's damaged list instead of adding to it, and the
        // doubt about unknown damage is settled.
        result.checked_deep = true;
        result.damage_unknown = false;
    }
    if (!checked) {
        result.check_error = checked.error();
    } else {
        // The results are copied in before the pointer is moved into the answer, which leaves
        // `prepared` null here.
        prepared->pending = checked->pending;
        prepared->pending_bytes = checked->pending_bytes;
        result.partial_found = checked->partial_found;
        result.staged_bytes = checked->staged_bytes;
        result.prepared = std::move(prepared);
    }
    finish();
}

void LibraryController::tell_damage_not_on_record() {
    // Without a toast host the warning in the log is the only notice.
    if (!m_links.toasts) return;
    m_links.toasts->show(ui::Toast{.kind = "warning",
                                   .icon = "!",
                                   .title = "Dano sem registro",
                                   .message = "Não foi possível registrar os arquivos danificados: ao iniciar de "
                                              "novo, o Halvenport não saberá que o jogo precisa de reparo. Repare-o "
                                              "agora."});
}

void LibraryController::apply_verification_progress(std::uint64_t serial, const std::string& game_id,
                                                    const core::content::DownloadProgress& e) {
    const GameCard& entry = card_of(game_id);
    // Reports are posted one by one and can arrive after the check has ended or been replaced; a
    // late one would overwrite the final card's text.
    if (entry.check_serial != serial || entry.state != InstallState::Checking) return;
    if (!alive() || selected_id() != game_id) return;
    // A standalone check shows its progress in the card only; the download properties follow downloads.
    m_library->set_status_text(qtext(fmt::format("Verificando SHA-256 [{}/{}]...", e.file_index, e.file_count)));
    m_library->set_status_detail_text(qtext(fmt::format("Validando integridade: {}", e.current_file)));
}

void LibraryController::apply_prepared(std::uint64_t serial, const std::string& game_id, bool deep,
                                       PrepareResult result) {
    GameCard& entry = card_of(game_id);
    if (entry.check_serial != serial) {
        library_controller_log().debug({{"game_id", game_id}},
                                       "Check answer dropped: the card was looked at again, or its account left");
        return;
    }
    if (is_download_game(game_id)) return;  // a download started meanwhile owns the card
    // The action asked for during the check acts on the selected game: once another game is shown it is
    // dropped, never carried over to that one.
    // The press belongs to the account that made it: once that one has left (its scope drops the press as
    // it ends) it is nobody's to carry out.
    bool run_now = false;
    if (const auto pressed_in = entry.press ? entry.press->scope.lock() : nullptr; pressed_in && pressed_in->live()) {
        entry.press.reset();
        run_now = selected_id() == game_id;
    }

    // Read again now, not taken from the check's inputs, because the install may have come or gone
    // while the check ran.
    const bool has_marker = m_links.settings.read([&](const core::state::config::LauncherConfig& config) {
        return core::content::read_installed_marker(core::content::game_install_dir(config, game_id)).has_value();
    });

    entry.unreached =
        result.fetch_error && result.fetch_error->kind == core::content::ManifestFetchError::Kind::Connection;
    if (result.fetch_error) {
        // Only a failed connection marks the server as out of reach; a missing manifest leaves the
        // flag as it was.
        if (entry.unreached) m_server_unreached = true;
    } else {
        m_server_unreached = false;
    }
    // Merged before the failure branches, so a game whose manifest could not be fetched still
    // shows its recorded damage. A card holding a and a record holding a and b end with a and b.
    // After a full digest check the fresh result counts instead.
    if (has_marker && !result.checked_deep) {
        for (std::string& path : result.recorded_damage)
            if (std::ranges::find(entry.damaged, path) == entry.damaged.end()) entry.damaged.push_back(std::move(path));
    }
    if (result.fetch_error || result.check_error) {
        // A plan from an earlier check must not outlive a failed one, or the card's action could
        // work from outdated pending files.
        entry.prepared = nullptr;
        const std::string status =
            result.fetch_error ? result.fetch_error->status_text : std::string(core::content::kConnectionFailedText);
        const std::string detail = result.fetch_error ? result.fetch_error->detail_text : *result.check_error;
        if (result.fetch_error)
            library_controller_log().warn({{"game_id", game_id}}, "Game preparation failed: {} {}", status, detail);
        else
            library_controller_log().warn({{"game_id", game_id}}, "Checking the local files failed: {}", detail);
        // Damage counts only for an installed game, whether files are named or the record was
        // merely unreadable.
        const bool damaged = has_marker && (!entry.damaged.empty() || result.damage_unknown);
        // The order of the cases matters. Installed, quick check, no connection, no damage: JOGAR.
        // The same with one damaged file: TENTAR NOVAMENTE with the repair mark. A failed deep
        // check does not reach JOGAR, since the user asked for proof it could not give.
        if (has_marker && !deep && !damaged) {
            // Installed games stay playable without the server, unless a check found them damaged.
            show(game_id, InstallState::ReadyToPlay, card(status, detail, "play", "JOGAR"));
        } else if (result.fetch_error && result.fetch_error->kind == core::content::ManifestFetchError::Kind::Missing) {
            // With no manifest there is nothing to download, so the button is disabled; the repair
            // mark still tells that damage is known.
            CardView view = card(status, detail, "secondary", "INSTALAR", false);
            view.repair = damaged;
            show(game_id, InstallState::Failed, view);
        } else if (damaged && !deep) {
            // The repair needs the server: the card says what the game needs, beside what failed.
            CardView view = card(status, damage_detail(entry.damaged), "download", "TENTAR NOVAMENTE");
            view.repair = true;
            show(game_id, InstallState::Failed, view);
        } else {
            show(game_id, InstallState::Failed, card(status, detail, "download", "TENTAR NOVAMENTE"));
        }
        // Only a press that can now play is carried out. On a failed card the button means trying
        // again, which is left to a new press.
        if (run_now && entry.state == InstallState::ReadyToPlay) run_game_action();
        return;
    }

    // The content client the check used is its session's: a download makes its own.
    result.prepared->source.api.reset();
    // A digest check saw all there is, so its pending files become the damaged list. A quick check
    // can miss damage, so the list is kept and added to what it found.
    if (deep || result.checked_deep)
        remember_damage(entry, *result.prepared, has_marker);
    else
        keep_damage_pending(entry, *result.prepared);
    entry.prepared = result.prepared;
    const Prepared& prepared = *result.prepared;
    // The marker is needed too: complete files without one are not yet an install, and the card
    // offers INSTALAR with nothing pending.
    if (prepared.pending.empty() && has_marker) {
        show(game_id, InstallState::ReadyToPlay,
             card("Todos os arquivos atualizados!", "Pronto para iniciar", "play", "JOGAR"));
    } else {
        if (result.partial_found && kept_for_another_account(game_id, account_id())) {
            // Another account's download left those files: not this account's to resume or cancel, but its own
            // install may start from them.
            library_controller_log().info({{"game_id", game_id}},
                                          "Partial download not listed: another account's download keeps it");
            show(game_id, InstallState::ReadyToInstall, pending_files_card(prepared, "INSTALAR"));
        } else if (result.partial_found) {
            // The card is put in Paused before the download is listed, and the staged bytes tell
            // how much of it is already there.
            show(game_id, InstallState::Paused, pending_files_card(prepared, "RETOMAR"));
            list_partial_download(game_id, result.prepared, result.staged_bytes);
        } else {
            CardView view = pending_files_card(prepared, "INSTALAR");
            // Pending files alone may just be an update; the repair mark needs an install with
            // files known to be damaged.
            view.repair = has_marker && !entry.damaged.empty();
            show(game_id, InstallState::ReadyToInstall, view);
        }
    }
    // Comes last, so the press acts on the state and plan just set: it plays, resumes or installs
    // as the card now offers.
    if (run_now) run_game_action();
}

}  // namespace halvenport::library
