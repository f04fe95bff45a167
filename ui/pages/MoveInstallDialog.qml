import QtQuick
import Halvenport

// The move-installation dialog. Its content comes with its own feature; the frame creates it above the page
// while its flag is set.
Item {
    id: dialog
    objectName: "moveInstallDialog"
    required property MainWindowState win
}
