import QtQuick
import Halvenport
import Halvenport.Store

// The featured game's first four screenshots as a 2 × 2 grid of 16:9 thumbnails; a screenshot not
// loaded yet shows the cover box's empty look.
Item {
    id: grid
    objectName: "storeFeaturedScreenshots"

    required property storeGameItem game
    required property real content_width
    // The height the panel leaves the grid; the thumbnails shrink to fit it.
    required property real max_height

    // The thumbnail height follows the page's content width, as the panel would be 0.38 of it, within
    // the room the panel leaves.
    readonly property real thumb_height: Math.max(Math.min((0.38 * content_width - 42) / 2 * 9 / 16,
                                                           (max_height - 6) / 2), 0)
    readonly property real column_width: (width - 6) / 2

    implicitHeight: 2 * thumb_height + 6

    Repeater {
        model: [grid.game.screenshot_image_1, grid.game.screenshot_image_2, grid.game.screenshot_image_3,
                grid.game.screenshot_image_4]
        delegate: StoreCoverArt {
            required property var modelData
            required property int index
            objectName: "storeFeaturedScreenshot" + (index + 1)
            x: (index % 2) * (grid.column_width + 6)
            y: Math.floor(index / 2) * (grid.thumb_height + 6)
            width: grid.column_width
            height: grid.thumb_height
            corner_radius: Theme.radius_small
            image: modelData
        }
    }
}
