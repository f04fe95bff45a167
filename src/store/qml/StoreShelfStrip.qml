import QtQuick
import Halvenport

// A filter chip of the store: a 24 px pill around its text, blue while `selected`, outlined
// under the pointer. A click raises clicked(); the page decides what is selected.
Rectangle {
    id: chip

    property string label
    property bool selected: false
    readonly property bool hovered: area.containsMouse
    signal clicked()

    width: label_text.implicitWidth + 20
    height: 24
    implicitWidth: width
    implicitHeight: 24
    radius: Theme.radius_card
    color: selected ? Theme.accent_wash : Theme.control_hover
    border.width: 1
    border.color: selected ? Theme.accent : hovered ? Theme.text_dim : "transparent"

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
    PlainLabel {
        id: label_text
        objectName: "chipLabel"
        x: (chip.width - width) / 2
        y: (24 - height) / 2
        text: chip.label
        font.pixelSize: Theme.font_small
        color: Theme.text
    }
}
