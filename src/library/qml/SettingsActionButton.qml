import QtQuick
import Halvenport

// The 34 px buttons of the properties window: a dark bordered one, or the blue `primary` one. At
// least 96 wide, else the label plus 14 on each side; disabled buttons are grey and take no clicks.
Rectangle {
    id: button
    objectName: "settingsActionButton"

    property string text
    property bool primary: false
    property bool active: true
    signal clicked()

    readonly property real content_width: label.implicitWidth + 28
    implicitWidth: Math.max(96, content_width)
    implicitHeight: 34
    height: 34
    radius: Theme.radius_medium
    border.width: primary ? 0 : 1
    border.color: Theme.border_strong
    color: !active ? Theme.surface_raised
           : primary ? (area.containsMouse ? Theme.accent : Theme.accent_strong)
           : (area.containsMouse ? Theme.control_hover : Theme.control)
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        enabled: button.active
        hoverEnabled: true
        cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
    PlainLabel {
        id: label
        objectName: "label"
        x: 14
        width: Math.max(0, button.width - 28)
        height: 34
        text: button.text
        color: button.active ? Theme.text_bright : Theme.text_dim
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_semibold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
