#pragma once

// The loopback handles the account and social controller tests share: the three API clients talk to one
// loopback backend, every piece of shared state is fresh, and the UI thread is the test's own.

#include "account/account_record.hpp"
#include "account/inbox.hpp"
#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "loopback_handles.hpp"
#include "profile/profile_links.hpp"
#include "record_edit.hpp"

#include <QObject>
#include <QThread>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::testing {

// `window` stands for the main window, which a session's reports look for before they show.
inline halvenport::testing::LoopbackHandles loopback_handles_over(QObject& window, base::Runtime& runtime,
                                                                  const std::string& api_url) {
    halvenport::testing::LoopbackHandles context;
    context.ui_thread = QThread::currentThread();
    context.window_lifetime = &window;
    context.config = std::make_shared<const core::state::ConfigFile>();
    halvenport::testing::change_record(context.config,
                                       [&](core::state::config::LauncherConfig& s) { s.api_url = api_url; });
    context.realtime = std::make_shared<core::state::Slot<core::realtime::RealtimeConnectionPtr>>();
    context.sessions = std::make_shared<app::SessionSource>(context.realtime);
    context.api_main = api::new_api_client(api_url);
    context.api_account = api::new_api_client(api_url);
    context.api_short = api::new_api_client(api_url);
    context.runtime = &runtime;
    return context;
}

// The inbox's links over the context's session, record and clients, as start-up makes them.
inline account::inbox::InboxLinks inbox_links(const halvenport::testing::LoopbackHandles& context) {
    return {.runtime = context.runtime,
            .sessions = context.sessions,
            .config = context.config,
            .client = context.clients.stats};
}

// The profile page's links over the context's session, record and file chooser.
inline profile::ProfileLinks profile_links(const halvenport::testing::LoopbackHandles& context) {
    return {.runtime = context.runtime,
            .sessions = context.sessions,
            .config = context.config,
            .stored_user = account::make_stored_user(core::state::AccountRecordWriter(context.config)),
            .file_chooser = context.file_chooser};
}

// Makes the session the configuration names current, as a sign-in would: its token, API base and user;
// none when the configuration has no token. Returns the session.
inline std::shared_ptr<const app::Session> follow_config_session(const halvenport::testing::LoopbackHandles& context) {
    struct Stored {
        std::string api_url;
        std::optional<std::string> token;
        std::string user_id;
    };
    const Stored stored = context.config->read([](const core::state::config::LauncherConfig& s) {
        return Stored{s.api_url, s.auth_token, s.auth_user ? s.auth_user->id : ""};
    });
    if (!stored.token) {
        context.sessions->clear();
        return nullptr;
    }
    std::shared_ptr<const app::Session> session = context.new_session({stored.api_url, *stored.token, stored.user_id});
    context.sessions->replace(session);
    return session;
}

}  // namespace halvenport::testing
