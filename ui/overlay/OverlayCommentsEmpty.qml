import QtQuick
import Halvenport

// The notice shown while the profile has no comments. Its look comes with the overlay window's views; until then it takes no room.
Item {
    objectName: "commentsEmpty"
    required property OverlayWindowState win
}
