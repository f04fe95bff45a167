import QtQuick
import Halvenport
import Halvenport.Library

// The library folders a game can move to (not the one it is in), one clickable row each; the notice when
// there is none.
BoxLayout {
    id: list
    objectName: "moveDestinationList"
    required property LibraryState library
    signal request_move(string game_id, string folder_path)

    orientation: BoxLayout.Vertical
    spacing: 8
    Repeater {
        id: rows
        model: list.library.move_destination_rows
        delegate: MoveDestinationRow {
            objectName: "moveDestinationRow" + index
            required property int index
            onClicked: list.request_move(list.library.move_game_id, path)
        }
    }
    Loader {
        objectName: "noFoldersLoader"
        active: rows.count === 0
        sourceComponent: Rectangle {
            objectName: "noOtherFoldersNotice"
            implicitHeight: 60
            color: Theme.surface_raised
            radius: Theme.radius_large
            PlainLabel {
                anchors.centerIn: parent
                text: "Nenhuma outra pasta de biblioteca configurada."
                font.pixelSize: Theme.font_body
                color: Theme.text_muted
            }
        }
    }
}
