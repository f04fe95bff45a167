import QtQuick
import Halvenport

// The detail pane while no item is chosen: a magnifier and "Selecione um item", centred as a group.
Item {
    id: pane
    objectName: "ProfileItemDetailEmpty"

    height: 180

    Column {
        x: 12
        width: pane.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        SvgIcon {
            objectName: "itemDetailEmptyIcon"
            width: 24
            height: 24
            source: "qrc:/Halvenport/icons/magnifier.svg"
            color: Theme.text_dim
            Accessible.role: Accessible.Graphic
        }
        PlainLabel {
            objectName: "itemDetailEmptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Selecione um item"
            color: Theme.text_dim
            font.pixelSize: Theme.font_small
        }
    }
}
