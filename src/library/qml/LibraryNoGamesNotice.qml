import QtQuick
import Halvenport

// The list column's notice while the user owns no game: a short line and a button to the store.
BoxLayout {
    id: notice
    objectName: "libraryNoGamesNotice"

    signal open_store()

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Center
    top_padding: 16
    spacing: 8

    PlainLabel {
        objectName: "text"
        BoxLayout.minimum: implicitHeight
        text: "Nenhum jogo na conta"
        font.pixelSize: Theme.font_small
        color: Theme.text_dim
        horizontalAlignment: Text.AlignHCenter
    }
    LibraryStoreButton {
        objectName: "storeButton"
        BoxLayout.minimum: 32
        BoxLayout.maximum: 32
        implicitHeight: 32
        radius: Theme.radius_small
        text: "IR PARA LOJA"
        font_size: 10
        icon_size: 11
        content_spacing: 6
        onClicked: notice.open_store()
    }
}
