import QtQuick
import Halvenport

// The big title of the information column, shown while the banner art is not loaded.
Text {
    objectName: "gameDetailPartB"
    property MainWindowState win
    text: win ? win.selected_game_title : ""
    textFormat: Text.PlainText
    font.pixelSize: 36
    font.weight: 900
    color: "#ffffff"
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
