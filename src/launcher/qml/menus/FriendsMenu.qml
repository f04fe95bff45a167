import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher
import Halvenport.Social

// The "Friends" menu (open_menu 3): the friend list with its count, adding a friend, the own name and
// avatar, and the four presence states the user can choose, the chosen one bold, in its colour and
// checked. Any other chosen key (busy, in_game, "") marks no row.
DropDownMenu {
    id: menu
    objectName: "friendsMenu"

    required property MainWindowState win
    required property AccountState account
    required property FriendsState friends

    readonly property int friends_count: friends.friends_count
    readonly property string chosen: account.chosen_presence_status

    // Closes the menu, then raises the entry's callback once; a presence row writes its key first so
    // everything bound to it follows before the handler runs.
    function choose(entry, key) {
        const w = menu.win
        const account = menu.account
        const friends = menu.friends
        w.open_menu = 0
        switch (entry) {
        case "friends": friends.open_friends_panel(); break
        case "request": friends.open_friends_window(); break
        case "profile": w.refresh_all(3); break
        case "presence":
            account.chosen_presence_status = key
            account.set_presence_status(key)
            break
        }
    }

    x: 184
    y: 32
    width: 240
    height: 236

    DropDownEntry {
        objectName: "friendListEntry"
        text: menu.friends_count <= 0 ? "Ver Lista de Amigos (0 amigos)"
              : menu.friends_count === 1 ? "Ver Lista de Amigos (1 amigo)"
              : "Ver Lista de Amigos (" + menu.friends_count + " amigos)"
        onClicked: menu.choose("friends")
    }
    DropDownEntry {
        objectName: "friendRequestEntry"
        text: "Enviar Pedido de Amizade"
        onClicked: menu.choose("request")
    }
    DropDownEntry {
        objectName: "editProfileEntry"
        text: "Editar Nome / Avatar"
        onClicked: menu.choose("profile")
    }
    DropDownSeparator {
        objectName: "separator1"
    }
    Repeater {
        model: [
            { key: "online", label: "Disponível", dot: Theme.accent, accent: Theme.accent_text },
            { key: "away", label: "Ausente", dot: Theme.warning, accent: Theme.warning },
            { key: "invisible", label: "Invisível", dot: Theme.text_muted, accent: Theme.text_muted },
            { key: "offline", label: "Offline", dot: Theme.border_strong, accent: Theme.text_dim }
        ]
        delegate: DropDownEntry {
            id: row
            required property var modelData
            readonly property bool current: menu.chosen === modelData.key
            objectName: "presenceRow_" + modelData.key
            text: modelData.label
            has_dot: true
            dot_color: modelData.dot
            checked: current
            label_color: current ? modelData.accent : hovered ? Theme.text_bright : Theme.text
            label_weight: current ? Theme.weight_bold : Theme.weight_semibold
            onClicked: menu.choose("presence", row.modelData.key)
        }
    }
}
