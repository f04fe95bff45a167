import QtQuick
import Halvenport
import Halvenport.Account

// The account popup's sign-in page. The button hands both texts, as typed, to `sign_in`; Enter
// submits nothing. Errors and the busy state come back through the window.
BoxLayout {
    id: page
    objectName: "signInDialog"

    required property AccountState account

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    spacing: 12

    FormField {
        id: login
        objectName: "loginField"
        spacing: 12
        label: "Nome de Usuário ou E-mail:"
        label_size: 12
        label_weight: 600
        placeholder: "Digite seu usuário ou e-mail"
    }
    FormField {
        id: password
        objectName: "passwordField"
        spacing: 12
        label: "Senha:"
        label_size: 12
        label_weight: 600
        placeholder: "Digite sua senha"
        password: true
    }
    AccountDialogError { message: page.account.account_dialog_error }
    Item {
        BoxLayout.minimum: 4
        BoxLayout.maximum: 4
    }
    FormSubmitButton {
        objectName: "submitButton"
        BoxLayout.minimum: 48
        BoxLayout.maximum: 48
        busy: page.account.account_dialog_busy
        label: "Entrar na Conta"
        busy_label: "Conectando..."
        normal_color: Theme.accent_strong
        hover_color: Theme.accent
        font_size: 15
        font_weight: 700
        fade_ms: 150
        pointing_cursor: true
        onClicked: page.account.sign_in(login.text, password.text)
    }
}
