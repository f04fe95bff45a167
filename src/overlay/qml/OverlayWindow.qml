import QtQuick
import Halvenport
import Halvenport.Overlay

// The in-game overlay's profile window, rendered off-screen by the overlay host: a frameless,
// transparent window around OverlayWindowRoot.
HpWindow {
    id: window
    objectName: "overlayWindow"

    required property OverlayWindowState win

    width: 460
    height: 580
    minimumWidth: 380
    minimumHeight: 480
    color: "transparent"
    title: "Perfil - " + win.profile_display_name

    OverlayWindowRoot {
        anchors.fill: parent
        win: window.win
    }

    WindowResizeBorder {
        anchors.fill: parent
        border_width: 4
        z: 1000
    }
}
