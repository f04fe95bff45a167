#pragma once

class QCoreApplication;

namespace halvenport::app {

// SIGINT, SIGTERM and SIGHUP end the event loop through the normal shutdown path (request_shutdown).
void install_quit_signals(QCoreApplication& app);

// Whether one of them has arrived, from the moment it did: the event loop may not have seen it yet.
bool quit_signal_received();

}  // namespace halvenport::app
