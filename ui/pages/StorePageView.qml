import QtQuick
import Halvenport

// The store page (store front and a game's store page). Its content comes with the page's own feature; the frame creates it while its page
// is current and fades it in.
Item {
    id: page
    objectName: "storePage"
    required property MainWindowState win
    required property StoreState store
    width: win.page_area_width
    height: win.page_area_height

    // Opens a card's game on the store game page: the card's id, ownership and price go to the store
    // state first, so the handler of open_store_game_details finds them in place.
    function open_store_game_from_card(game) {
        store.store_game_id = game.id
        store.store_game_owned = game.owned
        store.store_game_price_text = game.price_text
        store.store_game_price_cents = game.price_cents
        store.store_page_index = 0
        store.store_view = 1
        store.open_store_game_details(game.id)
    }
}
