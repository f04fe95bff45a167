#pragma once

// What the overlay's windows ask of the host: each command is queued by a window's handler and run on
// the host's next pass, off the window's own call.

#include <QString>

#include <cstdint>
#include <variant>

namespace halvenport::overlay::commands {

struct OpenChat {
    QString user_id;
};
struct OpenProfile {
    QString user_id;
};
struct CloseWindowCommand {
    std::uint32_t window;
};
struct MinimizeWindow {
    std::uint32_t window;
};
struct SendChat {
    QString user_id;
    QString text;
};
struct SetTyping {
    QString user_id;
    bool typing;
};
struct OpenLauncher {};
struct ShowProfileInLauncher {
    QString user_id;
};
struct AddComment {
    QString user_id;
    QString text;
};
struct InviteFriend {
    QString user_id;
    QString display_name;
};
struct LauncherOnly {};
using OverlayCommand = std::variant<OpenChat, OpenProfile, CloseWindowCommand, MinimizeWindow, SendChat, SetTyping,
                                    OpenLauncher, ShowProfileInLauncher, AddComment, InviteFriend, LauncherOnly>;

}  // namespace halvenport::overlay::commands
