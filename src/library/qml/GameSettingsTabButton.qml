import QtQuick
import Halvenport

// One tab of the properties window's tab column: 166 × 36, a selection bar, a tinted icon and the
// label. The selected look wins over hover.
Rectangle {
    id: tab
    objectName: "gameSettingsTabButton"

    property string text
    property url icon
    property bool selected: false
    signal clicked()

    implicitWidth: 166
    implicitHeight: 36
    width: 166
    height: 36
    radius: Theme.radius_medium
    color: selected ? Theme.control_hover : area.containsMouse ? Theme.surface_raised : Theme.transparent
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.clicked()
    }
    Rectangle {
        objectName: "selectionBar"
        x: 0
        y: 9
        width: 3
        height: 18
        radius: Theme.radius_tiny
        color: tab.selected ? Theme.accent : Theme.transparent
    }
    SvgIcon {
        objectName: "icon"
        x: 14
        y: 11
        width: 14
        height: 14
        source: tab.icon
        color: tab.selected ? Theme.accent_text : Theme.text_muted
    }
    PlainLabel {
        objectName: "label"
        x: 38
        width: tab.width - 38
        height: 36
        text: tab.text
        color: tab.selected ? Theme.text_bright : Theme.text
        font.pixelSize: Theme.font_body
        font.weight: tab.selected ? Theme.weight_bold : 500
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
    }
}
