import QtQuick
import Halvenport.Store

// One genre chip: selected while its genre is the chosen one, compared exactly; a click chooses it,
// then filters the list again (a second click keeps it chosen).
StoreShelfStrip {
    objectName: "storeGenreChip" + index

    required property StoreState store
    required property string genre
    required property int index

    label: genre
    selected: store.store_selected_genre === genre
    onClicked: {
        store.store_selected_genre = genre
        store.refresh_store_filter()
    }
}
