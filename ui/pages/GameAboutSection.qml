import QtQuick
import Halvenport

// "SOBRE O JOGO": the selected game's description, wrapped between words.
Rectangle {
    id: about
    objectName: "gameAboutSection"
    required property var page
    height: column.height + 32
    color: "#151515"
    border.width: 1
    border.color: "#262626"
    radius: 8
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
        Text {
            objectName: "description"
            width: parent.width
            text: about.page && about.page.win ? about.page.win.selected_game_description : ""
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: 13
            color: "#d9d9d9"
            Accessible.role: Accessible.StaticText
            Accessible.name: about.page ? about.page.selected_game_description : ""
        }
    }
}
