import QtQuick
import Halvenport.Launcher

// The "Help" menu (open_menu 5): support and the legal pages in the browser, the log folder and the
// system information window, and the about window.
DropDownMenu {
    id: menu
    objectName: "helpMenu"

    required property MainWindowState win

    // Closes the menu, then raises the entry's callback once.
    function choose(entry) {
        const w = menu.win
        w.open_menu = 0
        switch (entry) {
        case "support": w.open_support(); break
        case "privacy": w.open_privacy_policy(); break
        case "legal": w.open_legal_info(); break
        case "agreement": w.open_subscriber_agreement(); break
        case "report": w.open_system_report(); break
        case "info": w.open_system_info(); break
        case "about": w.open_about_window(); break
        }
    }

    x: 298
    y: 32
    width: 220
    height: 236

    DropDownEntry {
        objectName: "supportEntry"
        text: "Suporte"
        onClicked: menu.choose("support")
    }
    DropDownEntry {
        objectName: "privacyPolicyEntry"
        text: "Política de Privacidade"
        onClicked: menu.choose("privacy")
    }
    DropDownEntry {
        objectName: "legalInfoEntry"
        text: "Informações Legais"
        onClicked: menu.choose("legal")
    }
    DropDownEntry {
        objectName: "subscriberAgreementEntry"
        text: "Acordo de Assinatura"
        onClicked: menu.choose("agreement")
    }
    DropDownSeparator {
        objectName: "separator1"
    }
    DropDownEntry {
        objectName: "systemReportEntry"
        text: "Relatório do Sistema"
        onClicked: menu.choose("report")
    }
    DropDownEntry {
        objectName: "systemInfoEntry"
        text: "Informações do Sistema"
        onClicked: menu.choose("info")
    }
    DropDownSeparator {
        objectName: "separator2"
    }
    DropDownEntry {
        objectName: "aboutEntry"
        text: "Sobre o Halvenport"
        onClicked: menu.choose("about")
    }
}
