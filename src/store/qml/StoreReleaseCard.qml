import QtQuick
import Halvenport
import Halvenport.Store

// One released game in the releases grid: the landscape capsule art, the title, the genres and a
// bottom line with the platforms and the price. The whole card is one click target and lightens
// under the pointer.
Item {
    id: card

    property storeGameItem game
    signal clicked()

    readonly property bool hovered: area.containsMouse
    readonly property real cover_height: width * 353 / 616

    Rectangle {
        objectName: "releaseCardBody"
        anchors.fill: parent
        radius: Theme.radius_large
        color: card.hovered ? Theme.control : Theme.surface_raised
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.Linear }
        }
    }
    Item {
        objectName: "releaseCardClip"
        anchors.fill: parent
        clip: true

        MouseArea {
            id: area
            objectName: "releaseCardArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.clicked()
        }
        // The art takes the card's rounded top corners; its bottom ones reach below the cut.
        Item {
            objectName: "releaseCardCover"
            width: card.width
            height: card.cover_height
            clip: true

            StoreCoverArt {
                objectName: "releaseCardArt"
                width: card.width
                height: card.cover_height + Theme.radius_large
                corner_radius: Theme.radius_large
                image: card.game.card_image.width > 0 ? card.game.card_image : card.game.banner_image
                title: card.game.title
            }
        }
        Column {
            objectName: "releaseCardContent"
            x: 12
            y: card.cover_height + 12
            width: card.width - 24
            spacing: 3

            PlainLabel {
                objectName: "releaseCardTitle"
                width: parent.width
                text: card.game.title
                font.pixelSize: Theme.font_large
                font.weight: Theme.weight_heavy
                color: Theme.text_bright
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "releaseCardGenres"
                width: parent.width
                text: card.game.genres_text
                font.pixelSize: Theme.font_small
                color: Theme.text_muted
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item {
                objectName: "releaseCardBottom"
                width: parent.width
                height: Math.max(icons.implicitHeight, price.implicitHeight) + 6

                PlatformIcons {
                    id: icons
                    y: 6
                    width: implicitWidth
                    height: parent.height - 6
                    show_windows: card.game.supports_windows
                    show_linux: card.game.supports_linux
                }
                PriceTag {
                    id: price
                    objectName: "releaseCardPrice"
                    x: icons.width
                    y: 6
                    width: parent.width - icons.width
                    height: parent.height - 6
                    game: card.game
                }
            }
        }
    }
    // The border over everything, so the art never covers it.
    Rectangle {
        objectName: "releaseCardBorder"
        anchors.fill: parent
        color: Theme.transparent
        radius: Theme.radius_large
        border.width: 1
        border.color: card.hovered ? Theme.border_strong : Theme.border
    }
}
