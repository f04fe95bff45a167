import QtQuick
import Halvenport

// The general tab's red error line of the last save.
PlainLabel {
    objectName: "gameSettingsGeneralPartA"
    textFormat: Text.PlainText
    color: Theme.danger_text
    font.pixelSize: Theme.font_body
    wrapMode: Text.Wrap
}
