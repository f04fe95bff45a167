import QtQuick
import Halvenport

// "SUAS ESTATÍSTICAS": the play time recorded for the selected game.
Rectangle {
    objectName: "statsCard"
    property string playtime
    height: stats.height + 32
    color: "#151515"
    border.width: 1
    border.color: "#262626"
    radius: 8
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
            Text {
                text: "Tempo Registrado:"
                font.pixelSize: 12
                color: "#a3a3a3"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "playtimeValue"
                text: playtime
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: 700
                color: "#ffffff"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
