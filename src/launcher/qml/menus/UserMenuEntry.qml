import QtQuick
import Halvenport
import Halvenport.Launcher

// One entry of the user menu: a 30 px high row (184 wide unless the menu widens it) with a tinted icon
// and a label; its background fades to the hover colour, and the icon and label switch to their hover
// colours at once.
Rectangle {
    id: entry

    property string text
    property string icon
    property color icon_color: Theme.text_muted
    property color label_color: Theme.text
    property color hover_background: Theme.control
    property color hover_icon_color: Theme.accent_text
    property color hover_label_color: Theme.text_bright
    readonly property alias hovered: area.containsMouse
    // The width the row needs to show its whole label: icon, label and 8 px padding on each side.
    readonly property real natural_width: label.x + label.implicitWidth + 8
    signal clicked()

    width: 184
    height: 30
    radius: Theme.radius_small
    color: area.containsMouse ? hover_background : Theme.transparent
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }

    SvgIcon {
        objectName: "icon"
        x: 8
        y: 8.5
        width: 13
        height: 13
        source: "qrc:/Halvenport/icons/" + entry.icon + ".svg"
        color: area.containsMouse ? entry.hover_icon_color : entry.icon_color
        Accessible.name: ""
    }

    PlainLabel {
        id: label
        objectName: "label"
        x: 29
        height: 30
        text: entry.text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_semibold
        color: area.containsMouse ? entry.hover_label_color : entry.label_color
        verticalAlignment: Text.AlignVCenter
    }
}
