import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher
import Halvenport.Library
import Halvenport.Social
import Halvenport.Store

// The topmost layer of the main window while a drop-down is open (open_menu > 0): a click anywhere
// outside the open drop-down closes it, and is not passed on; so does Escape. It shows at most one drop-down, the one
// open_menu names: the menu-bar menus 1 to 5, then the panels 6 to 8. Each opening creates it anew,
// and it fades itself in.
Item {
    id: menu_layer
    objectName: "menuLayer"

    required property MainWindowState win
    required property AccountState account
    required property FriendsState friends
    required property LibraryState library
    required property StoreState store

    MouseArea {
        objectName: "menuDismissArea"
        anchors.fill: parent
        onClicked: menu_layer.win.open_menu = 0
    }
    ModalLayer { onClose_requested: menu_layer.win.open_menu = 0 }

    Loader {
        objectName: "launcherMenuLoader"
        active: menu_layer.win.open_menu === 1
        sourceComponent: LauncherMenu {
            win: menu_layer.win
            account: menu_layer.account
        }
    }
    Loader {
        objectName: "viewMenuLoader"
        active: menu_layer.win.open_menu === 2
        sourceComponent: ViewMenu {
            win: menu_layer.win
            friends: menu_layer.friends
        }
    }
    Loader {
        objectName: "friendsMenuLoader"
        active: menu_layer.win.open_menu === 3
        sourceComponent: FriendsMenu {
            win: menu_layer.win
            account: menu_layer.account
            friends: menu_layer.friends
        }
    }
    Loader {
        objectName: "gamesMenuLoader"
        active: menu_layer.win.open_menu === 4
        sourceComponent: GamesMenu {
            win: menu_layer.win
            library: menu_layer.library
        }
    }
    Loader {
        objectName: "helpMenuLoader"
        active: menu_layer.win.open_menu === 5
        sourceComponent: HelpMenu { win: menu_layer.win }
    }
    Loader {
        objectName: "platformNoticesPanelLoader"
        active: menu_layer.win.open_menu === 6
        sourceComponent: PlatformNoticesPanel {
            win: menu_layer.win
            store: menu_layer.store
            window_width: menu_layer.width
        }
    }
    Loader {
        objectName: "notificationsPanelLoader"
        active: menu_layer.win.open_menu === 7
        sourceComponent: NotificationsPanel {
            win: menu_layer.win
            friends: menu_layer.friends
            library: menu_layer.library
            window_width: menu_layer.width
        }
    }
    Loader {
        objectName: "userMenuLoader"
        active: menu_layer.win.open_menu === 8
        sourceComponent: UserMenu {
            win: menu_layer.win
            account: menu_layer.account
            window_width: menu_layer.width
        }
    }
}
