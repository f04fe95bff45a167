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
    radius: 12
    color: selected ? Hp.rgba("#3b82f626") : "#2b2b2b"
    border.width: 1
    border.color: selected ? "#3b82f6" : hovered ? "#6f6f6f" : "transparent"

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
    Text {
        id: label_text
        objectName: "chipLabel"
        x: (chip.width - width) / 2
        y: (24 - height) / 2
        text: chip.label
        font.pixelSize: 11
        color: "#d9d9d9"
        textFormat: Text.PlainText
    }
}
