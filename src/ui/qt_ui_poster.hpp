#pragma once

namespace halvenport::ui {

// Makes post_to_ui deliver closures to the running Qt event loop (queued onto the application
// object); posts after the application is gone are dropped.
void install_qt_ui_poster();

}  // namespace halvenport::ui
