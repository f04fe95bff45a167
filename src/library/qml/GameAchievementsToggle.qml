import QtQuick
import Halvenport

// The last line of the achievements card: expands the list to every row or collapses it to six.
Rectangle {
    id: toggle
    objectName: "gameAchievementsToggle"
    property int count: 0
    property bool expanded: false
    signal toggled()
    height: 30
    radius: Theme.radius_medium
    color: area.containsMouse ? Theme.control : Theme.transparent
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.toggled()
    }
    PlainLabel {
        objectName: "label"
        anchors.centerIn: parent
        text: toggle.expanded ? "Mostrar menos" : "Ver todas as " + toggle.count + " conquistas"
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_semibold
        color: Theme.accent_text
    }
}
