import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher
import Halvenport.Library
import Halvenport.Profile
import Halvenport.Social
import Halvenport.Store

// The launcher's main window: a frameless window around MainWindowRoot. Created hidden; the
// start-up and the handlers show it.
HpWindow {
    id: window
    objectName: "mainWindow"

    required property MainWindowState win
    required property AccountState account
    required property LibraryState library
    required property DownloadsState downloads
    required property StoreState store
    required property FriendsState friends
    required property ProfileState profile

    width: 1040
    height: 640
    minimumWidth: 980
    minimumHeight: 580
    color: Theme.surface
    // The selected game's title follows the name; with none selected (an account without games) the name
    // stands alone, without a dangling separator.
    title: library.selected_game_title.trim() === "" ? "Halvenport" : "Halvenport - " + library.selected_game_title

    MainWindowRoot {
        anchors.fill: parent
        win: window.win
        account: window.account
        library: window.library
        downloads: window.downloads
        store: window.store
        friends: window.friends
        profile: window.profile
    }

    WindowResizeBorder {
        anchors.fill: parent
        border_width: 4
        z: 1000
    }
}
