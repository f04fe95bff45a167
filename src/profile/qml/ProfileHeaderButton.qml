import QtQuick
import Halvenport

// One of the header card's buttons: an icon and a label centred in a 34-high box that reports a
// click. Its colours follow the pointer; only the background fades.
Rectangle {
    id: button

    property string label
    property color label_color: Theme.text_bright
    property url icon
    property color icon_color: Theme.text_bright
    property color fill
    property color fill_hovered
    property int edge_width: 1
    property color edge
    property color edge_hovered
    property real side_padding: 14
    property real gap: 8
    readonly property bool hovered: touch.containsMouse

    signal clicked()

    implicitWidth: 14 + text.implicitWidth + 2 * side_padding + gap
    implicitHeight: 34
    width: implicitWidth
    height: 34
    radius: Theme.radius_medium
    color: hovered ? fill_hovered : fill
    border.width: edge_width
    border.color: hovered ? edge_hovered : edge
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: touch
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    Row {
        x: (button.width - width) / 2
        height: 34
        spacing: button.gap

        SvgIcon {
            objectName: "icon"
            y: 10
            width: 14
            height: 14
            source: button.icon
            color: button.icon_color
        }
        PlainLabel {
            id: text
            objectName: "label"
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: button.label
            color: button.label_color
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
    }
}
