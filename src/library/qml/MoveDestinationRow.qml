import QtQuick
import Halvenport

// One library folder of the move dialog: its label (with "PADRÃO" on the default folder), its path,
// its free space and a "Mover" face; a click anywhere on the row asks to move there.
Rectangle {
    id: row
    required property string label
    required property string path
    required property string free_space
    required property bool is_default
    signal clicked()

    implicitHeight: 64
    BoxLayout.minimum: 64
    BoxLayout.maximum: 64
    radius: Theme.radius_large
    border.width: 1
    border.color: area.containsMouse ? Theme.accent : Theme.border
    color: area.containsMouse ? Theme.control : Theme.surface_raised
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }

    BoxLayout {
        anchors.fill: parent
        orientation: BoxLayout.Horizontal
        alignment: BoxLayout.SpaceBetween
        left_padding: 14
        right_padding: 14
        top_padding: 0
        bottom_padding: 0

        BoxLayout {
            id: left
            objectName: "leftColumn"
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Center
            spacing: 4
            BoxLayout {
                objectName: "labelLine"
                orientation: BoxLayout.Horizontal
                alignment: BoxLayout.Start
                spacing: 8
                PlainLabel {
                    objectName: "label"
                    text: row.label
                    font.pixelSize: Theme.font_text
                    font.weight: Theme.weight_bold
                    color: Theme.text_bright
                }
                Loader {
                    objectName: "badgeLoader"
                    active: row.is_default
                    BoxLayout.fill_cross: false
                    BoxLayout.cross_alignment: Qt.AlignVCenter
                    sourceComponent: Rectangle {
                        objectName: "defaultFolderBadge"
                        implicitWidth: 58
                        implicitHeight: 18
                        radius: Theme.radius_small
                        color: Theme.accent_deep
                        PlainLabel {
                            anchors.centerIn: parent
                            text: "PADRÃO"
                            font.pixelSize: Theme.font_tiny
                            font.weight: Theme.weight_bold
                            color: Theme.accent_text
                        }
                    }
                }
            }
            Item {
                implicitWidth: Math.min(path_text.implicitWidth, 320)
                implicitHeight: path_text.implicitHeight
                PlainLabel {
                    id: path_text
                    objectName: "path"
                    width: Math.min(parent.width, 320)
                    text: row.path
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.font_small
                    color: Theme.text_muted
                }
            }
        }

        BoxLayout {
            objectName: "rightColumn"
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Center
            spacing: 4
            PlainLabel {
                objectName: "freeSpace"
                text: row.free_space === "" ? "" : row.free_space + " livres"
                horizontalAlignment: Text.AlignRight
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_semibold
                color: Theme.success
            }
            Item {
                implicitWidth: 80
                implicitHeight: 24
                BoxLayout.minimum: 24
                BoxLayout.maximum: 24
                Rectangle {
                    objectName: "moveFace"
                    width: 80
                    height: 24
                    radius: Theme.radius_small
                    color: Theme.accent
                    PlainLabel {
                        anchors.centerIn: parent
                        text: "Mover"
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_bold
                        color: Theme.text_bright
                    }
                }
            }
        }
    }
}
