import QtQuick
import Halvenport

// The launcher's main window: a frameless window around MainWindowRoot. Created hidden; the
// start-up and the handlers show it.
HpWindow {
    id: window
    objectName: "mainWindow"

    required property MainWindowState win

    width: 1040
    height: 640
    minimumWidth: 980
    minimumHeight: 580
    color: Theme.surface
    title: "Halvenport - " + win.library.selected_game_title

    MainWindowRoot {
        anchors.fill: parent
        win: window.win
    }

    WindowResizeBorder {
        anchors.fill: parent
        border_width: 4
        z: 1000
    }
}
