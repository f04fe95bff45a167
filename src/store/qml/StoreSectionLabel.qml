import QtQuick
import Halvenport

// The small grey capitals that open a section of the store pages; cut at the box, never wrapped.
PlainLabel {
    property int vertical_alignment: Text.AlignTop

    font.pixelSize: Theme.font_small
    font.weight: Theme.weight_black
    font.letterSpacing: 1.5
    color: Theme.text_muted
    verticalAlignment: vertical_alignment
    clip: true
}
