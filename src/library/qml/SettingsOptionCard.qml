import QtQuick
import Halvenport

// One selectable choice of a list: a round mark, a bold title and an optional grey detail line. A
// click only raises `clicked`; the blue look follows `selected` as the user of the card sets it.
Rectangle {
    id: card
    objectName: "settingsOptionCard"

    property string title
    property string details
    property bool selected: false
    signal clicked()

    implicitHeight: 44
    height: 44
    radius: Theme.radius_medium
    border.width: 1
    border.color: selected ? Theme.accent : Theme.control_hover
    color: selected ? Theme.accent_wash : area.containsMouse ? Theme.surface_raised : Theme.transparent

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }

    Rectangle {
        objectName: "mark"
        x: 12
        y: 16
        width: 12
        height: 12
        radius: width / 2
        border.width: 2
        border.color: card.selected ? Theme.accent : Theme.text_dim
        color: card.selected ? Theme.accent : Theme.transparent
    }

    BoxLayout {
        objectName: "textColumn"
        x: 34
        width: Math.max(0, card.width - 46)
        height: 44
        orientation: BoxLayout.Vertical
        alignment: BoxLayout.Center
        spacing: 0

        PlainLabel {
            objectName: "title"
            text: card.title
            color: Theme.text_bright
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
            maximumLineCount: 1
        }
        Loader {
            objectName: "details"
            active: card.details !== ""
            sourceComponent: PlainLabel {
                objectName: "detailsText"
                text: card.details
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
