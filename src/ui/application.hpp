#pragma once

namespace halvenport::ui {

// Readies the QApplication for our windows: Qt's messages go to our log, work posted to the UI runs
// on its thread, the renderer suits the machine, and the style and palette are ours. Call once after
// the QApplication exists and before the first window or QML engine.
void prepare_application();

}  // namespace halvenport::ui
