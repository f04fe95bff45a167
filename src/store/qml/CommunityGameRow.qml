import QtQuick
import Halvenport

// One catalogue game: title and tagline, and at the right "NA BIBLIOTECA" when the user owns it, else
// its price. A click anywhere opens the game's store page.
Item {
    id: row
    objectName: "communityGameRow"

    // The row's StoreGameItem (model roles).
    property var game

    signal game_clicked(string game_id)

    readonly property bool owned: game ? game.owned : false

    implicitHeight: 48
    height: 48

    Rectangle {
        objectName: "communityGameRowBackground"
        anchors.fill: parent
        radius: Theme.radius_medium
        color: area.containsMouse ? Theme.control : Theme.surface_raised
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }
    }
    MouseArea {
        id: area
        objectName: "communityGameRowArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.game_clicked(row.game ? row.game.id : "")
    }
    Column {
        objectName: "communityGameText"
        x: 12
        y: (48 - height) / 2
        width: Math.max(row.width - 36 - badge.implicitWidth, 0)
        spacing: 2

        PlainLabel {
            objectName: "communityGameTitle"
            width: parent.width
            text: row.game ? row.game.title : ""
            elide: Text.ElideRight
            color: Theme.text_bright
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            objectName: "communityGameTagline"
            width: parent.width
            text: row.game ? row.game.tagline : ""
            elide: Text.ElideRight
            color: Theme.text_muted
            font.pixelSize: Theme.font_small
        }
    }
    PlainLabel {
        id: badge
        objectName: "communityGameBadge"
        x: row.width - 12 - implicitWidth
        height: 48
        verticalAlignment: Text.AlignVCenter
        text: row.owned ? "NA BIBLIOTECA" : (row.game ? row.game.price_text : "")
        color: row.owned ? Theme.success : Theme.accent_text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_heavy
    }
}
