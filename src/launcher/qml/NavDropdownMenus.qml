import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher
import Halvenport.Library
import Halvenport.Store

// The four hover drop-downs under the top bar's store, library, community and profile tabs.
// Transparent over the whole window: only the tab zones and a shown panel take the pointer.
Item {
    id: menus
    objectName: "navDropdownMenus"

    required property MainWindowState win
    required property AccountState account
    required property LibraryState library
    required property StoreState store

    readonly property bool store_menu_hovered: store_dropdown.hovered
    readonly property bool library_menu_hovered: library_dropdown.hovered
    readonly property bool community_menu_hovered: community_dropdown.hovered
    readonly property bool profile_menu_hovered: profile_dropdown.hovered

    component Separator: Rectangle {
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        implicitHeight: 1
        color: Theme.control
    }

    NavDropdown {
        id: store_dropdown
        objectName: "storeDropdown"
        x: 10
        y: 32
        width: 210
        height: 180
        zone_width: 74
        panel_width: 210
        panel_height: 110
        page: 0
        onZone_clicked: page => menus.win.refresh_all(page)

        NavDropdownEntry {
            objectName: "exploreCatalogEntry"
            text: "Explorar Catálogo"
            onClicked: {
                menus.win.current_page = 0
                menus.store.store_view = 0
                menus.store.reset_store_view()
            }
        }
        NavDropdownEntry {
            objectName: "featuredEntry"
            text: "Destaques & Novidades"
            onClicked: {
                menus.win.current_page = 0
                menus.store.store_view = 0
            }
        }
        Separator {}
        NavDropdownEntry {
            objectName: "searchStoreEntry"
            text: "Buscar na Loja..."
            idle_color: Theme.text_muted
            onClicked: menus.win.current_page = 0
        }
    }

    NavDropdown {
        id: library_dropdown
        objectName: "libraryDropdown"
        x: 88
        y: 32
        width: 220
        height: 180
        zone_width: 124
        panel_width: 220
        panel_height: 110
        page: 1
        onZone_clicked: page => menus.win.refresh_all(page)

        NavDropdownEntry {
            objectName: "allGamesEntry"
            text: "Todos os Jogos"
            onClicked: menus.win.refresh_all(1)
        }
        Separator {}
        NavDropdownEntry {
            objectName: "verifyEntry"
            text: "Verificar Integridade"
            onClicked: menus.library.check_game_files()
        }
        NavDropdownEntry {
            objectName: "openFolderEntry"
            text: "Abrir Pasta de Instalação"
            onClicked: menus.library.open_game_folder()
        }
    }

    NavDropdown {
        id: community_dropdown
        objectName: "communityDropdown"
        x: 216
        y: 32
        width: 210
        height: 180
        zone_width: 120
        panel_width: 210
        panel_height: 104
        page: 2
        onZone_clicked: page => menus.win.refresh_all(page)

        NavDropdownEntry {
            objectName: "communityHubEntry"
            text: "Central da Comunidade"
            onClicked: menus.win.refresh_all(2)
        }
        NavDropdownEntry {
            objectName: "friendsPlayersEntry"
            text: "Amigos & Jogadores"
            onClicked: menus.win.refresh_all(2)
        }
        NavDropdownEntry {
            objectName: "inventoryEntry"
            text: "Inventário de Itens"
            onClicked: menus.win.refresh_all(2)
        }
    }

    NavDropdown {
        id: profile_dropdown
        objectName: "profileDropdown"
        x: 340
        y: 32
        width: 230
        height: 180
        zone_width: 140
        panel_width: 230
        panel_height: 140
        page: 3
        onZone_clicked: page => menus.win.refresh_all(page)

        NavDropdownEntry {
            objectName: "viewProfileEntry"
            text: "Ver Perfil Completo"
            onClicked: menus.win.refresh_all(3)
        }
        NavDropdownEntry {
            objectName: "editProfileEntry"
            text: "Editar Perfil & Avatar"
            onClicked: menus.win.refresh_all(3)
        }
        NavDropdownEntry {
            objectName: "walletEntry"
            text: "Carteira (" + menus.account.wallet_text + ")"
            hover_color: Theme.success
            // The wallet lives on the profile page.
            onClicked: menus.win.refresh_all(3)
        }
        Separator {}
        NavDropdownEntry {
            objectName: "accountSettingsEntry"
            text: "Configurações da Conta"
            idle_color: Theme.text_muted
            onClicked: menus.account.open_account_dialog()
        }
    }
}
