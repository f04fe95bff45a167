import QtQuick
import Halvenport
import Halvenport.Store

// The featured game's title over the slide's bottom-left corner, for a game with a banner but no
// logo; past the slide it runs under the info panel.
PlainLabel {
    id: title
    objectName: "storeFeaturedTitle"

    required property storeGameItem game
    required property real content_width

    readonly property real slide_height: content_width * 0.62 * 9 * 0.0625

    x: 20
    y: slide_height - height - 18
    text: game.title
    font.pixelSize: 30
    font.weight: Theme.weight_black
    color: Theme.text_bright
}
