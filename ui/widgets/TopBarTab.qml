import QtQuick
import Halvenport

// One page tab of the top bar: icon and label in blue while its page is current, white while
// hovered, grey otherwise. A click raises clicked(); the page changes only from outside.
Rectangle {
    id: tab

    property int page: 0
    property int current_page: 1
    property string label
    property url icon
    property real icon_size: 13
    readonly property bool current: current_page === page
    readonly property bool hovered: area.containsMouse
    readonly property color content_color: current ? Theme.accent_text : hovered ? Theme.text_bright : Theme.text_muted
    signal clicked()
    Accessible.role: Accessible.Button
    Accessible.name: tab.label
    Accessible.onPressAction: tab.clicked()

    implicitWidth: row.implicitWidth
    implicitHeight: 30
    radius: Theme.radius_small
    border.width: 1
    border.color: current ? Theme.accent : "transparent"
    color: current ? Theme.control : hovered ? Theme.surface_raised : "transparent"
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.clicked()
    }

    BoxLayout {
        id: row
        anchors.fill: parent
        left_padding: 12
        right_padding: 12
        spacing: 6
        alignment: BoxLayout.Center

        SvgIcon {
            objectName: "tabIcon"
            implicitWidth: tab.icon_size
            implicitHeight: tab.icon_size
            BoxLayout.minimum: tab.icon_size
            BoxLayout.maximum: tab.icon_size
            BoxLayout.fill_cross: false
            source: tab.icon
            color: tab.content_color
        }
        PlainLabel {
            objectName: "tabLabel"
            text: tab.label
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
            color: tab.content_color
            verticalAlignment: Text.AlignVCenter
        }
    }
}
