#pragma once

class QCoreApplication;

namespace halvenport::app {

// SIGINT, SIGTERM and SIGHUP end the event loop through the normal shutdown path.
void install_quit_signals(QCoreApplication& app);

}  // namespace halvenport::app
