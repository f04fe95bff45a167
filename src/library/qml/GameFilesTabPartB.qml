import QtQuick
import Halvenport

// The amber line that tells why verifying and moving are refused now.
PlainLabel {
    objectName: "gameFilesTabPartB"
    color: Theme.warning
    font.pixelSize: Theme.font_small
    wrapMode: Text.Wrap
}
