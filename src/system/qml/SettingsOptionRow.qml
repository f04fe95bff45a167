import QtQuick
import Halvenport

// One option of the settings window: a 20 × 20 check box and its text; a click anywhere on the row
// asks for the option to flip.
Item {
    id: row

    property bool checked: false
    property string text
    signal toggled()

    implicitHeight: 32
    height: 32
    // A disabled row takes no click and shows it.
    opacity: enabled ? 1.0 : 0.45

    MouseArea {
        objectName: "touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled()
    }
    Row {
        spacing: 10
        Rectangle {
            objectName: "box"
            y: 6
            width: 20
            height: 20
            radius: Theme.radius_small
            border.width: 1
            color: row.checked ? Theme.accent : Theme.surface
            border.color: row.checked ? Theme.accent_text : Theme.border_strong
            Loader {
                objectName: "checkMark"
                active: row.checked
                x: 4
                y: 4
                sourceComponent: SvgIcon {
                    width: 12
                    height: 12
                    source: "qrc:/Halvenport/icons/tick.svg"
                    color: Theme.text_bright
                }
            }
        }
        PlainLabel {
            objectName: "text"
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: row.text
            font.pixelSize: Theme.font_body
            color: Theme.text_bright
        }
    }
}
