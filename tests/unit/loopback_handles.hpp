#pragma once

// What a handler test builds the launcher's links from: the handles start-up makes (the clients, the
// session source, the shared record, the activities, the file chooser), each test filling the ones it
// uses. The links the code under test takes are cut from them the way start-up cuts them; the links of
// the main window's own adapters are cut in launcher_links_fixture.hpp.

#include "account/interface/account_services.hpp"
#include "account/main_window_account.hpp"
#include "api/api_client.hpp"
#include "app/game_activity.hpp"
#include "app/game_session.hpp"
#include "app/session.hpp"
#include "app/session_tasks.hpp"
#include "base/runtime.hpp"
#include "core/content/activity.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "core/realtime/realtime_handle.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config.hpp"
#include "core/state/shared.hpp"

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace halvenport::ui {
class FileChooser;
}  // namespace halvenport::ui

namespace halvenport::testing {

struct LoopbackHandles {
    QThread* ui_thread = nullptr;
    // Null once the test's main window (or the page that stands for it) is gone.
    QPointer<QObject> window_lifetime;
    // The configuration file, whose record every part reads and the writers change.
    std::shared_ptr<const core::state::ConfigFile> config = std::make_shared<const core::state::ConfigFile>();
    core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> realtime;
    std::shared_ptr<app::SessionSource> sessions = std::make_shared<app::SessionSource>();
    // The four backend clients a session's requests go through.
    api::ApiClient api_main;
    api::ApiClient api_account;
    api::ApiClient api_social;
    api::ApiClient api_short;
    api::Clients clients;
    core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update;
    // The games the launcher knows, replaced by the library's catalogue refresh.
    std::shared_ptr<core::state::Catalogue> catalogue = std::make_shared<core::state::Catalogue>();
    std::shared_ptr<core::content::ContentActivity> content_activity;
    std::shared_ptr<app::game_session::GameActivity> game_activity =
        std::make_shared<app::game_session::GameActivity>();
    base::Runtime* runtime = nullptr;
    std::shared_ptr<ui::FileChooser> file_chooser;
    // The realtime link's ping interval of the sessions opened here.
    std::chrono::milliseconds realtime_ping_interval = std::chrono::seconds(30);

    bool on_ui_thread() const { return QThread::currentThread() == ui_thread; }

    // The transfers of every client here that are on their way now: what a session had sent when its
    // account left may still reach the server after that moment.
    std::size_t transfers_in_flight() const {
        std::vector<const api::HttpClient*> counted;
        std::size_t count = 0;
        for (const api::HttpClient* client :
             {&api_main.client, &api_account.client, &api_social.client, &api_short.client, &clients.main,
              &clients.account, &clients.social, &clients.short_limit, &clients.stats, &clients.catalog, &clients.cloud,
              &clients.content, &clients.objects, &clients.patcher, &clients.downloader, &clients.images}) {
            if (std::ranges::any_of(counted, [&](const auto* seen) { return seen->shares_connections_with(*client); }))
                continue;
            counted.push_back(client);
            count += client->transfers_in_flight();
        }
        return count;
    }

    app::SessionClients session_clients() const {
        return {api_main.client, api_account.client, api_social.client, api_short.client};
    }

    // A session of `account` over the four clients; not current until sessions->replace.
    std::shared_ptr<app::Session> new_session(app::SessionAccount account) const {
        return std::make_shared<app::Session>(std::move(account), session_clients());
    }

    app::SessionTaskLinks session_tasks() const {
        return {.runtime = runtime,
                .account_record = core::state::AccountRecordWriter(config),
                .sessions = sessions,
                .api_main = api_main,
                .window_lifetime = window_lifetime};
    }

    account::SessionOpenLinks session_open() const {
        return {.ui_thread = ui_thread,
                .runtime = runtime,
                .config = config,
                .sessions = sessions,
                .clients = session_clients(),
                .realtime_ping_interval = realtime_ping_interval};
    }

    app::game_session::GameSessionLinks game_session() const {
        return {.runtime = runtime,
                .config = config,
                .sessions = sessions,
                .clients = clients,
                .catalogue = catalogue,
                .content_activity = content_activity,
                .game_activity = game_activity};
    }

    account::MainWindowAccountLinks main_window_account() const { return {session_open(), session_tasks(), config}; }

    // The current user's session opened again through `account`, as a sign-in does, and made current; its
    // realtime connection is what a test then waits on.
    core::realtime::RealtimeConnectionPtr reopen_session(const account::AccountServices& account,
                                                         const std::string& base_url, const std::string& token) const {
        const auto session =
            account.open_session(session_open(), {base_url, token, sessions->current()->user_id()}, "online");
        sessions->replace(session);
        return session->realtime();
    }
};

}  // namespace halvenport::testing
