import QtQuick
import Halvenport

// The checkout dialog. Its content comes with its own feature; the frame creates it above the page
// while its flag is set.
Item {
    id: dialog
    objectName: "checkoutDialog"
    required property StoreState store
}
