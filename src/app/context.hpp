#pragma once

#include "api/api_client.hpp"
#include "api/records/store.hpp"
#include "app/game_activity.hpp"
#include "app/services.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "core/activity.hpp"
#include "core/app_state.hpp"
#include "core/catalogue.hpp"
#include "core/launcher_update.hpp"
#include "core/realtime_handle.hpp"
#include "core/shared.hpp"
#include "core/social.hpp"

#include <QPointer>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

class QThread;

namespace halvenport::ui {
class FileChooser;
}  // namespace halvenport::ui

namespace halvenport::handlers {

// The one game invitation offered in the toast, until it is accepted, declined or expires.
struct PendingGameInvite {
    std::string from_user_id;
    std::string from_username;
    std::string game_id;
    std::string game_name;
    std::string connect_string;  // an address, "p2p:" and the host's user id, or exactly "p2p"
};

// The shared handles every handler registration receives; each registration copies what its closures
// need. The calls into other areas are not here: a registration receives the service slices it uses.
struct HandlerContext {
    QThread* ui_thread = nullptr;
    // Null once the main window is gone: jobs posted to show something on it look here first (a test's
    // window may go before the jobs it posted).
    QPointer<QObject> window_lifetime;
    core::SharedAppState app_state;
    // The games the launcher knows; the library's catalogue refresh replaces them.
    std::shared_ptr<core::Catalogue> catalogue = std::make_shared<core::Catalogue>();
    core::SharedSlot<core::RealtimeConnectionPtr> realtime;
    // The signed-in session: replaced on an account switch, cleared on sign-out.
    std::shared_ptr<SessionSource> sessions = std::make_shared<SessionSource>();
    // The four backend clients: three with the 35 s limit, the last one (social, SDK) with 10 s.
    api::ApiClient api_main;
    api::ApiClient api_account;
    api::ApiClient api_social;
    api::ApiClient api_short;
    // Every HTTP client, made at start-up; the four above use its main, account, social and short ones.
    api::Clients clients;
    core::SharedSlot<core::LauncherUpdate> pending_update;
    // What the content engine is doing (the download, a verification, a move), shared by the library,
    // downloads and storage handlers.
    std::shared_ptr<core::ContentActivity> content_activity;
    // The game that runs or is being launched, owned by the game session; the others only ask it.
    std::shared_ptr<game_session::GameActivity> game_activity = std::make_shared<game_session::GameActivity>();
    base::Runtime* runtime = nullptr;
    // The desktop's file chooser; tests put a recording one in.
    std::shared_ptr<ui::FileChooser> file_chooser;

    bool on_ui_thread() const;

    // A session of `account` whose requests go through the four clients above; not current until
    // sessions->replace.
    std::shared_ptr<Session> new_session(SessionAccount account) const;
};

// The connection a realtime slot holds now, or none.
core::RealtimeConnectionPtr connection_in(const core::SharedSlot<core::RealtimeConnectionPtr>& slot);

}  // namespace halvenport::handlers
