import QtQuick
import Halvenport
import Halvenport.Account

// The "ENTRAR" tab: user name or e-mail and password, handed to `submit_login` exactly as typed
// by the button or by Enter in the password field. The handler checks them.
BoxLayout {
    id: form
    objectName: "loginForm"

    required property LoginWindowState win

    function submit() {
        if (!form.win.is_busy)
            form.win.submit_login(login.text, password.text)
    }

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    spacing: 12

    FormField {
        id: login
        objectName: "loginField"
        label: "USUÁRIO OU E-MAIL"
        placeholder: "Digite seu usuário ou e-mail"
        field_height: 38
    }
    FormField {
        id: password
        objectName: "passwordField"
        label: "SENHA"
        placeholder: "Digite sua senha"
        field_height: 38
        password: true
        onAccepted: form.submit()
    }
    Connections {
        target: form.win
        function onClear_passwords() {
            password.text = ""
        }
        function onSign_in_again(name) {
            login.text = name
            password.text = ""
            password.field.forceActiveFocus()
        }
    }
    Item {
        BoxLayout.minimum: 4
        BoxLayout.maximum: 4
        BoxLayout.stretch: 1
    }
    FormSubmitButton {
        objectName: "submitButton"
        BoxLayout.minimum: 42
        BoxLayout.maximum: 42
        busy: form.win.is_busy
        label: "ENTRAR NO HALVENPORT"
        busy_label: "CONECTANDO..."
        normal_color: Theme.accent_deep
        letter_spacing: 0.5
        onClicked: form.submit()
    }
}
