#pragma once

// An interface header: the launcher-update entry of the main window's top bar as the update commands
// write it; the frame that shows it implements it. UI thread only.

#include <QString>

namespace halvenport::system {

class LauncherUpdateEntry {
public:
    virtual ~LauncherUpdateEntry() = default;

    virtual void set_launcher_update_available(const bool& available) = 0;
    virtual void set_launcher_update_busy(const bool& busy) = 0;
    virtual void set_launcher_update_label(const QString& label) = 0;
};

}  // namespace halvenport::system
