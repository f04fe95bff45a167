import QtQuick
import Halvenport

// One line of the system information report: a section title in blue, 40 high, or a label and its
// value, 28 high, highlighted while the pointer is over it.
Item {
    id: line

    required property string label
    required property string value
    required property bool is_header

    height: is_header ? 40 : 28

    Loader {
        objectName: "headerLine"
        anchors.fill: parent
        active: line.is_header
        sourceComponent: Item {
            PlainLabel {
                objectName: "headerText"
                x: 8
                width: parent.width - 16
                y: 40 - implicitHeight - 6
                text: line.label
                clip: true
                font.pixelSize: Theme.font_small
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.5
                color: Theme.accent_text
            }
        }
    }
    Loader {
        objectName: "entryLine"
        anchors.fill: parent
        active: !line.is_header
        sourceComponent: Rectangle {
            radius: Theme.radius_small
            color: hover.containsMouse ? Theme.surface_raised : Theme.transparent
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            PlainLabel {
                objectName: "entryLabel"
                x: 8
                width: 170
                height: 28
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: line.label
                font.pixelSize: Theme.font_body
                color: Theme.text_muted
            }
            PlainLabel {
                objectName: "entryValue"
                x: 194
                width: parent.width - 202
                height: 28
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: line.value
                font.pixelSize: Theme.font_body
                color: Theme.text
            }
        }
    }
}
