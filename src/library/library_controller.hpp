#pragma once

// The library page's controller: the library list and the selected game's card, its install, update,
// pause, resume, cancel, verification, uninstall and folder, the downloads page's queue, the catalogue
// refresh and the achievements of the selected game. The content engine (src/core) does the work; this
// controller decides what the card shows and keeps the page states and the shared state in step with
// it. Everything that touches a page runs on the UI thread; tasks post their results back.

#include "api/api_client.hpp"
#include "app/game_activity.hpp"
#include "app/game_session.hpp"
#include "app/services.hpp"
#include "app/session.hpp"
#include "app/session_posts.hpp"
#include "base/runtime.hpp"
#include "core/content/activity.hpp"
#include "core/content/content_source.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/installer.hpp"
#include "core/content/manifest.hpp"
#include "core/content/progress.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config_file.hpp"
#include "core/state/secrets.hpp"
#include "core/state/shared.hpp"
#include "library/game_settings_controller.hpp"
#include "library/library_art.hpp"
#include "library/library_rows.hpp"
#include "store/interface/store_game_item.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/toasts.hpp"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::ui {
class ImageLoader;
}  // namespace halvenport::ui

namespace halvenport::library {

class DownloadsState;
class LibraryState;
class SessionCard;
class StorageController;

// One game's card state; the numbers are the shared state's install state.
enum class InstallState : int {
    Idle = 0,
    Checking = 1,
    ReadyToInstall = 2,
    Downloading = 3,
    Paused = 4,
    ReadyToPlay = 5,
    Failed = 6,
};

// What the library page reaches outside its area; the composition root implements it.
class LibraryPageLinks {
public:
    virtual ~LibraryPageLinks() = default;

    // Starts an installed game (the game session).
    virtual void launch_game(const app::GameSessionRequest& request) = 0;
    // Installs the pending launcher update now, or checks for one.
    virtual void update_launcher_now() = 0;
    virtual void check_for_launcher_update() = 0;
    // Shows a page of the main window (1 the library, 4 the downloads).
    virtual void show_page(int page) = 0;
    // Opens the store front with its reloads (the empty library's button).
    virtual void open_store() = 0;
    // Writes the desktop entry of a freshly installed game. Called on the blocking pool.
    virtual void write_game_desktop_entry(const std::string& game_id, const std::string& display_name,
                                          const std::string& directory) = 0;
};

// What the library reaches outside its pages.
struct LibraryLinks {
    base::Runtime* runtime = nullptr;
    // The game being launched or running; a fresh record when none is given.
    std::shared_ptr<const app::game_session::GameActivity> games;
    // The games the launcher knows; the controller's catalogue refresh replaces them, and the library
    // views follow each change.
    std::shared_ptr<core::state::Catalogue> catalogue = std::make_shared<core::state::Catalogue>();
    // The library's part of the configuration file: folders, game locations, the selected game, per-game
    // settings. Always given by whoever makes the controller.
    core::state::LibrarySettingsWriter settings{nullptr};
    // The configuration file, which the list and the folder rows are built from. Always given.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The game a launch request selects when the controller is made; without one the saved game is
    // selected, as soon as the list holds it.
    std::optional<std::string> launch_game;
    // Who is signed in; the content routes and the achievements are asked for in their name.
    std::shared_ptr<const app::SessionSource> sessions;
    // The content, object, patch, download, catalogue and main clients made at start-up.
    api::Clients clients;
    // The launcher update waiting to be installed, for the top bar's entries.
    core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update;
    // What the content engine is doing; a fresh record when none is given.
    std::shared_ptr<core::content::ContentActivity> content_activity;
    // The store's rows, whose pictures the library borrows.
    const ui::GadgetListModel<store::StoreGameItem>* store_games = nullptr;
    // Loads the hero and the achievement icons; none are loaded without it.
    ui::ImageLoader* images = nullptr;
    // Its toasts; none are shown without them.
    std::shared_ptr<ui::Toasts> toasts;
    std::shared_ptr<LibraryPageLinks> host;
    // The card the game sessions write while a game launches or runs; a rebuilt list shows it again, and
    // the game is looked at once its session has ended. None in a library without game sessions.
    std::shared_ptr<SessionCard> session_card;
    // What the game properties windows reach of the main window; their branch switches come back to the
    // controller.
    GameSettingsMainWindowLinks properties;
    // Keeps the beta access codes the properties windows take.
    core::state::secrets::Vault* vault = &core::state::secrets::process_vault();
};

// What the selected game's card shows: the two status lines and the primary button.
struct CardView {
    QString status;
    QString detail;
    QString action;
    QString label;
    bool enabled = true;
    // The installed game has files a check found damaged: its art says it needs repair.
    bool repair = false;
};

// Everything an install run of one game needs once its manifest is accepted and its files compared.
struct Prepared {
    std::string game_id;
    std::string title;
    std::optional<std::uint32_t> app_id;
    core::content::ContentSource source;
    core::content::AcceptedManifest accepted;
    core::content::InstallLayout layout;
    std::vector<std::size_t> pending;
    std::uint64_t pending_bytes = 0;
};

// The selected game's card as the signed-in account sees it: the check, what it prepared (without a content
// client: a download builds its own from the session that starts it) and a press waiting for it belong to
// that account and are dropped when another signs in; only what the files on disk say is carried over.
struct GameCard {
    InstallState state = InstallState::Idle;
    std::optional<CardView> view;  // the last view written for this game
    std::shared_ptr<const Prepared> prepared;
    // Unique across accounts, so a check made for the last account never lands on the next one's card.
    std::uint64_t check_serial = 0;
    // A play or install request made while the card was still being prepared, held in the scope of the
    // account that made it: carried out when the check answers while that account is signed in; its
    // scope drops it when the account leaves.
    struct KeptPress {
        std::weak_ptr<app::AccountScope> scope;
        app::AccountScope::EndJob dropped;
    };
    std::optional<KeptPress> press;
    // Held back while the game launched or ran (a check, a catalogue reload): looked at once it has ended.
    bool look_again = false;
    // Its last check could not reach the server: looked at again once the server answers.
    bool unreached = false;
    // The check under way compares every digest (a verification), not only what an update needs.
    bool checking_deep = false;
    // The files a deep check found damaged or missing in the installed game, by path. A quick check cannot
    // see a changed file of the right size, so they stay pending until a download of the game ends.
    std::vector<std::string> damaged;
};

// What a preparation needs, copied under the configuration's lock.
struct PrepareInputs {
    std::string game_id;
    std::string title;
    std::optional<std::uint32_t> app_id;
    std::optional<core::content::ContentSource> source;
    api::HttpClient plain_client;  // a plain source's manifests
    std::optional<core::content::InstallLayout> layout;
    std::optional<std::string> installed_version;
    bool deep = false;
    // Whose beta the source's branch is: its access code is that account's vault entry.
    std::string beta_user_id;
    bool beta_code_in_machine_entry = false;
};

struct PrepareResult {
    std::optional<core::content::ManifestFetchError> fetch_error;
    std::optional<std::string> check_error;
    std::shared_ptr<Prepared> prepared;
    bool partial_found = false;
    // Of the pending bytes, what staging already holds: what resuming will not fetch again.
    std::uint64_t staged_bytes = 0;
    // The damage an earlier check left on record beside the installed game.
    std::vector<std::string> recorded_damage;
    // Every digest was checked: asked for, or because the record of damage could not be read.
    bool checked_deep = false;
    // A record of damage is there but could not be read, and no deep check has looked since.
    bool damage_unknown = false;
};

// The download properties of one progress event of the active download (rates, sizes, remaining time,
// phase). `peak_bps` is the highest network rate of the download so far. Returns the card's two status
// lines for the event.
struct StatusLines {
    QString status;
    QString detail;
};
StatusLines write_download_progress(DownloadsState& downloads, const core::content::DownloadProgress& event,
                                    std::uint64_t peak_bps);
// The done and total sizes of the active download, from the one byte count its progress follows.
void write_download_sizes(DownloadsState& downloads, std::uint64_t done_bytes, std::uint64_t total_bytes);
// Whether two preparations fetch the same files of the same manifest into the same place (a resume).
bool same_download_files(const Prepared& a, const Prepared& b);

// Rebuilds the library list (the games of `games` the signed-in user owns, in catalogue order) and the
// selected game's properties, without a controller's cards or art, and returns the selected game:
// `wanted` (the configuration's game when empty), or the list's first when the list does not hold it.
// `game_activity` says whether the selected game launches or runs.
std::string build_library_list(LibraryState& library, DownloadsState& downloads,
                               const core::state::config::LauncherConfig& config,
                               const std::vector<api::GameEntry>& games,
                               const app::game_session::GameActivity& game_activity, std::string_view wanted);

class LibraryController : public std::enable_shared_from_this<LibraryController> {
public:
    LibraryController(LibraryState& library, DownloadsState& downloads, LibraryLinks links);
    ~LibraryController();
    LibraryController(const LibraryController&) = delete;
    LibraryController& operator=(const LibraryController&) = delete;

    // Connects the library and downloads pages' callbacks and the catalogue's changes, makes the storage
    // controller (which removes the copies that interrupted moves left) and keeps it.
    void connect();

    // The library list, the selected game's properties, its stored card and the art, from the
    // configuration as it is now.
    void build_model();
    // Fetches "catalog.json" under the object-storage base and, when it reads, replaces the catalogue with
    // it (and keeps it for the next start); in every case the library views and the achievements are
    // refreshed afterwards.
    void refresh_catalog();
    // The server answers again after a start without it: the catalogue is fetched again, and the cards and
    // partial downloads that could not be checked without it are looked at again.
    void server_reached();
    // Loads the selected game's achievements into the page (or empties them without a session or a
    // selected game). Returns at once; callable from any thread.
    void refresh_achievements();
    // The folder rows and the selected game's folder label (the storage controller's).
    void refresh_folder_rows();
    // The settings window's change of the library folders, saved through the library's writer; `done`
    // hears how the write went, on the writer's thread.
    void change_folders(const std::function<bool(core::state::config::LauncherConfig&)>& edit,
                        core::state::SaveDone done);
    // A download that is not paused, or the selected game's card being checked.
    bool content_busy() const;

    // The library game a purchase notice's text names becomes the selected one; nothing changes when it
    // names none of them.
    void select_bought_game(const QString& notice);
    // A sign-in's: keeps the selected game (the saved one until a game is chosen) when it is one of
    // `owned`, else selects (and saves) the first of them; the caller rebuilds the list afterwards.
    void keep_owned_game_selected(const std::vector<std::string>& owned);
    // Makes `game_id` the selected game of the page, but not of the saved configuration, and looks at
    // its card again when the selection changed.
    void select_for_download(const std::string& game_id);
    // A launch request's action: the primary action of `game_id` when the list shows it, else kept until
    // a list holds it; nothing when another game was chosen since the request.
    void run_requested_game(const std::string& game_id);
    // The game's files now live in another library folder: what was prepared for the old directory is
    // dropped and the game's card is looked at again.
    void files_moved(const std::string& game_id);
    // The game's branch changed: when it is the selected game (and not the one downloading), what was
    // prepared for the old branch is dropped and its card is looked at again.
    void branch_changed(const std::string& game_id);
    // Starts the selected game's download when its install is prepared; nothing otherwise.
    void start_game_download();
    // The card's checked install would go elsewhere than the library folders now say.
    bool install_folder_moved(const GameCard& entry) const;

    // The top bar's update entries.
    void start_launcher_update();
    void apply_launcher_update();

    // The properties windows' controller, made at the first opening of one.
    GameSettingsController& properties();

private:
    struct ActiveDownload {
        std::uint64_t serial = 0;
        std::string game_id;
        QString name;
        // The account it was started for; the queue and the completed list are that account's.
        std::string account;
        api::DownloadHandle handle;
        core::content::ContentActivity::Ticket ticket;
        std::shared_ptr<const Prepared> prepared;
        bool task_running = true;
        bool paused = false;
        // Its run stopped on a failure; a pause or a resume clears it.
        bool failed = false;
        std::uint64_t peak = 0;
        // The done bytes its progress shows, which a resume goes on from.
        std::uint64_t shown_bytes = 0;
        // The account requests sent when it began (ConfigFile::account_requests_sent): only a list of owned
        // games fetched by a later one can say that its game is no longer owned.
        std::uint64_t asked_before = 0;
        // Its run puts the files in place: from then on it installs the game whatever it is told.
        bool committing = false;
    };

    void select_game(const QString& id_text);
    void run_game_action();
    void toggle_pause();
    void cancel_download();
    // The card's cancel: the game's own download, active or queued; nothing when it has none.
    void cancel_game_download(const QString& game_id);
    void check_game_files();
    void uninstall_game();
    void uninstall_finished(const std::string& game_id, const std::expected<void, std::string>& removed);
    void open_game_folder();
    void open_game_properties(const QString& id);
    void open_downloads_page();
    void start_queued_download(const QString& game_id);
    void update_game_card(bool deep);
    // Checks the game's files against its manifest, as the selected game's card is checked.
    void check_game(const std::string& game_id, bool deep);
    void refresh_views();
    // The game's session is under way: its card is the session's.
    bool session_shown(const std::string& game_id) const;
    void session_ended(const std::string& game_id, const app::game_session::LaunchStatus& last);

    bool alive() const;
    // The games the library lists for `config`'s account: the catalogue's, then each owned game installed
    // here that the catalogue does not name, as its install on disk tells it.
    std::vector<api::GameEntry> library_games(const core::state::config::LauncherConfig& config);
    // One game of the catalogue, or of the owned games installed here that it does not name.
    std::optional<api::GameEntry> find_game(const std::string& id);
    const std::string& selected_id() const { return m_selected; }
    GameCard& card_of(const std::string& id);
    bool is_download_game(const std::string& id) const;
    std::string rebuild_model();
    void write_card(const CardView& view);
    void reapply_selected_card(const std::string& selected);
    void show(const std::string& game_id, InstallState state, const CardView& view);
    void clear_achievements();

    template <class F>
    static void post(std::weak_ptr<LibraryController> owner, F job);

    static boost::asio::awaitable<void> prepare_task(std::weak_ptr<LibraryController> owner, std::uint64_t serial,
                                                     PrepareInputs inputs, base::Runtime* runtime,
                                                     std::shared_ptr<core::content::ContentActivity> activity,
                                                     core::content::ContentActivity::Ticket ticket);
    static boost::asio::awaitable<void> install_task(std::weak_ptr<LibraryController> owner, std::uint64_t serial,
                                                     core::content::InstallJob job,
                                                     core::content::InstallContext context);

    void apply_prepared(std::uint64_t serial, const std::string& game_id, bool deep, PrepareResult result);
    // The toast of a check whose damage found could not be put on record.
    void tell_damage_not_on_record();
    void apply_verification_progress(std::uint64_t serial, const std::string& game_id,
                                     const core::content::DownloadProgress& e);
    void apply_download_progress(std::uint64_t serial, const core::content::DownloadProgress& event);
    void apply_outcome(std::uint64_t serial, const core::content::InstallOutcome& outcome);
    // Starts the game's download for `session`'s account, with a content client of that session: never
    // without an account, and never for a session that is no longer the current one.
    void begin_download(const std::string& game_id, std::shared_ptr<const Prepared> prepared,
                        const std::shared_ptr<const app::Session>& session);
    // A game that is starting or running keeps its files as they are: `step` (an install, an update, a
    // repair or a check) is refused with the "Jogo em execução" toast. True when refused.
    bool refused_while_running(const std::string& game_id, std::string_view step);
    void play(const std::string& game_id);
    // Whether the server is out of reach for the signed-in account: "Ficar Offline" chosen, or the last
    // catalogue fetch or card check could not reach it.
    bool server_out_of_reach() const;
    // A press on an installed game that waits for its update check plays it now when the server is out of
    // reach: the check would only say so, and the game plays as it is. True when it did.
    bool play_without_waiting(const std::string& game_id);
    void pause_running();
    void write_stopped_rates();
    void write_cancelled_download();
    void show_cancelled(const std::string& game_id, std::string_view detail);
    // Whether a cancelled run of the game has not yet reported its staging gone.
    bool cleaning_up(const std::string& game_id) const;
    // Whether a run of the game that a new one must not overlap (a cancelled run cleaning up, a paused run
    // that a resume replaced) has not reported back yet.
    bool run_ending(const std::string& game_id) const;
    // A paused run that a resume replaced has stopped: the resume's run starts, unless the paused run
    // finished the install after all.
    void replaced_run_stopped(const std::string& game_id, const core::content::InstallOutcome& outcome);
    // Spawns the run waiting for the game's earlier runs once none of them is left, if it is still the
    // active download's.
    void start_waiting_run(const std::string& game_id);
    // Removes a cancelled run's staging on the blocking pool, then reports it gone with `detail` (a
    // literal: it outlives the clean-up).
    void discard_cancelled(std::uint64_t serial, std::string_view detail);
    // A cancelled run's staging is gone: the cancel's lines are shown, and a run waiting for it starts.
    void cancelled_run_cleaned(std::uint64_t serial, std::string_view detail);
    // A cancelled run ended having installed its game (the cancel came during its last step).
    void cancelled_run_installed(std::uint64_t serial);
    // Stops a download taken out of the active slot or the queue and has its staging removed; its game's card
    // offers the install again.
    void drop_download(ActiveDownload download, std::optional<ui::Toast> told_once_clean = std::nullopt);
    // The game's files are all in place: its card offers play, and it is listed as completed.
    void record_installed(const ActiveDownload& download);
    // The active download's own status lines and whether the selected game has a download, from the
    // cards as they are now.
    void write_download_lines();

    // --- the downloads page's queue (library_queue.cpp)
    // The active download gives way to another game's: it goes to the head of the queue, where a running one
    // waits to start by itself and a paused or failed one stays until asked for.
    void set_aside(ActiveDownload download);
    // Takes the game's download out of the signed-in account's queue; none when it holds none.
    std::optional<ActiveDownload> take_queued(const std::string& game_id);
    // Whether `account` has a download of the game waiting in the queue.
    bool is_queued(const std::string& account, const std::string& game_id) const;
    // Whether an account other than `account` keeps a download of the game (set aside when it left, or
    // queued): the game's staging holds that download's files, which are not `account`'s to list, resume
    // or delete.
    bool kept_for_another_account(const std::string& game_id, const std::string& account) const;
    // The active download has ended: the first waiting download starts. A waiting one that cannot start
    // stays queued without waiting, so nothing is tried again and again.
    void start_next_queued();
    bool has_waiting() const;
    // The account signed in now ("" for none), whose queue and completed downloads are listed.
    std::string account_id() const;
    bool for_current_account(const ActiveDownload& download) const;
    // Another account signed in, or none: the lists show that account's, and its waiting downloads go on.
    void account_changed();
    // The last account's cards go; what the disk says stays.
    void drop_account_cards();
    // Keeps a press of the signed-in account for when `game_id`'s check answers; none while nobody is.
    void keep_press(const std::string& game_id);
    // The cards of the signed-in account's queued downloads say again what they said when it left.
    void show_queued_cards();
    // The active download of an account that signed out waits in that account's queue with what it staged,
    // out of sight of the next account; its run, when running, is paused.
    void set_aside_for_its_account();
    // The account's download set aside at its sign-out, paused, is its active download again when nothing
    // else is; one that ran starts again from the queue by itself.
    void bring_back_paused();
    // The downloads page shows the active download, stopped, with what it has done and how it stopped.
    void write_paused_download();
    // Lists the partial downloads that the account's games left in their staging (a quit, a crash): each is
    // checked, and one whose check finds it is listed as paused.
    void look_for_partial_downloads();
    // A check found part of the game's download on disk, `staged_bytes` of it: the download is the paused
    // one (listed as paused in the queue when another download is there), showing those bytes done, never
    // started by itself, unless the game already has one.
    void list_partial_download(const std::string& game_id, std::shared_ptr<const Prepared> prepared,
                               std::uint64_t staged_bytes);
    // The downloads of the account whose owned games `config` lists (queued, paused or interrupted), of games
    // no longer among them, are dropped with their staging, and the user is told why: nothing downloads a
    // game its account has lost.
    void drop_unowned_queued(const core::state::config::LauncherConfig& config);
    // A queued download's run has reported back; true when the serial was one of them.
    bool queued_run_stopped(std::uint64_t serial, const core::content::InstallOutcome& outcome);
    void write_queue();
    void write_completed();
    // The game is no longer one whose download completed in this run (it downloads again, or is gone).
    void forget_completed(const std::string& game_id);

    QPointer<LibraryState> m_library;
    QPointer<DownloadsState> m_downloads;
    LibraryLinks m_links;
    // The selected game the list shows: the one copy, read and written on the UI thread.
    std::string m_selected;
    // The achievements on the page belong to one account's game (user id, game id), none when empty.
    // Each account's last list of a game is kept, so a card never shows another account's while its
    // own is fetched, and an account coming back sees its own at once. UI thread.
    std::optional<std::pair<std::string, std::string>> m_achievements_shown;
    std::map<std::pair<std::string, std::string>, AchievementRows> m_achievements;
    // The game a click, a launch request or a download chose, wanted until the list holds it (the list
    // shows another meanwhile); none until then, and each list shows the saved game.
    std::optional<std::string> m_chosen;
    // The game of a launch request whose action waits for the list to hold it; a click or another
    // request drops it.
    std::optional<std::string> m_run_when_listed;
    std::unique_ptr<LibraryArt> m_art;
    std::unique_ptr<GameSettingsController> m_properties;
    std::shared_ptr<StorageController> m_storage;
    std::shared_ptr<core::content::ContentActivity> m_activity;
    core::state::Catalogue::Subscription m_catalogue_changes;
    std::map<std::string, GameCard, std::less<>> m_cards;
    // The names the installs of games the catalogue does not name give them, read once each. UI thread.
    std::map<std::string, std::string, std::less<>> m_installed_names;
    // The last catalogue fetch or card check could not reach the server. UI thread.
    bool m_server_unreached = false;
    std::optional<ActiveDownload> m_download;
    std::uint64_t m_next_serial = 1;
    std::uint64_t m_next_check = 1;
    // Cancelled runs whose clean-up has not reported back yet, by serial.
    struct CancelledRun {
        std::string game_id;
        core::content::InstallLayout layout;
        // Shown once its staged files are gone, and only then.
        std::optional<ui::Toast> told_once_clean;
    };
    std::map<std::uint64_t, CancelledRun> m_cancelled;
    // Paused runs that a resume replaced before they had stopped, by serial: the resume is shown at once,
    // and its run waits for them as for a clean-up, since both would write the same staging.
    std::map<std::uint64_t, CancelledRun> m_replaced;
    // A run started while a cancelled run of its game still cleans up, which would remove its staging, or
    // while a paused run of its game is still stopping: its start is shown at once, and its task is spawned
    // once those have reported.
    struct WaitingRun {
        std::uint64_t serial = 0;
        std::string game_id;
        boost::asio::awaitable<void> task;
    };
    std::optional<WaitingRun> m_waiting_run;
    // Downloads set aside for another game's, head first. One that `waits` starts by itself once the active
    // download ends.
    struct QueuedDownload {
        ActiveDownload download;
        bool waits = true;
        // It was its account's active download when that account left.
        bool account_left = false;
        // What its card said when it was set aside, shown again when its account is back.
        std::optional<CardView> card;
    };
    // Waiting to start by itself, for the account signed in now.
    bool waits_now(const QueuedDownload& queued) const;
    std::vector<QueuedDownload> m_queue;
    // The games whose download finished in this run of the launcher, latest first.
    struct CompletedDownload {
        std::string game_id;
        QString name;
        std::string account;
    };
    std::vector<CompletedDownload> m_completed;
    // The account whose lists are shown, and the account and games whose partial downloads were looked for.
    std::string m_shown_account;
    std::optional<std::string> m_partials_account;
    std::set<std::string, std::less<>> m_partials_looked_at;
    app::SessionSource::Subscription m_session_change;
};

}  // namespace halvenport::library
