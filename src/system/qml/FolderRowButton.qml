import QtQuick
import Halvenport

// A 28-high button of a library folder row; its background eases to the hover colour over 120 ms.
Rectangle {
    id: button

    property string text
    property bool bordered: false
    property color normal_color
    property color hover_color
    property color label_color
    property int label_weight: Font.Normal
    signal clicked()

    height: 28
    radius: Theme.radius_small
    border.width: bordered ? 1 : 0
    border.color: Theme.border_strong
    color: touch.containsMouse ? hover_color : normal_color
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PlainLabel {
        objectName: "label"
        anchors.centerIn: parent
        text: button.text
        font.pixelSize: Theme.font_small
        font.weight: button.label_weight
        color: button.label_color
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
