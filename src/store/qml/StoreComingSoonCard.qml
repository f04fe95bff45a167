import QtQuick
import Halvenport
import Halvenport.Store

// One game of the coming-soon shelf: a 170 × 255 portrait cover in a thin rounded frame, the title
// and a grey line that says when it comes out. Only the cover takes clicks.
Column {
    id: card

    property storeGameItem game
    signal clicked()

    readonly property string status_text: game.coming_soon
        ? (game.release_date !== "" ? game.release_date : "Em breve") : game.price_text

    width: 170
    spacing: 6

    Item {
        objectName: "comingSoonCover"
        width: 170
        height: 255

        StoreCoverArt {
            objectName: "comingSoonArt"
            anchors.fill: parent
            image: card.game.cover_image.width > 0 ? card.game.cover_image : card.game.banner_image
            title: card.game.title
            corner_radius: Theme.radius_large
        }
        // The frame's line lies over the picture, so it stays whole at the rounded corners.
        Rectangle {
            objectName: "comingSoonFrame"
            anchors.fill: parent
            color: Theme.transparent
            radius: Theme.radius_large
            border.width: 1
            border.color: cover_area.containsMouse ? Theme.border_strong : Theme.border
        }
        MouseArea {
            id: cover_area
            objectName: "comingSoonCoverArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.clicked()
        }
    }
    PlainLabel {
        objectName: "comingSoonTitle"
        width: 170
        text: card.game.title
        font.pixelSize: Theme.font_text
        font.weight: Theme.weight_heavy
        color: Theme.text_bright
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PlainLabel {
        objectName: "comingSoonStatus"
        width: 170
        text: card.status_text
        font.pixelSize: Theme.font_small
        color: Theme.text_muted
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
