#pragma once

// What the store and checkout controller tests hand the controllers: the handler context's runtime,
// state, store client and sessions, and recording stand-ins for the toasts, the account and the library.

#include "account/account_record.hpp"
#include "account/interface/account_store_services.hpp"
#include "core/state/config_file.hpp"
#include "library/interface/library_store_services.hpp"
#include "loopback_handles.hpp"
#include "recording_toasts.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_controller.hpp"
#include "ui/toasts.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvenport::testing {

struct RecordingAccount final : account::AccountStoreServices {
    // Keeps the user as the account area does, in the test's shared state.
    core::state::AccountRequest ask_for_user() override { return record->ask(); }
    std::optional<core::state::config::LauncherConfig> keep_purchased_user(const app::Session& asked,
                                                                           core::state::AccountRequest request,
                                                                           const api::AuthUserInfo& user) override {
        // Uses the account area's own function, so its rules for the session and the request apply
        // in tests too.
        return account::keep_user_of_session(*record, asked, request, user);
    }
    void show_user(const core::state::config::LauncherConfig& config) override {
        // Calling an empty std::function throws, so an unset hook is skipped.
        if (on_show_user) on_show_user(config);
    }
    void open_account_dialog() override { ++account_dialogs; }
    std::function<void(const core::state::config::LauncherConfig&)> on_show_user;
    int account_dialogs = 0;
    // Empty until store_links fills it. ask_for_user and keep_purchased_user dereference it
    // unchecked, so neither may be called earlier.
    std::optional<core::state::AccountRecordWriter> record;
    std::shared_ptr<const app::SessionSource> sessions;
};

struct RecordingLibrary final : library::LibraryStoreServices {
    void rebuild_library() override {
        if (on_rebuild) on_rebuild();
    }
    void load_store_pictures(const QList<store::StoreGameItem>&) override {}
    std::function<void()> on_rebuild;
};

// A test that reads the recordings keeps its own instance. One passed as a temporary also works,
// because the links share ownership of the three objects.
struct StoreStandIns {
    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    std::shared_ptr<RecordingAccount> account = std::make_shared<RecordingAccount>();
    std::shared_ptr<RecordingLibrary> library = std::make_shared<RecordingLibrary>();
};

inline store::StoreLinks store_links(const halvenport::testing::LoopbackHandles& context,
                                     const StoreStandIns& stand_ins) {
    store::StoreLinks links;
    links.runtime = context.runtime;
    links.config = context.config;
    links.client = context.clients.main;
    links.sessions = context.sessions;
    links.toasts = stand_ins.toasts;
    stand_ins.account->record.emplace(context.config);
    stand_ins.account->sessions = context.sessions;
    links.account = stand_ins.account;
    links.library = stand_ins.library;
    return links;
}

}  // namespace halvenport::testing
