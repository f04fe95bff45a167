import QtQuick
import Halvenport

// The country chip beside the name. Its look comes with the overlay window's views; until then it takes no room.
Item {
    objectName: "countryChip"
    required property OverlayWindowState win
}
