import QtQuick
import Halvenport

// A friend's code after the name: "#" and the digits.
PlainLabel {
    property int code: 0

    objectName: "friendCodeTag"
    text: "#" + code
    verticalAlignment: Text.AlignVCenter
    color: Theme.accent_text
    font.pixelSize: Theme.font_tiny
    font.weight: Theme.weight_bold
}
