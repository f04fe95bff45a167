import QtQuick

// The small grey capitals that open a section of the store pages; cut at the box, never wrapped.
Text {
    property int vertical_alignment: Text.AlignTop

    font.pixelSize: 11
    font.weight: 900
    font.letterSpacing: 1.5
    color: "#a3a3a3"
    verticalAlignment: vertical_alignment
    clip: true
    textFormat: Text.PlainText
}
