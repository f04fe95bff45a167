import QtQuick
import Halvenport

// The detail area's call to action while the user owns no game.
BoxLayout {
    id: state
    objectName: "libraryEmptyState"

    required property var page

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Center
    padding: 40
    spacing: 16

    SvgIcon {
        objectName: "gamepadIcon"
        source: "qrc:/Halvenport/icons/gamepad.svg"
        color: "#60a5fa"
        implicitWidth: 52
        implicitHeight: 52
        BoxLayout.minimum: 52
        BoxLayout.maximum: 52
        BoxLayout.fill_cross: false
        BoxLayout.cross_alignment: Qt.AlignLeft
        Accessible.role: Accessible.Graphic
    }
    Text {
        objectName: "title"
        BoxLayout.minimum: implicitHeight
        text: "SUA BIBLIOTECA ESTÁ VAZIA"
        font.pixelSize: 20
        font.weight: 900
        color: "#ffffff"
        horizontalAlignment: Text.AlignHCenter
    }
    Text {
        objectName: "description"
        BoxLayout.minimum: implicitHeight
        text: "Explore o catálogo de lançamentos na Loja Orvek Studios. Adquira títulos do catálogo ou com saldo em carteira para instalar e jogar."
        font.pixelSize: 13
        color: "#a3a3a3"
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
            radius: 6
            text: "EXPLORAR A LOJA"
            font_size: 12
            icon_size: 14
            content_spacing: 8
            onClicked: state.page.navigate_to_page(0)
        }
    }
}
