import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// The store page: a 44 px header (back link, "Loja" and wishlist tabs, the search field) over one
// view chosen by store_view: 0 the store front, 1 a game's page, 2 the wishlist. Every piece of store
// state lives on the window's store state; the page only derives lengths for its blocks and opens a
// game from a row (open_game_page).
Item {
    id: view
    objectName: "storePage"

    required property MainWindowState win
    required property StoreState store

    width: win.page_area_width
    height: win.page_area_height

    readonly property real side_padding: 24 + (win ? win.content_inset : 0)
    readonly property real page_content_width: width - 2 * side_padding
    readonly property real main_column_width: (page_content_width - 20) * 0.637
    readonly property real side_column_width: (page_content_width - 20) - 0.637 * (page_content_width - 20)
    // Set by the requirements tabs; back to its default whenever another game opens, so a game without
    // minimum lines for the platform picked before is not left on empty lists.
    property string requirements_platform: default_requirements_platform()
    readonly property bool trailer_selected:
        store.store_page_index === 0 && store.store_game_detail.trailer_youtube_id !== ""
    readonly property imageRef media_image: {
        const game = store.store_game_detail
        const shots = [game.screenshot_image_1, game.screenshot_image_2, game.screenshot_image_3,
                       game.screenshot_image_4]
        const index = store.store_page_index
        if (index >= 1 && index <= 4 && shots[index - 1].width > 0)
            return shots[index - 1]
        if (game.trailer_youtube_id !== "" && game.trailer_image.width > 0)
            return game.trailer_image
        if (game.banner_image.width > 0)
            return game.banner_image
        return game.screenshot_image_1
    }

    // Opens a game's page from any row: its id, ownership and price are in place before the view
    // switches, then the handler loads the view.
    function open_game_page(game) {
        store.store_game_id = game.id
        store.store_game_owned = game.owned
        store.store_game_price_text = game.price_text
        store.store_game_price_cents = game.price_cents
        store.store_page_index = 0
        store.store_view = 1
        store.open_store_game_details(game.id)
    }

    function default_requirements_platform() {
        return store.store_game_detail.windows_min_requirements.length > 0 ? "windows" : "linux"
    }

    Connections {
        target: view.store
        function onStore_game_id_changed() {
            view.requirements_platform = Qt.binding(view.default_requirements_platform)
        }
    }

    // The search rule: any edit returns to the store front and filters.
    function search_edited(text) {
        store.store_search_text = text
        if (store.store_view !== 0) {
            store.store_view = 0
            store.reset_store_view()
        }
        store.refresh_store_filter()
    }

    Rectangle {
        objectName: "storePageBackground"
        anchors.fill: parent
        color: Theme.surface
    }

    Rectangle {
        id: header
        objectName: "storeHeader"
        width: view.width
        height: 44
        color: Theme.surface_deep

        Rectangle {
            objectName: "storeHeaderRule"
            y: 43
            width: parent.width
            height: 1
            color: Theme.border
        }

        Row {
            objectName: "storeHeaderTabs"
            x: view.side_padding
            height: 44
            spacing: 20

            Loader {
                objectName: "storeBackBarLoader"
                active: view.store.store_view !== 0
                visible: active
                height: 44
                sourceComponent: StoreBackBar { store: view.store }
            }
            StoreBackBarWidget {
                objectName: "storeTab"
                height: 44
                label: "Loja"
                active: view.store.store_view === 0
                onClicked: {
                    view.store.store_view = 0
                    view.store.reset_store_view()
                }
            }
            StoreBackBarWidget {
                objectName: "wishlistTab"
                height: 44
                label: view.store.wishlist_count < 1 ? "Lista de desejos"
                                                     : "Lista de desejos (" + view.store.wishlist_count + ")"
                active: view.store.store_view === 2
                onClicked: view.store.store_view = 2
            }
        }

        Item {
            objectName: "storeSearchBox"
            x: view.width - view.side_padding - 240
            width: 240
            height: 44

            TextField {
                id: search
                objectName: "storeSearchField"
                y: 7
                width: 240
                height: 30
                placeholderText: "Buscar na loja"
                font.pixelSize: Theme.font_body
                text: view.store.store_search_text
                onTextEdited: view.search_edited(text)
            }
        }
    }

    Loader {
        objectName: "storeFrontLoader"
        y: 44
        width: view.width
        height: Math.max(50, view.height - 44)
        active: view.store.store_view === 0
        sourceComponent: StoreFront { win: view.win; page: view }
    }
    Loader {
        objectName: "storeGamePageLoader"
        y: 44
        width: view.width
        height: Math.max(50, view.height - 44)
        active: view.store.store_view === 1
        sourceComponent: StoreGamePage { win: view.win; page: view }
    }
    Loader {
        objectName: "wishlistPageLoader"
        y: 44
        width: view.width
        height: Math.max(50, view.height - 44)
        active: view.store.store_view === 2
        sourceComponent: WishlistPage { win: view.win; page: view }
    }
}
