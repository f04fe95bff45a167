import QtQuick
import Halvenport

// One comment of the profile. Its look comes with the overlay window's views; until then it
// takes no room.
Item {
    objectName: "commentRow"
    required property OverlayWindowState win
    property var comment
}
