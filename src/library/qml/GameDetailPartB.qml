import QtQuick
import Halvenport
import Halvenport.Library

// The big title of the information column, shown while the banner art is not loaded.
PlainLabel {
    objectName: "gameDetailPartB"
    required property LibraryState library
    text: library.selected_game_title
    font.pixelSize: 36
    font.weight: Theme.weight_black
    color: Theme.text_bright
}
