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
    readonly property color content_color: current ? "#60a5fa" : hovered ? "#ffffff" : "#a3a3a3"
    signal clicked()

    implicitWidth: row.implicitWidth
    implicitHeight: 30
    radius: 4
    border.width: 1
    border.color: current ? "#3b82f6" : "transparent"
    color: current ? "#222222" : hovered ? "#1b1b1b" : "transparent"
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
        Text {
            objectName: "tabLabel"
            text: tab.label
            font.pixelSize: 11
            font.weight: 800
            color: tab.content_color
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
    }
}
