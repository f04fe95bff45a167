import QtQuick
import Halvenport
import Halvenport.Launcher

// One entry of a navigation drop-down: a 28 px row whose background fades to #222222 while
// hovered and whose label switches to its hover colour at once.
Rectangle {
    id: entry

    property string text
    property color idle_color: Theme.text
    property color hover_color: Theme.text_bright
    readonly property alias hovered: area.containsMouse
    signal clicked()

    implicitHeight: 28
    radius: Theme.radius_small
    color: area.containsMouse ? Theme.control : Theme.transparent
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "entryArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }

    BoxLayout {
        anchors.fill: parent
        left_padding: 8
        right_padding: 8
        spacing: 8
        alignment: BoxLayout.Start

        PlainLabel {
            objectName: "label"
            BoxLayout.minimum: 0
            text: entry.text
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_semibold
            color: area.containsMouse ? entry.hover_color : entry.idle_color
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
