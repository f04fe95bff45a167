import QtQuick
import Halvenport

// The outcome of the last friend-request action, one centred blue line.
PlainLabel {
    objectName: "friendRequestStatusText"
    horizontalAlignment: Text.AlignHCenter
    color: Theme.accent_text
    font.pixelSize: Theme.font_small
    font.weight: Theme.weight_bold
}
