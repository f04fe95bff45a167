#pragma once

// The handler context the account and social handler tests share: the three API clients talk to one
// loopback backend, every piece of shared state is fresh, and the UI thread is the test's own.

#include "api/client_factory.hpp"
#include "app/context.hpp"
#include "base/runtime.hpp"
#include "ui/main_window_state.hpp"

#include <QThread>

#include <memory>
#include <string>
#include <vector>

namespace halvenport::testing {

inline handlers::HandlerContext loopback_handler_context(ui::MainWindowState& win, base::Runtime& runtime,
                                                         const std::string& api_url) {
    handlers::HandlerContext context;
    context.ui_thread = QThread::currentThread();
    context.main_window = &win;
    context.app_state = std::make_shared<core::Locked<core::AppState>>();
    context.app_state->with([&](core::AppState& s) { s.config.api_url = api_url; });
    context.realtime = std::make_shared<core::Slot<core::RealtimeConnectionPtr>>();
    context.api_main = api::new_api_client(api_url);
    context.api_account = api::new_api_client(api_url);
    context.api_short = api::new_api_client(api_url);
    context.inventory_cache = std::make_shared<core::Locked<std::vector<api::InventoryItem>>>();
    context.social_state = std::make_shared<core::Locked<core::SocialState>>();
    context.pending_invite = std::make_shared<core::Slot<handlers::PendingGameInvite>>();
    context.runtime = &runtime;
    return context;
}

}  // namespace halvenport::testing
