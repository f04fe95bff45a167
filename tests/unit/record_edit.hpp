#pragma once

// A test's own change of the launcher's record, standing for what another part of the launcher left in
// it: the record changes in memory and nothing is saved.

#include "core/state/config_file.hpp"

#include <memory>
#include <utility>

namespace halvenport::testing {

template <class F>
void change_record(const std::shared_ptr<const core::state::ConfigFile>& file, F&& edit) {
    core::state::LauncherSwitchesWriter(file).change([&](core::state::config::LauncherConfig& config) {
        std::forward<F>(edit)(config);
        return false;
    });
}

}  // namespace halvenport::testing
