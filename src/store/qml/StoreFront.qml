import QtQuick
import Halvenport
import Halvenport.Store

// The store front: one scrolling column with the loading placeholder, the featured carousel, the
// coming-soon and release shelves, and the all-games block (heading, genre chips, the game list in a
// rounded panel). A search hides the promotional blocks and titles the list with the query.
HpScrollView {
    id: front
    objectName: "storeFront"

    required property StoreState store
    required property StorePageContext context

    readonly property real side_padding: context.side_padding
    readonly property real content_width: content.width - 2 * side_padding
    readonly property string catalog_heading: store.store_search_text === ""
        ? "TODOS OS JOGOS" : "RESULTADOS PARA \"" + store.store_search_text + "\""

    readonly property bool placeholder_shown: store.featured_count === 0 && store.store_games.count === 0
    readonly property bool carousel_shown: store.featured_count > 0 && store.store_search_text === ""
    readonly property bool coming_soon_shown:
        store.store_coming_soon_games.count > 0 && store.store_search_text === ""
    readonly property bool releases_shown: store.store_released_games.count > 0 && store.store_search_text === ""

    width: Math.max(context.page_width, 50)
    contentWidth: content.width
    contentHeight: content.height
    clip: true

    Item {
        id: content
        objectName: "storeFrontContent"
        width: front.availableWidth
        height: Math.max(front.availableHeight, column.height + 24 + 40)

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
                sourceComponent: StoreFrontPartA { error_text: front.store.store_error }
            }
            Loader {
                objectName: "storeFeaturedCarouselLoader"
                active: front.carousel_shown
                visible: active
                width: front.content_width
                height: active && item ? (item as Item).implicitHeight : 0
                sourceComponent: StoreFeaturedCarousel { store: front.store; context: front.context; width: front.content_width }
            }
            Loader {
                objectName: "storeComingSoonShelfLoader"
                active: front.coming_soon_shown
                visible: active
                width: front.content_width
                height: item ? (item as Item).implicitHeight : 0
                sourceComponent: StoreComingSoonShelf { store: front.store; context: front.context }
            }
            Loader {
                objectName: "storeReleasesShelfLoader"
                active: front.releases_shown
                visible: active
                width: front.content_width
                height: item ? (item as Item).implicitHeight : 0
                sourceComponent: StoreReleasesShelf { store: front.store; context: front.context }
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
                    height: Math.max(heading.implicitHeight, genre_chips.count > 0 ? 24 : 0)

                    StoreSectionLabel {
                        id: heading
                        objectName: "storeCatalogHeading"
                        height: chips_row.height
                        text: front.catalog_heading
                        vertical_alignment: Text.AlignVCenter
                    }
                    // The chips sit at the right end of the row, "Todos" first. They never wrap: chips
                    // that need more room than the heading leaves scroll sideways in it, so the page
                    // keeps the window's width.
                    Flickable {
                        id: chips_view
                        objectName: "storeFilterChipView"
                        x: Math.min(heading.implicitWidth + 6, chips_row.width)
                        width: chips_row.width - x
                        height: chips_row.height
                        contentWidth: Math.max(chips.width, width)
                        contentHeight: height
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        interactive: chips.width > width
                        clip: true

                        Row {
                            id: chips
                            objectName: "storeFilterChipRow"
                            x: Math.max(chips_view.width - width, 0)
                            spacing: 6

                            Loader {
                                objectName: "storeFilterChipsLoader"
                                active: genre_chips.count > 0
                                visible: active
                                sourceComponent: StoreFilterChips { store: front.store }
                            }
                            Repeater {
                                id: genre_chips
                                objectName: "storeGenreChips"
                                model: front.store.store_genre_names
                                delegate: StoreFrontPartB {
                                    required property string display
                                    store: front.store
                                    genre: display
                                }
                            }
                        }
                    }
                }

                // The panel is exactly as tall as its cells; its line is drawn over them, so a
                // hovered row never covers it.
                Rectangle {
                    id: panel
                    objectName: "storeCatalogPanel"
                    width: front.content_width
                    height: panel_rows.height
                    color: Theme.surface_raised
                    radius: Theme.radius_large

                    Item {
                        objectName: "storeCatalogClip"
                        anchors.fill: parent
                        clip: true

                        Column {
                            id: panel_rows
                            objectName: "storeCatalogRows"
                            width: panel.width

                            Loader {
                                objectName: "storeEmptyStateLoader"
                                active: front.store.store_browse_games.count === 0
                                visible: active
                                width: panel_rows.width
                                height: active ? 70 : 0
                                sourceComponent: StoreEmptyState { store: front.store }
                            }
                            Repeater {
                                objectName: "storeGridCards"
                                model: front.store.store_browse_games
                                delegate: StoreCatalogRow {
                                    required property var row
                                    required property int index
                                    objectName: "storeCatalogRow" + index
                                    width: panel_rows.width
                                    game: row
                                    store: front.store
                                    context: front.context
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "storeCatalogPanelBorder"
                        anchors.fill: parent
                        color: Theme.transparent
                        radius: Theme.radius_large
                        border.width: 1
                        border.color: Theme.border
                    }
                }
            }
        }
    }
}
