import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.Store

// The store page: a 44 px header (back link, "Loja" and wishlist tabs, the search field) over one
// view chosen by store_view: 0 the store front, 1 a game's page, 2 the wishlist. Every piece of store
// state lives on the store state; the page's context derives the lengths for its blocks and opens a
// game from a row, and the links and the library it raises leave the page as its signals.
Item {
    id: view
    objectName: "storePage"

    required property StoreState store
    // The window's content inset: the page's side padding grows with it.
    property real content_inset: 0

    signal open_link(string url)
    signal open_in_library(string game_id)

    readonly property StorePageContext context: StorePageContext {
        store: view.store
        page_width: view.width
        page_height: view.height
        content_inset: view.content_inset
        onOpen_link: url => view.open_link(url)
        onOpen_in_library: game_id => view.open_in_library(game_id)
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
            x: view.context.side_padding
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
            x: view.width - view.context.side_padding - 240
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
        sourceComponent: StoreFront { store: view.store; context: view.context }
    }
    Loader {
        objectName: "storeGamePageLoader"
        y: 44
        width: view.width
        height: Math.max(50, view.height - 44)
        active: view.store.store_view === 1
        sourceComponent: StoreGamePage { store: view.store; context: view.context }
    }
    Loader {
        objectName: "wishlistPageLoader"
        y: 44
        width: view.width
        height: Math.max(50, view.height - 44)
        active: view.store.store_view === 2
        sourceComponent: WishlistPage { store: view.store; context: view.context }
    }
}
