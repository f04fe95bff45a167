import QtQuick
import Halvenport.Launcher
import Halvenport.Library

// The "Games" menu (open_menu 4): the library and store pages, and the file check and installation
// folder of the game selected in the library (the library's handlers decide what can be done).
DropDownMenu {
    id: menu
    objectName: "gamesMenu"

    required property MainWindowState win
    required property LibraryState library

    // Closes the menu, then raises the entry's callback once (a page number goes to refresh_all).
    function choose(entry) {
        const w = menu.win
        const library = menu.library
        w.open_menu = 0
        switch (entry) {
        case "check_files": library.check_game_files(); break
        case "open_folder": library.open_game_folder(); break
        default: w.refresh_all(entry); break
        }
    }

    x: 242
    y: 32
    width: 240
    height: 133

    DropDownEntry {
        objectName: "libraryEntry"
        text: "Ver Biblioteca de Jogos"
        onClicked: menu.choose(1)
    }
    DropDownEntry {
        objectName: "storeEntry"
        text: "Explorar Loja de Jogos"
        onClicked: menu.choose(0)
    }
    DropDownSeparator {
        objectName: "separator1"
    }
    DropDownEntry {
        objectName: "checkFilesEntry"
        text: "Verificar Integridade dos Arquivos"
        onClicked: menu.choose("check_files")
    }
    DropDownEntry {
        objectName: "openFolderEntry"
        text: "Abrir Pasta de Instalação"
        onClicked: menu.choose("open_folder")
    }
}
