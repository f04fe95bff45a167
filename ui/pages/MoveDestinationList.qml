import QtQuick
import Halvenport

// The library folders a game can move to, one clickable row each; the notice when there is none.
BoxLayout {
    id: list
    objectName: "moveDestinationList"
    required property MainWindowState win
    signal request_move(string game_id, string folder_path)

    orientation: BoxLayout.Vertical
    spacing: 8
    Repeater {
        id: rows
        model: list.win.library_folder_rows
        delegate: MoveDestinationRow {
            objectName: "moveDestinationRow" + index
            required property int index
            onClicked: list.request_move(list.win.move_game_id, path)
        }
    }
    Loader {
        objectName: "noFoldersLoader"
        active: rows.count === 0
        sourceComponent: Rectangle {
            objectName: "noOtherFoldersNotice"
            implicitHeight: 60
            color: "#1b1b1b"
            radius: 8
            Text {
                anchors.centerIn: parent
                text: "Nenhuma outra pasta de biblioteca configurada."
                font.pixelSize: 12
                color: "#a3a3a3"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
