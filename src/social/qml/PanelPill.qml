import QtQuick
import Halvenport

// A 20 px counter pill of the friend list's header: its text with 8 px on each side.
Rectangle {
    id: pill

    property string text
    property color text_color

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 20
    height: 20
    radius: Theme.radius_dialog
    border.width: 1

    PlainLabel {
        id: label
        objectName: "label"
        x: 8
        height: 20
        verticalAlignment: Text.AlignVCenter
        text: pill.text
        color: pill.text_color
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_bold
    }
}
