import QtQuick
import Halvenport

// One recent game: a game-pad tile, the title, and the play time with when it was last played.
Item {
    id: row
    objectName: "ProfileRecentGameRow"

    // The row's RecentGameItem (model roles).
    property var game

    implicitHeight: 34
    height: 34

    Rectangle {
        objectName: "profileRecentGameTile"
        y: 2
        width: 30
        height: 30
        color: Theme.control
        radius: Theme.radius_medium

        SvgIcon {
            objectName: "profileRecentGameIcon"
            x: 8
            y: 8
            width: 14
            height: 14
            source: "qrc:/Halvenport/icons/gamepad.svg"
            color: Theme.accent_text
        }
    }
    Column {
        objectName: "profileRecentGameText"
        x: 40
        y: (34 - height) / 2
        width: row.width - 40
        spacing: 1

        PlainLabel {
            objectName: "profileRecentGameTitle"
            width: parent.width
            elide: Text.ElideRight
            text: row.game ? row.game.title : ""
            color: Theme.text_bright
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            objectName: "profileRecentGameMeta"
            width: parent.width
            elide: Text.ElideRight
            text: row.game ? row.game.playtime + " registradas  •  " + row.game.last_played : ""
            color: Theme.text_dim
            font.pixelSize: Theme.font_tiny
        }
    }
}
