import QtQuick
import Halvenport

// The game's tagline under its title in the order summary, wrapped at word boundaries.
PlainLabel {
    objectName: "checkoutGameTagline"
    property string tagline: ""
    width: 404
    text: tagline
    wrapMode: Text.WordWrap
    color: Theme.text_muted
    font.pixelSize: Theme.font_small
}
