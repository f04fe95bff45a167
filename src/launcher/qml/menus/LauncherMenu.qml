import QtQuick
import Halvenport.Account
import Halvenport.Launcher

// The product menu under the brand title (open_menu 1): the account actions, going offline or back
// online, the launcher's update (green and bold while one is waiting), the settings and quitting.
DropDownMenu {
    id: menu
    objectName: "launcherMenu"

    required property MainWindowState win
    required property AccountState account

    readonly property bool offline: account.chosen_presence_status === "offline"

    // Closes the menu, then raises the entry's callback once; what it needs is copied first, as
    // closing destroys the menu.
    function choose(entry) {
        const w = menu.win
        const account = menu.account
        const key = menu.offline ? "online" : "offline"
        w.open_menu = 0
        switch (entry) {
        case "switch": account.switch_account(); break
        case "sign_out": account.sign_out(); break
        case "sign_out_everywhere": account.sign_out_everywhere(); break
        case "presence":
            account.chosen_presence_status = key
            account.set_presence_status(key)
            break
        case "update": w.top_bar.start_launcher_update(); break
        case "settings": w.open_settings(); break
        case "quit": w.quit_launcher(); break
        }
    }

    x: 8
    y: 32
    width: 210
    height: 226

    DropDownEntry {
        objectName: "switchAccountEntry"
        text: "Trocar Conta"
        onClicked: menu.choose("switch")
    }
    DropDownEntry {
        objectName: "signOutEntry"
        text: "Finalizar Sessão"
        onClicked: menu.choose("sign_out")
    }
    DropDownEntry {
        objectName: "signOutEverywhereEntry"
        text: "Sair de todos os dispositivos"
        onClicked: menu.choose("sign_out_everywhere")
    }
    DropDownEntry {
        objectName: "presenceEntry"
        text: menu.offline ? "Ficar Online" : "Ficar Offline"
        onClicked: menu.choose("presence")
    }
    DropDownSeparator {
        objectName: "separator1"
    }
    DropDownEntry {
        objectName: "updateEntry"
        text: menu.win.top_bar.launcher_update_available ? "Atualizar o Halvenport agora"
                                                         : "Verificar se há atualizações..."
        variant: menu.win.top_bar.launcher_update_available ? "highlighted" : ""
        onClicked: menu.choose("update")
    }
    DropDownEntry {
        objectName: "settingsEntry"
        text: "Configurações"
        onClicked: menu.choose("settings")
    }
    DropDownSeparator {
        objectName: "separator2"
    }
    DropDownEntry {
        objectName: "quitEntry"
        text: "Sair do Halvenport"
        variant: "danger"
        onClicked: menu.choose("quit")
    }
}
