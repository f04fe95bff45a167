import QtQuick
import Halvenport

// "SUAS ESTATÍSTICAS": the play time recorded for the selected game.
Rectangle {
    id: card
    objectName: "statsCard"
    property string playtime
    height: stats.height + 32
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large
    Column {
        id: stats
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        GameCardHeader {
            icon: "qrc:/Halvenport/icons/trophy.svg"
            title: "SUAS ESTATÍSTICAS"
        }
        Row {
            spacing: 6
            PlainLabel {
                text: "Tempo Registrado:"
                font.pixelSize: Theme.font_body
                color: Theme.text_muted
            }
            PlainLabel {
                objectName: "playtimeValue"
                text: card.playtime
                font.pixelSize: Theme.font_body
                font.weight: Theme.weight_bold
                color: Theme.text_bright
            }
        }
    }
}
