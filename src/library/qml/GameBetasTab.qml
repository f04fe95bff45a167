import QtQuick
import Halvenport
import Halvenport.Library

// The "Betas" tab: the game's branches to choose from, the access code of a private beta, the message
// line, and the button that makes the chosen branch the game's. Everything lives in window properties.
BoxLayout {
    id: tab
    objectName: "gameBetasTab"

    required property GameSettingsWindowState win

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    padding: 22
    spacing: 10

    SettingsSectionHeading {
        objectName: "versionHeading"
        text: "VERSÃO DO JOGO"
    }
    PlainLabel {
        objectName: "description"
        text: "Escolha a versão que você quer jogar. Betas recebem novidades antes, mas podem ter problemas."
        color: Theme.text_dim
        font.pixelSize: Theme.font_small
        wrapMode: Text.Wrap
    }
    Repeater {
        objectName: "branchRows"
        model: tab.win.betas
        delegate: Item {
            id: row
            required property string label
            required property string details
            required property string name
            objectName: "branch_" + name
            implicitHeight: 44
            BoxLayout.minimum: 44
            BoxLayout.maximum: 44

            SettingsOptionCard {
                objectName: "card"
                width: row.width
                title: row.label
                details: row.details
                selected: tab.win.selected_branch === row.name
                onClicked: tab.win.selected_branch = row.name
            }
        }
    }
    Rectangle {
        objectName: "divider"
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        implicitHeight: 1
        color: Theme.control
    }
    SettingsSectionHeading {
        objectName: "privateHeading"
        text: "BETA PRIVADA"
    }
    BoxLayout {
        objectName: "codeRow"
        BoxLayout.minimum: 36
        BoxLayout.maximum: 36
        orientation: BoxLayout.Horizontal
        alignment: BoxLayout.Stretch
        spacing: 8

        SettingsTextField {
            id: code_field
            objectName: "codeField"
            BoxLayout.stretch: 1
            BoxLayout.minimum: 24
            placeholder: "Código de acesso recebido do estúdio"
            Binding on text { value: tab.win.beta_code }
            onTextChanged: tab.win.beta_code = text
        }
        Item {
            objectName: "verifyCell"
            BoxLayout.minimum: verify_button.implicitWidth
            BoxLayout.maximum: verify_button.implicitWidth
            implicitWidth: verify_button.implicitWidth
            implicitHeight: 36

            SettingsActionButton {
                id: verify_button
                objectName: "verifyCodeButton"
                width: implicitWidth
                text: "Verificar código"
                active: !tab.win.betas_busy && tab.win.beta_code !== ""
                onClicked: tab.win.verify_beta_code(tab.win.beta_code)
            }
        }
    }
    Loader {
        objectName: "messageCell"
        active: tab.win.beta_status !== ""
        sourceComponent: PlainLabel {
            objectName: "message"
            text: tab.win.beta_status
            color: Theme.text
            font.pixelSize: Theme.font_small
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: apply_row
        objectName: "applyRow"
        BoxLayout.minimum: 34
        BoxLayout.maximum: 34
        implicitHeight: 34

        SettingsActionButton {
            objectName: "applyButton"
            x: Math.max(0, apply_row.width - width)
            width: Math.max(96, Math.min(content_width, apply_row.width))
            primary: true
            text: tab.win.selected_branch === tab.win.active_branch ? "Versão atual" : "Usar esta versão"
            active: !tab.win.betas_busy && tab.win.selected_branch !== tab.win.active_branch
                    && tab.win.maintenance_notice === ""
            onClicked: tab.win.change_beta_branch(tab.win.selected_branch)
        }
    }
    // Why "Usar esta versão" is greyed now, as the files tab says it.
    Loader {
        objectName: "noticeCell"
        active: tab.win.maintenance_notice !== ""
        sourceComponent: GameFilesTabPartB { text: tab.win.maintenance_notice }
    }
}
