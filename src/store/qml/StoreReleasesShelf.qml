import QtQuick
import Halvenport.Store

// "LANÇAMENTOS" over every released game as a grid of three columns that spans the store page's
// content width; the last row's cards are aligned left.
Column {
    id: shelf
    objectName: "storeReleasesShelf"

    required property StoreState store
    // The store page's context: its content width sizes the cards, and it opens a game.
    required property StorePageContext context

    readonly property real game_content_width: context ? context.page_content_width : width
    readonly property real card_width: (game_content_width - 32) / 3
    readonly property real card_height: card_width * 353 / 616 + 92
    readonly property real cards_height: cards.count > 0 ? Math.ceil(cards.count / 3) * (card_height + 16) - 16 : 0

    spacing: 10

    StoreSectionLabel {
        objectName: "releasesHeading"
        width: shelf.width
        text: "LANÇAMENTOS"
    }
    Item {
        objectName: "releasesCards"
        width: shelf.width
        height: shelf.cards_height

        Repeater {
            id: cards
            model: shelf.store.store_released_games
            delegate: StoreReleaseCard {
                required property var row
                required property int index
                objectName: "releaseCard" + index
                game: row
                x: (index % 3) * (shelf.card_width + 16)
                y: Math.floor(index / 3) * (shelf.card_height + 16)
                width: shelf.card_width
                height: shelf.card_height
                onClicked: {
                    if (shelf.context)
                        shelf.context.open_game_page(row)
                }
            }
        }
    }
}
