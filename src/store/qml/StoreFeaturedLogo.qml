import QtQuick
import Halvenport.Store

// The featured game's logo over the slide's bottom-left corner: a box half the slide wide and
// min(0.3 × slide height, 90) high, 20 px from the left and bottom edges; the logo fits inside it,
// flush left.
Image {
    id: logo
    objectName: "storeFeaturedLogo"

    required property storeGameItem game
    // The store page's content width, which every size follows.
    required property real content_width

    readonly property real slide_width: 0.62 * content_width
    readonly property real slide_height: content_width * 0.62 * 9 * 0.0625
    readonly property real box_height: Math.min(0.3 * slide_height, 90)

    x: 20
    y: slide_height - box_height - 20
    width: slide_width / 2
    height: box_height
    source: game.logo_image.url
    // Decoded at the box's size, off the UI thread.
    sourceSize.width: Math.ceil(width)
    sourceSize.height: Math.ceil(height)
    asynchronous: true
    fillMode: Image.PreserveAspectFit
    horizontalAlignment: Image.AlignLeft
    smooth: true
}
