import QtQuick
import Halvenport

// A window button of a title bar: a rounded square with a tinted icon; background and tint
// fade on hover and press.
Rectangle {
    id: button

    property url icon
    property real icon_size: 11
    property color hover_color: Theme.control
    property color pressed_color: Theme.control_hover
    property color icon_color: Theme.text_muted
    property color icon_hover_color: Theme.text_bright
    property int fade_ms: Motion.title_button_ms
    property int icon_fade_ms: fade_ms
    readonly property alias hovered: area.containsMouse
    readonly property alias pressed: area.pressed
    signal clicked()

    implicitWidth: 28
    implicitHeight: 28
    radius: Theme.radius_small
    color: area.pressed ? pressed_color : area.containsMouse ? hover_color : "transparent"
    Behavior on color { ColorAnimation { duration: button.fade_ms } }

    SvgIcon {
        objectName: "icon"
        x: (button.width - width) / 2
        y: (button.height - height) / 2
        width: button.icon_size
        height: button.icon_size
        source: button.icon
        color: area.containsMouse ? button.icon_hover_color : button.icon_color
        Behavior on color { ColorAnimation { duration: button.icon_fade_ms } }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
