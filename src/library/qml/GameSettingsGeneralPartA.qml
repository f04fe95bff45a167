import QtQuick
import Halvenport

// The general tab's red error line of the last save.
PlainLabel {
    objectName: "gameSettingsGeneralPartA"
    color: Theme.danger_text
    font.pixelSize: Theme.font_body
    wrapMode: Text.Wrap
}
