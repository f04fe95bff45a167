import QtQuick
import Halvenport

// A footer button of the wizard: 38 high, as wide as its caption or its minimum width. "secondary"
// lightens under the pointer, "blue" and "green" can be disabled (dark, grey caption, no pointer).
Rectangle {
    id: button

    property string caption
    property string style: "secondary"
    property int minimum_width: 150
    property bool active: true
    signal clicked()

    width: Math.max(minimum_width, label.implicitWidth)
    height: 38
    radius: Theme.radius_medium
    color: {
        if (!active) return Theme.control
        if (style === "green") return Theme.success
        if (style === "blue") return area.containsMouse ? Theme.accent : Theme.accent_strong
        return area.containsMouse ? Theme.border_strong : Theme.control_hover
    }
    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "touchArea"
        anchors.fill: parent
        enabled: button.active
        hoverEnabled: true
        cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }

    PlainLabel {
        id: label
        objectName: "caption"
        x: (button.width - width) / 2
        y: (button.height - height) / 2
        text: button.caption
        color: button.active ? Theme.text_bright : Theme.text_dim
        font.pixelSize: Theme.font_title
        font.weight: Theme.weight_bold
    }
}
