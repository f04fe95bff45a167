import QtQuick
import Halvenport
import Halvenport.Library

// "Procurar arquivos locais": opens the game's folder in the file manager.
Item {
    id: row
    objectName: "gameBrowseFilesRow"

    required property GameSettingsWindowState win

    implicitHeight: 34
    BoxLayout.minimum: 34
    BoxLayout.maximum: 34

    SettingsActionButton {
        objectName: "browseButton"
        x: 0
        y: 0
        width: implicitWidth
        text: "Procurar arquivos locais"
        onClicked: row.win.browse_local_files()
    }
}
