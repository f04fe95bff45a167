import QtQuick
import Halvenport

// The wizard's check-box row: a 20 px box with the tick, a label and an optional hint under it.
// The whole row is one click target; it raises `toggled` and the page flips its property.
Rectangle {
    id: row

    property string label
    property string hint
    property bool checked: false
    signal toggled()

    // A hint wider than the row wraps inside the page's margin, and the row grows by its lines.
    implicitHeight: hint === "" ? 32 : Math.max(44, texts.implicitHeight + 8)
    height: implicitHeight
    // A disabled row takes no click and shows it.
    opacity: enabled ? 1.0 : 0.45
    radius: Theme.radius_medium
    color: area.containsMouse ? Theme.control : Theme.transparent
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "touchArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled()
    }

    Rectangle {
        objectName: "checkBox"
        x: 8
        y: (row.height - 20) / 2
        width: 20
        height: 20
        radius: Theme.radius_small
        border.width: 1
        color: row.checked ? Theme.accent : Theme.surface
        border.color: row.checked ? Theme.accent_text : Theme.border_strong

        Loader {
            x: 4
            y: 4
            active: row.checked
            sourceComponent: SvgIcon {
                objectName: "checkMark"
                width: 12
                height: 12
                source: "qrc:/Halvenport/icons/tick.svg"
                color: Theme.text_bright
            }
        }
    }

    Item {
        objectName: "labelColumn"
        x: 40
        width: Math.max(0, row.width - 48)
        height: row.height

        Column {
            id: texts
            y: (parent.height - height) / 2
            width: parent.width
            spacing: 2

            PlainLabel {
                objectName: "label"
                width: parent.width
                text: row.label
                color: Theme.text_bright
                font.pixelSize: Theme.font_text
                font.weight: Theme.weight_semibold
            }
            Loader {
                active: row.hint !== ""
                width: parent.width
                sourceComponent: PlainLabel {
                    objectName: "hint"
                    wrapMode: Text.Wrap
                    text: row.hint
                    color: Theme.text_dim
                    font.pixelSize: Theme.font_small
                }
            }
        }
    }
}
