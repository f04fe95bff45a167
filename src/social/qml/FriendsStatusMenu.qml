import QtQuick
import Halvenport

// The own-status menu: four presence keys with their dots, a check mark after the current one.
// Choosing one raises `chosen` with its key; the window closes the menu.
Item {
    id: menu
    objectName: "status_menu"

    property string selected_status
    signal chosen(string key)

    readonly property var entries: [
        { label: "Disponível", key: "online", dot: Theme.accent, colour: Theme.accent_text },
        { label: "Ausente", key: "away", dot: Theme.warning, colour: Theme.warning },
        { label: "Invisível", key: "invisible", dot: Theme.border_strong, colour: Theme.text_muted },
        { label: "Offline", key: "offline", dot: Theme.border_strong, colour: Theme.text_dim }
    ]

    width: 160
    height: 130

    BoxShadow {
        objectName: "status_menu_shadow"
        anchors.fill: parent
        radius: Theme.radius_medium
        blur: 16
        color: Theme.menu_shadow
    }

    Rectangle {
        objectName: "status_menu_frame"
        anchors.fill: parent
        radius: Theme.radius_medium
        color: Theme.control
        border.width: 1
        border.color: Theme.border_strong
        clip: true

        Repeater {
            model: menu.entries
            delegate: Rectangle {
                id: entry
                objectName: "status_entry_" + modelData.key

                required property var modelData
                required property int index
                readonly property bool is_current: menu.selected_status === modelData.key

                x: 6
                y: 6 + 30 * index
                width: 148
                height: 28
                radius: Theme.radius_small
                color: area.containsMouse ? Theme.control_hover : entry.is_current ? Theme.control : Theme.transparent
                Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

                MouseArea {
                    id: area
                    objectName: "entry_touch_area"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: menu.chosen(entry.modelData.key)
                }
                Rectangle {
                    objectName: "status_dot"
                    x: 8
                    y: 10
                    width: 8
                    height: 8
                    radius: Theme.radius_small
                    color: entry.modelData.dot
                }
                PlainLabel {
                    id: label
                    objectName: "status_label"
                    x: 24
                    height: 28
                    text: entry.modelData.label
                    color: entry.is_current ? entry.modelData.colour
                                            : area.containsMouse ? Theme.text_bright : Theme.text
                    font.pixelSize: Theme.font_small
                    font.weight: entry.is_current ? Theme.weight_bold : Theme.weight_semibold
                    verticalAlignment: Text.AlignVCenter
                }
                Loader {
                    objectName: "check_loader"
                    active: entry.is_current
                    x: label.x + label.width + 8
                    sourceComponent: PlainLabel {
                        objectName: "check_mark"
                        height: 28
                        text: "✓"
                        color: entry.modelData.colour
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_bold
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
}
