import QtQuick
import Halvenport
import Halvenport.Account

// The sign-in window, shown while no session is active: fixed 480 × 570, no system frame, a
// transparent background so the rounded frame is the visible outline.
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

    LoginFrame { win: window.win }
}
