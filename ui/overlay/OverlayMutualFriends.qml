import QtQuick
import Halvenport

// The mutual-friends section. Its look comes with the overlay window's views; until then it takes no room.
Item {
    objectName: "mutualFriends"
    required property OverlayWindowState win
}
