import QtQuick
import Halvenport

// One owned game in the library list: small art (or the name in tiny print while none is
// loaded), the name and the install state. Left click selects the game; right click selects it
// and opens the page's options menu beside the list.
Rectangle {
    id: row
    objectName: "libraryGameRow"

    // The LibraryGameItem this row shows.
    property var game
    property int row_index: 0

    signal select()
    signal options_requested()

    implicitWidth: 208
    implicitHeight: 48
    radius: Theme.radius_medium
    border.color: Theme.accent
    border.width: game.selected ? 1 : 0
    color: game.selected ? Theme.control : area.containsMouse ? Theme.surface_raised : Theme.transparent
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button !== Qt.LeftButton)
                return
            row.select()
        }
        onReleased: mouse => {
            if (mouse.button === Qt.RightButton)
                row.options_requested()
        }
    }

    BoxLayout {
        anchors.fill: parent
        left_padding: 8
        right_padding: 12
        spacing: 10

        Rectangle {
            objectName: "iconBox"
            BoxLayout.minimum: 32
            BoxLayout.maximum: 32
            BoxLayout.preferred: 0
            BoxLayout.stretch: 1
            BoxLayout.fill_cross: false
            implicitHeight: 32
            color: Theme.control_hover
            radius: Theme.radius_small

            Item {
                objectName: "clip"
                width: 32
                height: 32
                clip: true

                Loader {
                    objectName: "icon"
                    active: row.game.icon.width > 0
                    sourceComponent: RoundedImage {
                        width: 32
                        height: 32
                        radius: Theme.radius_small
                        fill_mode: RoundedImage.Cover
                        source: row.game.icon.url
                        Accessible.role: Accessible.Graphic
                    }
                }
                Loader {
                    objectName: "namePlaceholder"
                    active: !(row.game.icon.width > 0)
                    sourceComponent: PlainLabel {
                        x: 2
                        // Centred; a name too long for the box keeps its start and loses the
                        // lines below. Lines break between words only, a long word runs into the clip.
                        y: Math.max(0, (32 - height) / 2)
                        width: 28
                        text: row.game.title
                        font.pixelSize: 8
                        font.weight: Theme.weight_heavy
                        color: Theme.text_muted
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }

        BoxLayout {
            objectName: "texts"
            BoxLayout.stretch: 1
            BoxLayout.minimum: 0
            BoxLayout.preferred: 0
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Center
            spacing: 2

            PlainLabel {
                objectName: "title"
                BoxLayout.minimum: implicitHeight
                text: row.game.title
                font.pixelSize: Theme.font_large
                font.weight: row.game.selected ? 700 : 500
                color: row.game.selected ? Theme.text_bright : Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "status"
                BoxLayout.minimum: implicitHeight
                text: row.game.status
                font.pixelSize: Theme.font_small
                color: row.game.available ? Theme.text_dim : Theme.danger_text
                maximumLineCount: 1
            }
        }
    }
}
