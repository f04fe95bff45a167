#pragma once

// What a test's launcher services are built over: the session source and the configuration file of the
// test's handler context, so the services and the test see the same session and the same record.

#include "core/state/config_file.hpp"
#include "launcher/launcher.hpp"
#include "loopback_handles.hpp"

#include <memory>

namespace halvenport::testing {

inline launcher::LauncherLinks launcher_links(const halvenport::testing::LoopbackHandles& context) {
    return {context.sessions, context.config};
}

}  // namespace halvenport::testing
