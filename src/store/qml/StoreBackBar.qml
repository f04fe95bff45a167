import QtQuick
import Halvenport.Store

// "← Voltar" at the left of the store header while a game page or the wishlist is shown; a click
// returns to the store front.
StoreBackBarWidget {
    id: back
    objectName: "storeBackBar"

    required property StoreState store

    height: 44
    label: "← Voltar"
    active: false
    onClicked: {
        back.store.store_view = 0
        back.store.reset_store_view()
    }
}
