import QtQuick
import Halvenport

// One country preset: selected while the draft country is exactly its text (case, accents and spaces
// count). A click puts its text into the draft.
Rectangle {
    id: chip

    property string country
    property bool selected: false
    signal chosen(string country)

    implicitWidth: label.implicitWidth + 16
    height: 28
    radius: Theme.radius_small
    color: selected ? Theme.accent_deep : area.containsMouse ? Theme.control : Theme.surface_raised
    border.width: 1
    border.color: selected ? Theme.accent : Theme.border_strong
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.chosen(chip.country)
    }
    PlainLabel {
        id: label
        anchors.centerIn: parent
        text: chip.country
        color: chip.selected ? Theme.text_bright : Theme.text
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_bold
    }
}
