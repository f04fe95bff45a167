import QtQuick
import Halvenport

// The small upper-case heading that opens a section of a wizard page.
PlainLabel {
    color: Theme.text_dim
    font.pixelSize: Theme.font_small
    font.weight: Theme.weight_heavy
    font.letterSpacing: 0.6
}
