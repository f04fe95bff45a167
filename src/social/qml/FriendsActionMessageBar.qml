import QtQuick
import Halvenport

// The friends window's one-line notice under the search bar: a thin blue strip with the text of
// the last action (progress, result, the copied code, the sign-in hint).
Rectangle {
    id: bar
    objectName: "message_bar"

    property string text

    implicitHeight: 28
    color: Theme.accent_deep_wash

    Rectangle {
        objectName: "message_bar_line"
        y: 27
        width: bar.width
        height: 1
        color: Theme.accent_deep_line
    }

    PlainLabel {
        objectName: "message_text"
        x: Math.max(12, (bar.width - implicitWidth) / 2)
        height: 28
        text: bar.text
        color: Theme.accent_text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_bold
        verticalAlignment: Text.AlignVCenter
    }
}
