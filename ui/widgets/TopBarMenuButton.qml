import QtQuick
import Halvenport

// A button of the top bar's menu row that opens drop-down `menu_number`: pressed or open it is
// #2b2b2b, hovered #1b1b1b; open it also gets a blue outline. Its content goes inside and reads
// `active` (open or hovered) for its colours. A click raises clicked(); the top bar decides.
Rectangle {
    id: button

    property int menu_number: 0
    property int open_menu: 0
    // The account button adds a hover outline.
    property color hover_border_color: "transparent"
    readonly property bool open: open_menu === menu_number
    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed
    readonly property bool active: open || hovered
    default property alias content: content_host.data
    signal clicked()

    implicitHeight: 24
    radius: Theme.radius_small
    border.width: 1
    border.color: open ? Theme.accent_edge : hovered ? hover_border_color : "transparent"
    color: pressed || open ? Theme.control_hover : hovered ? Theme.surface_raised : "transparent"
    Behavior on color { ColorAnimation { duration: Motion.title_button_ms } }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    Item {
        id: content_host
        anchors.fill: parent
    }
}
