import QtQuick
import Halvenport.Store

// "EM BREVE" over one row of portrait cards, one per coming-soon game in catalogue order. The row
// neither scrolls nor wraps: cards past the column's edge run on under the store's clip.
Column {
    id: shelf
    objectName: "storeComingSoonShelf"

    required property StoreState store
    // The store page's context, which opens a game; gone while the page is torn down.
    required property StorePageContext context

    spacing: 10

    StoreSectionLabel {
        objectName: "comingSoonHeading"
        width: shelf.width
        text: "EM BREVE"
    }
    Row {
        objectName: "comingSoonRow"
        spacing: 16

        Repeater {
            model: shelf.store.store_coming_soon_games
            delegate: StoreComingSoonCard {
                required property var row
                required property int index
                objectName: "comingSoonCard" + index
                game: row
                onClicked: {
                    if (shelf.context)
                        shelf.context.open_game_page(row)
                }
            }
        }
    }
}
