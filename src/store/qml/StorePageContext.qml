import QtQuick
import Halvenport
import Halvenport.Store

// What the store's pages share besides the store state: the page's lengths, the medium a game's page
// shows, the requirements platform picked, opening a game from any row, and the links and the library
// the pages hand on to the window. The store page makes one and gives it to each of its views.
QtObject {
    id: context

    required property StoreState store
    // The store page's size and the window's content inset.
    property real page_width: 0
    property real page_height: 0
    property real content_inset: 0

    readonly property real side_padding: 24 + content_inset
    readonly property real page_content_width: page_width - 2 * side_padding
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

    // An address for the desktop to open (the window checks it first).
    signal open_link(string url)
    // The game, owned, to be shown in the library.
    signal open_in_library(string game_id)

    // Opens a game's page from any row: its id, ownership and price are in place before the view
    // switches, then the controller loads the view.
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

    readonly property Connections game_watch: Connections {
        target: context.store
        function onStore_game_id_changed() {
            context.requirements_platform = Qt.binding(context.default_requirements_platform)
        }
    }
}
