import QtQuick
import Halvenport
import Halvenport.Account

// The account popup's create-account page: nick, e-mail and password go to `create_account` as
// typed; the invite code is the window's `create_account_invite_code`, so it outlives the page.
// Enter submits nothing.
BoxLayout {
    id: page
    objectName: "createAccountDialog"

    required property AccountState account

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    spacing: 12

    FormField {
        id: username
        objectName: "usernameField"
        spacing: 12
        label: "Nome de Usuário (Nick):"
        label_size: 12
        label_weight: 600
        placeholder: "Ex: ShadowHunter"
    }
    FormField {
        id: email
        objectName: "emailField"
        spacing: 12
        label: "E-mail:"
        label_size: 12
        label_weight: 600
        placeholder: "nome.sobrenome@exemplo.com"
    }
    FormField {
        id: password
        objectName: "passwordField"
        spacing: 12
        label: "Senha:"
        label_size: 12
        label_weight: 600
        placeholder: "Mínimo 6 caracteres"
        password: true
    }
    FormField {
        objectName: "inviteField"
        spacing: 12
        label: "Código de convite (se tiver)"
        label_size: 11
        label_weight: Font.Normal
        placeholder: "XXXXX-XXXXX-XXXXX"
        text: page.account.create_account_invite_code
        onEdited: value => page.account.create_account_invite_code = value
    }
    AccountDialogError { message: page.account.account_dialog_error }
    Item {
        BoxLayout.minimum: 4
        BoxLayout.maximum: 4
        BoxLayout.stretch: 1
    }
    FormSubmitButton {
        objectName: "submitButton"
        BoxLayout.minimum: 48
        BoxLayout.maximum: 48
        busy: page.account.account_dialog_busy
        label: "Criar Nova Conta"
        busy_label: "Criando conta..."
        normal_color: Theme.success
        font_size: 15
        font_weight: 700
        fade_ms: 150
        pointing_cursor: true
        onClicked: page.account.create_account(username.text, email.text, password.text)
    }
}
