#pragma once

namespace halvenport::ui {

// Sends Qt's own messages into our log, under their category name as the target ("qt" for the
// default category), so the filter directives govern them too. A fatal one is written out before Qt
// ends the process.
void route_qt_messages_to_log();

}  // namespace halvenport::ui
