import QtQuick
import Halvenport
import Halvenport.Library

// "SOBRE O JOGO": the selected game's description, wrapped between words.
Rectangle {
    id: about
    objectName: "gameAboutSection"
    required property LibraryState library
    height: column.height + 32
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large
    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        GameCardHeader {
            icon: "qrc:/Halvenport/icons/sparkle.svg"
            title: "SOBRE O JOGO"
        }
        PlainLabel {
            objectName: "description"
            width: parent.width
            text: about.library.selected_game_description
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: Theme.font_text
            color: Theme.text
        }
    }
}
