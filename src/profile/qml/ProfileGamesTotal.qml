import QtQuick
import Halvenport

// The profile's total play time at the right end of the recent-games title.
PlainLabel {
    objectName: "ProfileGamesTotal"

    property string total

    text: total + " no total"
    color: Theme.text_dim
    font.pixelSize: Theme.font_tiny
}
