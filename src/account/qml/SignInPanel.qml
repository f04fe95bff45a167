import QtQuick
import Halvenport
import Halvenport.Account

// Where credentials are typed: the way back to the remembered accounts, the header, the tabs,
// the error box and the form of the selected tab, packed from the top. Conditional children take
// neither space nor spacing while they do not exist.
BoxLayout {
    id: panel
    objectName: "signInPanel"

    required property LoginWindowState win

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    spacing: 12

    Loader {
        objectName: "backLinkLoader"
        active: panel.win.has_saved_accounts
        BoxLayout.minimum: 24
        BoxLayout.maximum: 24
        sourceComponent: BackToSavedAccountsLink {
            onClicked: {
                panel.win.show_sign_in_forms = false
                panel.win.error_message = ""
            }
        }
    }

    SignInHeader {
        objectName: "signInHeader"
        active_tab: panel.win.active_tab
    }

    SignInTabRow {
        objectName: "signInTabs"
        BoxLayout.minimum: 34
        BoxLayout.maximum: 34
        active_tab: panel.win.active_tab
        onTab_clicked: tab => {
            panel.win.active_tab = tab
            panel.win.error_message = ""
        }
    }

    Loader {
        objectName: "messageLoader"
        active: panel.win.error_message !== ""
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        sourceComponent: SignInMessageBox {
            objectName: "signInMessage"
            message: panel.win.error_message
        }
    }

    Loader {
        objectName: "loginFormLoader"
        active: panel.win.active_tab === 0
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        sourceComponent: LoginForm { win: panel.win }
    }
    Loader {
        objectName: "registrationFormLoader"
        active: panel.win.active_tab === 1
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        sourceComponent: RegistrationForm { win: panel.win }
    }
}
