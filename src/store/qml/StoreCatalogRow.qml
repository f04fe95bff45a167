import QtQuick
import Halvenport
import Halvenport.Store

// One game of the catalogue list, 86 px tall and as wide as the list: the small landscape cover,
// title, genres and platforms, the release text, the price and the wishlist star. A click on the row
// opens the game; a click on the star only toggles the wishlist. The star's colour follows the row's
// `wishlisted`, which the handlers change.
Rectangle {
    id: catalog_row

    property storeGameItem game
    required property StoreState store
    // The store page's context, which opens a game; gone while the page is torn down.
    required property StorePageContext context

    readonly property bool hovered: row_area.containsMouse
    readonly property string release_text: game.coming_soon && game.release_date === "" ? "Em breve" : game.release_date

    height: 86
    color: hovered ? Theme.control : Theme.transparent
    Behavior on color {
        ColorAnimation { duration: 100; easing.type: Easing.Linear }
    }

    Rectangle {
        objectName: "catalogRowDivider"
        y: 85
        width: catalog_row.width
        height: 1
        color: Theme.border
    }
    MouseArea {
        id: row_area
        objectName: "catalogRowArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (catalog_row.context)
                catalog_row.context.open_game_page(catalog_row.game)
        }
    }
    StoreCoverArt {
        objectName: "catalogRowCover"
        x: 10
        y: 10
        width: 116
        height: 66
        corner_radius: Theme.radius_small
        title_size: 11
        image: catalog_row.game.card_image.width > 0 ? catalog_row.game.card_image : catalog_row.game.banner_image
        title: catalog_row.game.title
    }
    Item {
        objectName: "catalogRowMiddle"
        x: 140
        y: 10
        width: catalog_row.width - 512
        height: 66

        Column {
            width: parent.width
            y: (parent.height - height) / 2
            spacing: 3

            PlainLabel {
                objectName: "catalogRowTitle"
                width: parent.width
                text: catalog_row.game.title
                font.pixelSize: Theme.font_large
                font.weight: Theme.weight_heavy
                color: Theme.text_bright
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "catalogRowGenres"
                width: parent.width
                text: catalog_row.game.genres_text
                font.pixelSize: Theme.font_small
                color: Theme.text_muted
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlatformIcons {
                objectName: "catalogRowPlatforms"
                width: parent.width
                height: implicitHeight
                show_windows: catalog_row.game.supports_windows
                show_linux: catalog_row.game.supports_linux
            }
        }
    }
    PlainLabel {
        objectName: "catalogRowRelease"
        x: catalog_row.width - 358
        y: 10
        width: 170
        height: 66
        text: catalog_row.release_text
        font.pixelSize: Theme.font_small
        color: Theme.text_muted
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Item {
        objectName: "catalogRowPriceBox"
        x: catalog_row.width - 174
        y: 10
        width: 120
        height: 66

        PriceTag {
            objectName: "catalogRowPrice"
            width: 120
            height: Math.min(implicitHeight, 66)
            y: Math.max(0, (66 - height) / 2)
            game: catalog_row.game
        }
    }
    Item {
        objectName: "catalogRowStarBox"
        x: catalog_row.width - 40
        y: 10
        width: 30
        height: 66

        MouseArea {
            id: star_area
            objectName: "catalogRowStarArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (catalog_row.context)
                    catalog_row.store.toggle_wishlist_entry(catalog_row.game.id)
            }
        }
        SvgIcon {
            objectName: "catalogRowStar"
            x: 7.5
            y: 25.5
            width: 15
            height: 15
            source: "qrc:/Halvenport/icons/star.svg"
            color: catalog_row.game.wishlisted ? Theme.danger_text
                                               : star_area.containsMouse ? Theme.text : Theme.text_dim
        }
    }
}
