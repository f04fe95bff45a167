import QtQuick
import Halvenport
import Halvenport.Store

// The one line the catalogue list shows while it lists no game: still loading (or an empty
// catalogue), a catalogue that could not be loaded, or a filter that matches nothing. Never wrapped or shortened; the panel cuts it.
PlainLabel {
    objectName: "storeEmptyState"

    required property StoreState store

    text: store.store_games.count > 0 ? "Nenhum jogo encontrado."
                                      : store.store_error !== "" ? store.store_error : "Carregando a loja…"
    font.pixelSize: Theme.font_body
    color: Theme.text_muted
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
