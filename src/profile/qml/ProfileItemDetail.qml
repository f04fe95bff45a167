import QtQuick
import Halvenport

// The chosen item's name, rarity and description, from the copy made when it was chosen.
Item {
    id: pane
    objectName: "ProfileItemDetail"

    property var item

    height: 180

    Column {
        x: 12
        width: pane.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        PlainLabel {
            objectName: "itemDetailName"
            width: parent.width
            text: pane.item ? pane.item.name : ""
            color: Theme.text_bright
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            objectName: "itemDetailRarity"
            width: parent.width
            text: pane.item ? pane.item.rarity_label : ""
            color: pane.item ? pane.item.rarity_color : Theme.text_muted
            font.pixelSize: Theme.font_tiny
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            objectName: "itemDetailDescription"
            width: parent.width
            visible: text !== ""
            text: pane.item ? pane.item.description : ""
            color: Theme.text_muted
            font.pixelSize: Theme.font_small
            wrapMode: Text.WordWrap
        }
    }
}
