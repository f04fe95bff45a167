import QtQuick
import Halvenport

// The own friend code beside the own status text: "#" and the number.
PlainLabel {
    objectName: "friend_code_text"

    property int code

    text: "#" + code
    color: Theme.text_dim
    font.pixelSize: Theme.font_tiny
    verticalAlignment: Text.AlignVCenter
}
