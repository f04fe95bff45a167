import QtQuick
import Halvenport

// The per-game options menu that a right click on a library row opens, placed at
// (options_menu_x, options_menu_y) of the page. Its entries come with the library page's menus
// feature; it reads the page's options_menu_* state and raises the page's callbacks.
Item {
    id: menu
    objectName: "gameOptionsMenu"
    required property var page
    x: page.options_menu_x
    y: page.options_menu_y
}
