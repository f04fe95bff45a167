import QtQuick
import Halvenport

// The biography block under the avatar row. Its look comes with the overlay window's views; until then it takes no room.
Item {
    objectName: "bioBlock"
    required property OverlayWindowState win
}
