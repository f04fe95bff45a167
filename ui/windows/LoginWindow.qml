import QtQuick
import Halvenport

// The sign-in window, shown while no session is active. This is its frame only; the account
// chooser and the forms bind to the same `win`.
HpWindow {
    id: window
    objectName: "loginWindow"

    required property LoginWindowState win

    width: 480
    height: 570
    minimumWidth: 480
    maximumWidth: 480
    minimumHeight: 570
    maximumHeight: 570
    color: "transparent"
    title: "Entrar no Halvenport"

    Rectangle {
        objectName: "loginFrame"
        width: window.win.frame_width
        height: window.win.frame_height
        radius: 12
        color: "#151515"
        border.width: 1
        border.color: "#262626"

        WindowDragArea {
            threshold: 8
            width: parent.width
            height: 52
        }

        Text {
            objectName: "loginError"
            anchors.centerIn: parent
            width: parent.width - 48
            visible: window.win.error_message.length > 0
            text: window.win.error_message
            textFormat: Text.PlainText
            color: "#f87171"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
