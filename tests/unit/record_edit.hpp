#pragma once

// A test's own change of the launcher's record, standing for what another part of the launcher left in
// it: the record changes in memory and nothing is saved.

#include "core/state/account_settings.hpp"
#include "core/state/config_file.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

namespace halvenport::testing {

template <class F>
void change_record(const std::shared_ptr<const core::state::ConfigFile>& file, F&& edit) {
    core::state::LauncherSwitchesWriter(file).change([&](core::state::config::LauncherConfig& config) {
        std::forward<F>(edit)(config);
        return false;
    });
}

// The same, standing for the reply to a fetch of the account sent now: newer than every account request
// sent before (what the launcher's own fetches and purchases store).
template <class F>
void fetch_into_record(const std::shared_ptr<const core::state::ConfigFile>& file, F&& edit) {
    const std::uint64_t number = core::state::AccountRecordWriter(file).ask().number;
    change_record(file, [&](core::state::config::LauncherConfig& config) {
        std::forward<F>(edit)(config);
        config.auth_user_reply = number;
    });
}

// The signed-in account's own values in the record, for a test to set what that account chose.
inline core::state::config::AccountSettings& signed_in_values(core::state::config::LauncherConfig& config) {
    auto* own = core::state::config::account_settings_for(config, core::state::config::signed_in_user_id(config));
    if (own == nullptr) throw std::logic_error("nobody is signed in in the record");
    return *own;
}

}  // namespace halvenport::testing
