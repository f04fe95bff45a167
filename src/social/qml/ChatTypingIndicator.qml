import QtQuick
import Halvenport

// The one-line strip that says the partner is typing; it exists only while they are.
Rectangle {
    id: strip
    objectName: "chat_typing_indicator"

    property string friend_name: "Amigo"

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 24
    color: Theme.surface

    PlainLabel {
        id: label
        objectName: "typing_label"
        x: 16
        height: 24
        text: "• " + strip.friend_name + " está digitando..."
        color: Theme.accent_text
        font.pixelSize: Theme.font_small
        font.italic: true
        verticalAlignment: Text.AlignVCenter
    }
}
