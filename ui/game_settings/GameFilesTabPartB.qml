import QtQuick
import Halvenport

// The amber line that tells why verifying and moving are refused now.
PlainLabel {
    objectName: "gameFilesTabPartB"
    textFormat: Text.PlainText
    color: Theme.warning
    font.pixelSize: Theme.font_small
    wrapMode: Text.Wrap
}
