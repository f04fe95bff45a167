import QtQuick
import Halvenport
import Halvenport.Store

// One wishlisted game: cover, title, tagline and a status line, the large price and "Remover da
// lista". The page makes one per catalogue game; a row whose game is not on the wishlist is hidden and
// takes no room. A click on the card opens the game; the button only asks to remove it.
Rectangle {
    id: wishlist_row

    property storeGameItem game
    required property StoreState store
    // The store page's context, which opens a game; gone while the page is torn down.
    required property StorePageContext context

    readonly property string status_text: game.coming_soon
        ? "Lançamento: " + (game.release_date !== "" ? game.release_date : "em breve") : game.review_summary

    visible: game.wishlisted
    height: visible ? 104 : 0
    color: row_area.containsMouse ? Theme.control : Theme.surface_raised
    radius: Theme.radius_large
    border.width: 1
    border.color: Theme.border
    clip: true

    MouseArea {
        id: row_area
        objectName: "wishlistRowArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (wishlist_row.context)
                wishlist_row.context.open_game_page(wishlist_row.game)
        }
    }
    StoreCoverArt {
        objectName: "wishlistRowCover"
        x: 10
        y: 10
        width: 147
        height: wishlist_row.height - 20
        corner_radius: Theme.radius_item
        title_size: 11
        image: wishlist_row.game.card_image.width > 0 ? wishlist_row.game.card_image : wishlist_row.game.banner_image
        title: wishlist_row.game.title
    }
    Item {
        objectName: "wishlistRowText"
        x: 171
        y: 10
        width: wishlist_row.width - 365
        height: wishlist_row.height - 20

        Column {
            width: parent.width
            y: (parent.height - height) / 2
            spacing: 4

            PlainLabel {
                objectName: "wishlistRowTitle"
                width: parent.width
                text: wishlist_row.game.title
                font.pixelSize: Theme.font_title
                font.weight: Theme.weight_heavy
                color: Theme.text_bright
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "wishlistRowTagline"
                width: parent.width
                text: wishlist_row.game.tagline
                font.pixelSize: Theme.font_small
                color: Theme.text_muted
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "wishlistRowStatus"
                width: parent.width
                text: wishlist_row.status_text
                font.pixelSize: Theme.font_small
                color: Theme.text_dim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Item {
        objectName: "wishlistRowSide"
        x: wishlist_row.width - 180
        y: 10
        width: 170
        height: wishlist_row.height - 20

        Column {
            width: 170
            y: (parent.height - height) / 2
            spacing: 8

            PriceTag {
                objectName: "wishlistRowPrice"
                width: 170
                height: implicitHeight
                large: true
                game: wishlist_row.game
            }
            Rectangle {
                objectName: "wishlistRowRemove"
                width: 170
                height: 26
                color: remove_area.containsMouse ? Theme.danger_deep : Theme.transparent
                radius: Theme.radius_small
                border.width: 1
                border.color: Theme.border_strong

                MouseArea {
                    id: remove_area
                    objectName: "wishlistRowRemoveArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (wishlist_row.context)
                            wishlist_row.store.toggle_wishlist_entry(wishlist_row.game.id)
                    }
                }
                PlainLabel {
                    objectName: "wishlistRowRemoveLabel"
                    x: (parent.width - width) / 2
                    y: (parent.height - height) / 2
                    text: "Remover da lista"
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_semibold
                    color: remove_area.containsMouse ? Theme.text_bright : Theme.text_muted
                }
            }
        }
    }
}
