import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// The store front: one scrolling column with the loading placeholder, the featured carousel, the
// coming-soon and release shelves, and the all-games block (heading, genre chips, the game list in a
// rounded panel). A search hides the promotional blocks and titles the list with the query.
ScrollView {
    id: front
    objectName: "storeFront"

    required property MainWindowState win
    required property Item page

    readonly property StoreState store: win.store
    readonly property real side_padding: 24 + win.content_inset
    readonly property real content_width: content.width - 2 * side_padding
    readonly property string catalog_heading: store.store_search_text === ""
        ? "TODOS OS JOGOS" : "RESULTADOS PARA \"" + store.store_search_text + "\""

    readonly property bool placeholder_shown: store.featured_count === 0 && store.store_games.count === 0
    readonly property bool carousel_shown: store.featured_count > 0 && store.store_search_text === ""
    readonly property bool coming_soon_shown:
        store.store_coming_soon_games.count > 0 && store.store_search_text === ""
    readonly property bool releases_shown: store.store_released_games.count > 0 && store.store_search_text === ""

    width: Math.max(page.width, 50)
    contentWidth: content.width
    contentHeight: content.height
    clip: true

    Item {
        id: content
        objectName: "storeFrontContent"
        width: Math.max(front.width, chips_row.minimum_width + 2 * front.side_padding)
        height: Math.max(front.height, column.height + 24 + 40)

        Column {
            id: column
            objectName: "storeFrontColumn"
            x: front.side_padding
            y: 24
            width: front.content_width
            spacing: 36

            Loader {
                objectName: "storeFrontPartALoader"
                active: front.placeholder_shown
                visible: active
                width: front.content_width
                height: active ? 340 : 0
                sourceComponent: StoreFrontPartA {}
            }
            Loader {
                objectName: "storeFeaturedCarouselLoader"
                active: front.carousel_shown
                visible: active
                width: front.content_width
                height: active && item ? item.implicitHeight : 0
                sourceComponent: StoreFeaturedCarousel { win: front.win; page: front.page; width: front.content_width }
            }
            // The shelves come with their own feature; their slots keep their conditions.
            Loader {
                objectName: "storeComingSoonShelfLoader"
                active: front.coming_soon_shown
                visible: active && item !== null
                width: front.content_width
                height: item ? item.implicitHeight : 0
            }
            Loader {
                objectName: "storeReleasesShelfLoader"
                active: front.releases_shown
                visible: active && item !== null
                width: front.content_width
                height: item ? item.implicitHeight : 0
            }

            Column {
                id: all_games
                objectName: "storeAllGames"
                width: front.content_width
                spacing: 10

                Item {
                    id: chips_row
                    objectName: "storeCatalogHeaderRow"
                    width: front.content_width
                    readonly property real minimum_width: heading.implicitWidth + 6
                    height: Math.max(heading.implicitHeight, chipsCount.count > 0 ? 24 : 0)

                    StoreSectionLabel {
                        id: heading
                        objectName: "storeCatalogHeading"
                        height: chips_row.height
                        text: front.catalog_heading
                    }
                    // The chips come with the next feature; their slots keep their conditions.
                    Loader {
                        objectName: "storeFilterChipsLoader"
                        active: chipsCount.count > 0
                    }
                    Repeater {
                        id: chipsCount
                        objectName: "storeGenreChips"
                        model: front.store.store_genre_names
                        delegate: Item { visible: false }
                    }
                }

                Rectangle {
                    id: panel
                    objectName: "storeCatalogPanel"
                    width: front.content_width
                    height: panel_rows.height + 2
                    color: Theme.surface_raised
                    border.width: 1
                    border.color: Theme.border
                    radius: Theme.radius_large
                    clip: true

                    Column {
                        id: panel_rows
                        objectName: "storeCatalogRows"
                        x: 1
                        y: 1
                        width: panel.width - 2

                        Loader {
                            objectName: "storeEmptyStateLoader"
                            active: front.store.store_browse_games.count === 0
                            visible: active
                            width: panel_rows.width
                            height: active ? 70 : 0
                        }
                        Repeater {
                            objectName: "storeGridCards"
                            model: front.store.store_browse_games
                            // The rows come with the next feature: each slot is one 86 px cell.
                            delegate: Loader {
                                required property int index
                                width: panel_rows.width
                                height: 86
                            }
                        }
                    }
                }
            }
        }
    }
}
