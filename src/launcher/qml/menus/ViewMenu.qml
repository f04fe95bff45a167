import QtQuick
import Halvenport.Launcher
import Halvenport.Social

// The "View" menu (open_menu 2): the library and downloads pages, the friends panel, the players
// and servers notices, and the profile (which holds the inventory) and community pages.
DropDownMenu {
    id: menu
    objectName: "viewMenu"

    required property MainWindowState win
    required property FriendsState friends

    // Closes the menu, then raises the entry's callback once (a page number goes to refresh_all).
    function choose(entry) {
        const w = menu.win
        const friends = menu.friends
        w.open_menu = 0
        switch (entry) {
        case "friends": friends.open_friends_panel(); break
        case "players": w.open_recent_players(); break
        case "servers": w.open_server_browser(); break
        default: w.refresh_all(entry); break
        }
    }

    x: 136
    y: 32
    width: 200
    height: 236

    DropDownEntry {
        objectName: "libraryEntry"
        text: "Biblioteca"
        onClicked: menu.choose(1)
    }
    DropDownEntry {
        objectName: "downloadsEntry"
        text: "Downloads"
        onClicked: menu.choose(4)
    }
    DropDownEntry {
        objectName: "friendsEntry"
        text: "Amigos e Conversas"
        onClicked: menu.choose("friends")
    }
    DropDownSeparator {
        objectName: "separator1"
    }
    DropDownEntry {
        objectName: "playersEntry"
        text: "Jogadores"
        onClicked: menu.choose("players")
    }
    DropDownEntry {
        objectName: "serversEntry"
        text: "Servidores"
        onClicked: menu.choose("servers")
    }
    DropDownSeparator {
        objectName: "separator2"
    }
    DropDownEntry {
        objectName: "inventoryEntry"
        text: "Inventário"
        onClicked: menu.choose(3)
    }
    DropDownEntry {
        objectName: "newsEntry"
        text: "Novidades"
        onClicked: menu.choose(2)
    }
}
