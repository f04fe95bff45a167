import QtQuick
import Halvenport

// The layer of the menu-bar drop-downs and the notices, notifications and user panels; exists
// while a menu is open. Its menus come with the menu bar; until then it shows nothing.
Item {
    id: layer
    objectName: "menuLayer"
    required property MainWindowState win
}
