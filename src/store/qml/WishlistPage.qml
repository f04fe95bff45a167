import QtQuick
import Halvenport
import Halvenport.Store

// The wishlist: a heading and a line of explanation over either the empty card (while the count is 0)
// or one row per wishlisted catalogue game, in catalogue order. Rows of games not on the wishlist stay
// hidden in the column and take no room, so a toggle shows or hides a row in place.
HpScrollView {
    id: wishlist
    objectName: "wishlistPage"

    required property StoreState store
    required property StorePageContext context

    readonly property real side_padding: context ? context.side_padding : 24
    readonly property real minimum_width: 2 * side_padding + Math.max(
        title.implicitWidth, subtitle.implicitWidth, empty_loader.item ? (empty_loader.item as WishlistEmptyState).minimum_width : 0)

    width: Math.max(context ? context.page_width : 0, 50)
    contentWidth: content.width
    contentHeight: content.height
    clip: true

    Item {
        id: content
        objectName: "wishlistContent"
        width: Math.max(wishlist.availableWidth, wishlist.minimum_width)
        height: Math.max(wishlist.availableHeight, column.height + 24 + 40)

        Column {
            id: column
            objectName: "wishlistColumn"
            x: wishlist.side_padding
            y: 24
            width: content.width - 2 * wishlist.side_padding
            spacing: 12

            PlainLabel {
                id: title
                objectName: "wishlistTitle"
                width: column.width
                text: "Sua lista de desejos"
                font.pixelSize: 22
                font.weight: Theme.weight_black
                color: Theme.text_bright
            }
            PlainLabel {
                id: subtitle
                objectName: "wishlistSubtitle"
                width: column.width
                text: "Avisamos você quando um jogo da lista for lançado ou entrar em promoção."
                font.pixelSize: Theme.font_body
                color: Theme.text_muted
            }
            Loader {
                id: empty_loader
                objectName: "wishlistEmptyStateLoader"
                active: wishlist.store.wishlist_count === 0
                visible: active
                width: column.width
                height: active ? 140 : 0
                sourceComponent: WishlistEmptyState {}
            }
            Repeater {
                objectName: "wishlistRows"
                model: wishlist.store.store_games
                delegate: WishlistRow {
                    required property var row
                    required property int index
                    objectName: "wishlistRow" + index
                    width: column.width
                    game: row
                    store: wishlist.store
                    context: wishlist.context
                }
            }
        }
    }
}
