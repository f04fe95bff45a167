import QtQuick
import Halvenport
import Halvenport.Social

// The chat window on the desktop: a frameless, transparent window around ChatWindowRoot, resizable at
// its edges.
HpWindow {
    id: window
    objectName: "chatWindow"

    required property ChatWindowState win

    width: 440
    height: 540
    minimumWidth: 380
    minimumHeight: 480
    color: "transparent"
    title: "Chat - " + win.friend_name

    ChatWindowRoot {
        anchors.fill: parent
        win: window.win
    }

    WindowResizeBorder {
        anchors.fill: parent
        border_width: 4
        z: 1000
    }
}
