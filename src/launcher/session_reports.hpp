#pragma once

// What the session tasks report, as the composition root shows it: the account area and the own
// profile, the library list, the store's catalogue, the profile page, the inbox and the friends.

#include "app/services.hpp"
#include "app/session_tasks.hpp"
#include "launcher/launcher_services.hpp"

#include <memory>

namespace halvenport::launcher {
class MainWindowState;
}  // namespace halvenport::launcher

namespace halvenport::store {
struct StoreServiceLinks;
}

namespace halvenport::launcher {

// The reports shown on `win` through the slices of `services`; the catalogue goes to the store
// controller of `store` (none: it is dropped), and the library builds its list again.
std::shared_ptr<app::SessionReportLinks> make_session_reports(launcher::MainWindowState& win,
                                                              const LauncherServices& services,
                                                              std::shared_ptr<const store::StoreServiceLinks> store);

}  // namespace halvenport::launcher
