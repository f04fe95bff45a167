import QtQuick
import Halvenport
import Halvenport.Account

// The "CRIAR CONTA" tab: user name, e-mail and password go to `submit_registration` as typed; the
// optional invite code lives in the window's `invite_code`, so it survives a tab change.
BoxLayout {
    id: form
    objectName: "registrationForm"

    required property LoginWindowState win

    function submit() {
        if (!form.win.is_busy)
            form.win.submit_registration(username.text, email.text, password.text)
    }

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    spacing: 10

    FormField {
        id: username
        objectName: "usernameField"
        label: "NOME DE USUÁRIO"
        placeholder: "Seu nick na plataforma"
        field_height: 36
    }
    FormField {
        id: email
        objectName: "emailField"
        label: "E-MAIL"
        placeholder: "seu@email.com"
        field_height: 36
    }
    FormField {
        id: password
        objectName: "passwordField"
        label: "SENHA"
        placeholder: "Crie uma senha segura"
        field_height: 36
        password: true
        onAccepted: form.submit()
    }
    Connections {
        target: form.win
        function onClear_passwords() {
            password.text = ""
        }
    }
    FormField {
        objectName: "inviteField"
        label: "CÓDIGO DE CONVITE (SE TIVER)"
        placeholder: "XXXXX-XXXXX-XXXXX — obrigatório no acesso antecipado"
        field_height: 36
        text: form.win.invite_code
        onEdited: value => form.win.invite_code = value
    }
    Item {
        BoxLayout.minimum: 2
        BoxLayout.maximum: 2
        BoxLayout.stretch: 1
    }
    FormSubmitButton {
        objectName: "submitButton"
        BoxLayout.minimum: 42
        BoxLayout.maximum: 42
        busy: form.win.is_busy
        label: "CRIAR CONTA E ENTRAR"
        busy_label: "CRIANDO CONTA..."
        normal_color: Theme.success_strong
        letter_spacing: 0.5
        onClicked: form.submit()
    }
}
