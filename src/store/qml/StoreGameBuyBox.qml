import QtQuick
import Halvenport
import Halvenport.Store

// The price and the action at the right end of the game page's purchase line: "JOGAR" for an owned
// game (the library shows it), else "COMPRAR" or, for a free game,
// "ADICIONAR À BIBLIOTECA" (both open the checkout). Exactly as wide as its content.
Item {
    id: box
    objectName: "StoreGameBuyBox"

    required property StoreState store
    required property StorePageContext context

    readonly property string label: store.store_game_owned ? "JOGAR"
        : store.store_game_detail.price_cents !== 0 ? "COMPRAR" : "ADICIONAR À BIBLIOTECA"
    readonly property real button_width: button_label.implicitWidth + 32

    implicitWidth: pill.width
    width: implicitWidth
    height: 76

    function activate() {
        // The owned flag as it is at the click.
        const id = box.store.store_game_id
        if (box.store.store_game_owned) {
            box.context.open_in_library(id)
        } else {
            box.store.checkout.open_store_game(id)
        }
    }

    Rectangle {
        id: pill
        objectName: "StoreGameBuyBoxPill"
        y: 15
        width: 14 + price.implicitWidth + 12 + box.button_width + 6
        height: 46
        radius: Theme.radius_medium
        color: Theme.surface_deep

        PriceTag {
            id: price
            objectName: "StoreGameBuyBoxPrice"
            x: 14
            y: 6
            width: implicitWidth
            height: 34
            game: box.store.store_game_detail
            large: true
        }
        Rectangle {
            id: button
            objectName: "StoreGameBuyButton"
            x: 14 + price.implicitWidth + 12
            y: 6
            width: box.button_width
            height: 34
            radius: Theme.radius_item
            color: area.containsMouse ? Theme.success : Theme.success_strong

            MouseArea {
                id: area
                objectName: "StoreGameBuyButtonArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: box.activate()
            }
            PlainLabel {
                id: button_label
                objectName: "StoreGameBuyButtonLabel"
                x: (button.width - width) / 2
                y: (34 - height) / 2
                text: box.label
                color: Theme.text_bright
                font.pixelSize: Theme.font_body
                font.weight: Theme.weight_black
            }
        }
    }
}
