import QtQuick
import Halvenport

// A footer button of the settings window: 38 high, as wide as its label and at least 150, its
// background easing between the normal and hovered colours over 150 ms.
Rectangle {
    id: button

    property string text
    property color normal_color: Theme.control_hover
    property color hover_color: Theme.border_strong
    signal clicked()

    implicitWidth: Math.max(150, label.implicitWidth + 32)
    implicitHeight: 38
    radius: Theme.radius_medium
    color: touch.containsMouse ? hover_color : normal_color
    Behavior on color { ColorAnimation { duration: 150 } }

    PlainLabel {
        id: label
        anchors.centerIn: parent
        text: button.text
        font.pixelSize: Theme.font_title
        font.weight: Font.Bold
        color: Theme.text_bright
    }
    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
