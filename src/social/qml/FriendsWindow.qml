import QtQuick
import Halvenport
import Halvenport.Social

// The friends window on the desktop: a frameless, transparent window around FriendsWindowRoot,
// resizable at its edges.
HpWindow {
    id: window
    objectName: "friendsWindow"

    required property FriendsWindowState win

    width: 340
    height: 600
    minimumWidth: 300
    minimumHeight: 480
    color: "transparent"
    title: "Amigos - Halvenport"

    FriendsWindowRoot {
        anchors.fill: parent
        win: window.win
    }

    WindowResizeBorder {
        anchors.fill: parent
        border_width: 4
        z: 1000
    }
}
