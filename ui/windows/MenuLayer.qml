import QtQuick
import Halvenport
import Halvenport.Menus

// The topmost layer of the main window while a drop-down is open (open_menu > 0): a click anywhere
// outside the open drop-down closes it, and is not passed on. It shows at most one drop-down, the one
// open_menu names; each opening creates it anew, and it fades itself in. The menu-bar menus (1 to 5)
// take their slots here, before the panels; until they exist those values show nothing.
Item {
    id: menu_layer
    objectName: "menuLayer"

    required property MainWindowState win

    MouseArea {
        objectName: "menuDismissArea"
        anchors.fill: parent
        onClicked: menu_layer.win.open_menu = 0
    }

    Loader {
        objectName: "platformNoticesPanelLoader"
        active: menu_layer.win.open_menu === 6
        sourceComponent: PlatformNoticesPanel {
            win: menu_layer.win
            window_width: menu_layer.width
        }
    }
    Loader {
        objectName: "notificationsPanelLoader"
        active: menu_layer.win.open_menu === 7
        sourceComponent: NotificationsPanel {
            win: menu_layer.win
            window_width: menu_layer.width
        }
    }
    Loader {
        objectName: "userMenuLoader"
        active: menu_layer.win.open_menu === 8
        sourceComponent: UserMenu {
            win: menu_layer.win
            window_width: menu_layer.width
        }
    }
}
