#pragma once

// The downloads page's callbacks that are not the active download's own: opening the page and
// starting a queued game's download. Pausing, resuming and cancelling the download are the library
// handler's operations.

#include "app/context.hpp"

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::downloads {

// Serves `open_downloads_page` and `start_queued_download` of `win`.
void register_downloads_callbacks(ui::MainWindowState& win, const HandlerContext& context);

}  // namespace halvenport::handlers::downloads
