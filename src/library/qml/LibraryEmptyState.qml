import QtQuick
import Halvenport

// The detail area's call to action while the user owns no game.
BoxLayout {
    id: state
    objectName: "libraryEmptyState"

    signal open_store()

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Center
    padding: 40
    spacing: 16

    SvgIcon {
        objectName: "gamepadIcon"
        source: "qrc:/Halvenport/icons/gamepad.svg"
        color: Theme.accent_text
        implicitWidth: 52
        implicitHeight: 52
        BoxLayout.minimum: 52
        BoxLayout.maximum: 52
        BoxLayout.fill_cross: false
        BoxLayout.cross_alignment: Qt.AlignLeft
        Accessible.role: Accessible.Graphic
    }
    PlainLabel {
        objectName: "title"
        BoxLayout.minimum: implicitHeight
        text: "SUA BIBLIOTECA ESTÁ VAZIA"
        font.pixelSize: 20
        font.weight: Theme.weight_black
        color: Theme.text_bright
        horizontalAlignment: Text.AlignHCenter
    }
    PlainLabel {
        objectName: "description"
        BoxLayout.minimum: implicitHeight
        text: "Explore o catálogo de lançamentos na Loja Orvek Studios. Adquira títulos do catálogo ou com saldo em carteira para instalar e jogar."
        font.pixelSize: Theme.font_text
        color: Theme.text_muted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Item {
        objectName: "buttonHolder"
        BoxLayout.minimum: 40
        BoxLayout.maximum: 40
        implicitHeight: 40

        LibraryStoreButton {
            objectName: "storeButton"
            // Centred, but pinned to the left edge when the holder is narrower than the button.
            x: Math.max(0, parent.width - 200) / 2
            width: 200
            height: 40
            radius: Theme.radius_medium
            text: "EXPLORAR A LOJA"
            font_size: 12
            icon_size: 14
            content_spacing: 8
            onClicked: state.open_store()
        }
    }
}
