import QtQuick
import Halvenport.Store

// The "Todos" chip at the head of the genre chips: selected while no genre is chosen; a click clears
// the choice, then filters the list again.
StoreShelfStrip {
    objectName: "storeFilterChipAll"

    required property StoreState store

    label: "Todos"
    selected: store.store_selected_genre === ""
    onClicked: {
        store.store_selected_genre = ""
        store.refresh_store_filter()
    }
}
