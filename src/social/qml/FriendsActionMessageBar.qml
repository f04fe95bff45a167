import QtQuick
import Halvenport

// The friends window's notice under the search bar: a thin blue strip with the text of
// the last action (progress, result, the copied code, the sign-in hint).
Rectangle {
    id: bar
    objectName: "message_bar"

    property string text

    // One line as a rule; a text wider than the window (the narrow overlay) wraps instead of running
    // past its edge, and the strip grows with it.
    implicitHeight: Math.max(28, message_text.implicitHeight + 12)
    color: Theme.accent_deep_wash

    Rectangle {
        objectName: "message_bar_line"
        y: bar.height - 1
        width: bar.width
        height: 1
        color: Theme.accent_deep_line
    }

    PlainLabel {
        id: message_text
        objectName: "message_text"
        x: 12
        width: Math.max(0, bar.width - 24)
        height: bar.height
        text: bar.text
        color: Theme.accent_text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_bold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
