#pragma once

#include "api/api_client.hpp"
#include "api/records/account.hpp"
#include "api/records/store.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace halvenport::app {

// What the session tasks run with.
struct SessionTaskLinks {
    base::Runtime* runtime = nullptr;
    // The signed-in user the session's checks fetch is written into the account's record, where the
    // catalogue task reads the games they own.
    core::state::AccountRecordWriter account_record{nullptr};
    std::shared_ptr<SessionSource> sessions;
    // The store catalogue of a signed-out start comes through it.
    api::ApiClient api_main;
    // Null once the main window is gone: a restored session's reports look here first.
    QPointer<QObject> window_lifetime;
    // A stored session the server could not be asked about is asked again after this, twice as long
    // after each further failure, up to `recheck_longest`.
    std::chrono::milliseconds recheck_first{std::chrono::seconds(5)};
    std::chrono::milliseconds recheck_longest{std::chrono::minutes(1)};
};

// What the session tasks report once it happened, each on the UI thread unless told otherwise;
// the composition root shows it in the areas. Nothing is reported for a session no longer current.
class SessionReportLinks {
public:
    virtual ~SessionReportLinks() = default;

    // The store catalogue, with the ids of the games the account owned once it was in.
    virtual void catalog_loaded(std::vector<api::StoreGame> games, std::vector<std::string> owned_ids) = 0;
    // The store catalogue could not be fetched; `message` says why in the user's words.
    virtual void catalog_failed(const std::string& message) = 0;
    // The profile page's reload fetched the account again and stored it in `config`.
    virtual void user_refreshed(const core::state::config::LauncherConfig& config) = 0;
    virtual void profile_loaded(const api::FullProfileData& profile) = 0;
    // The profile page's reload could not fetch the profile of `user_id`.
    virtual void profile_failed(const std::string& user_id) = 0;
    // The session's inventory, already cached.
    virtual void inventory_loaded(const std::vector<api::InventoryItem>& items) = 0;
    // The stored session was accepted and its user stored in `config`; the session's window is still
    // there.
    virtual void session_restored(const core::state::config::LauncherConfig& config) = 0;
    // Then, on the task's thread, once the store is fetched again: the restored session's inbox and
    // friends are due.
    virtual void restore_finished(const SessionTaskLinks& links, std::shared_ptr<const Session> session) = 0;
    // The stored session was refused and signed out: `config` has no token and no user.
    virtual void session_rejected(const core::state::config::LauncherConfig& config) = 0;
    // The server could not be asked about the stored session (no network, no answer, a server fault): it
    // stays, with `config`'s token and user, offline until a later check gets an answer.
    virtual void session_unchecked(const core::state::config::LauncherConfig& config) = 0;
};

// The store catalogue for a signed-out start: fetched, then reported; a failure is reported and the
// catalogue asked for again (see SessionTaskLinks' pauses) until it comes.
void spawn_catalog_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports);

// The profile page's reload while signed in: the account, its profile and its inventory.
void spawn_profile_reload_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports);

// The session's inventory: fetched, then cached and reported while the session is still the current
// one.
void spawn_inventory_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports,
                          std::shared_ptr<const Session> session);

// Validates the stored session: on success stores the user and fetches the store again; when the server
// refuses it (401, 403) signs out and drops the realtime connection. Any other failure keeps it, reported
// unchecked, and it is asked about again (see SessionTaskLinks) until an answer comes or it is no longer
// the current one. Nothing of it applies once another session is current.
void spawn_session_restore_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports,
                                std::shared_ptr<const Session> session);

// True when an item of the inventory is the founder badge (the id is compared exactly).
bool has_founder_badge(const std::vector<api::InventoryItem>& items);

}  // namespace halvenport::app
