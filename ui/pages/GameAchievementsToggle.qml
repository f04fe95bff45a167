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
    radius: 6
    color: area.containsMouse ? "#222222" : "#00000000"
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.toggled()
    }
    Text {
        objectName: "label"
        anchors.centerIn: parent
        text: toggle.expanded ? "Mostrar menos" : "Ver todas as " + toggle.count + " conquistas"
        font.pixelSize: 12
        font.weight: 600
        color: "#60a5fa"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
