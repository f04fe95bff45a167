import QtQuick
import Halvenport

// The four hover drop-downs under the top bar's store, library, community and profile tabs.
// Transparent over the whole window: only the tab zones and a shown panel take the pointer.
Item {
    id: menus
    objectName: "navDropdownMenus"

    required property MainWindowState win

    readonly property bool store_menu_hovered: store.hovered
    readonly property bool library_menu_hovered: library.hovered
    readonly property bool community_menu_hovered: community.hovered
    readonly property bool profile_menu_hovered: profile.hovered

    component Separator: Rectangle {
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        implicitHeight: 1
        color: "#222222"
    }

    NavDropdown {
        id: store
        objectName: "storeDropdown"
        x: 10
        y: 32
        width: 210
        height: 180
        zone_width: 74
        panel_width: 210
        panel_height: 110
        page: 0
        onZone_clicked: page => menus.win.menu_navigate(page)

        NavDropdownEntry {
            objectName: "exploreCatalogEntry"
            text: "Explorar Catálogo"
            onClicked: {
                menus.win.current_page = 0
                menus.win.store_view = 0
                menus.win.menu_show_store_front()
            }
        }
        NavDropdownEntry {
            objectName: "featuredEntry"
            text: "Destaques & Novidades"
            onClicked: {
                menus.win.current_page = 0
                menus.win.store_view = 0
            }
        }
        Separator {}
        NavDropdownEntry {
            objectName: "searchStoreEntry"
            text: "Buscar na Loja..."
            idle_color: "#a3a3a3"
            onClicked: menus.win.current_page = 0
        }
    }

    NavDropdown {
        id: library
        objectName: "libraryDropdown"
        x: 88
        y: 32
        width: 220
        height: 180
        zone_width: 124
        panel_width: 220
        panel_height: 110
        page: 1
        onZone_clicked: page => menus.win.menu_navigate(page)

        NavDropdownEntry {
            objectName: "allGamesEntry"
            text: "Todos os Jogos"
            onClicked: menus.win.menu_navigate(1)
        }
        Separator {}
        NavDropdownEntry {
            objectName: "verifyEntry"
            text: "Verificar Integridade"
            onClicked: menus.win.menu_check_game_files()
        }
        NavDropdownEntry {
            objectName: "openFolderEntry"
            text: "Abrir Pasta de Instalação"
            onClicked: menus.win.menu_open_game_folder()
        }
    }

    NavDropdown {
        id: community
        objectName: "communityDropdown"
        x: 216
        y: 32
        width: 210
        height: 180
        zone_width: 120
        panel_width: 210
        panel_height: 104
        page: 2
        onZone_clicked: page => menus.win.menu_navigate(page)

        NavDropdownEntry {
            objectName: "communityHubEntry"
            text: "Central da Comunidade"
            onClicked: menus.win.menu_navigate(2)
        }
        NavDropdownEntry {
            objectName: "friendsPlayersEntry"
            text: "Amigos & Jogadores"
            onClicked: menus.win.menu_navigate(2)
        }
        NavDropdownEntry {
            objectName: "inventoryEntry"
            text: "Inventário de Itens"
            onClicked: menus.win.menu_navigate(2)
        }
    }

    NavDropdown {
        id: profile
        objectName: "profileDropdown"
        x: 340
        y: 32
        width: 230
        height: 180
        zone_width: 140
        panel_width: 230
        panel_height: 140
        page: 3
        onZone_clicked: page => menus.win.menu_navigate(page)

        NavDropdownEntry {
            objectName: "viewProfileEntry"
            text: "Ver Perfil Completo"
            onClicked: menus.win.menu_navigate(3)
        }
        NavDropdownEntry {
            objectName: "editProfileEntry"
            text: "Editar Perfil & Avatar"
            onClicked: menus.win.menu_navigate(3)
        }
        NavDropdownEntry {
            objectName: "walletEntry"
            text: "Carteira (" + menus.win.wallet_text + ")"
            hover_color: "#22c55e"
            // The wallet lives on the profile page.
            onClicked: menus.win.menu_navigate(3)
        }
        Separator {}
        NavDropdownEntry {
            objectName: "accountSettingsEntry"
            text: "Configurações da Conta"
            idle_color: "#a3a3a3"
            onClicked: menus.win.menu_open_account_dialog()
        }
    }
}
