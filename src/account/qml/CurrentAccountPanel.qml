import QtQuick
import Halvenport
import Halvenport.Account

// The signed-in account in the account popup: avatar, name, "@user • e-mail", the own presence,
// and "Fechar", "Trocar de Conta" and "Sair da Conta" (no confirmation).
BoxLayout {
    id: panel
    objectName: "currentAccountPanel"

    required property AccountState account

    // Text, text colour and dot colour of a presence key; unknown keys read as offline.
    readonly property var presence: ({
            "in_game": ["Em jogo", Theme.success, Theme.success],
            "online": ["Disponível", Theme.accent_text, Theme.accent],
            "away": ["Ausente", Theme.warning, Theme.warning],
            "invisible": ["Invisível", Theme.text_dim, Theme.border_strong]
        })
    readonly property var status: presence.hasOwnProperty(account.presence_status) ? presence[account.presence_status]
                                                                                : ["Offline", Theme.text_dim, Theme.border_strong]

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    spacing: 16

    BoxLayout {
        objectName: "accountHeader"
        BoxLayout.minimum: Math.max(52, info.minimum_height)
        BoxLayout.maximum: Math.max(52, info.minimum_height)
        alignment: BoxLayout.Start
        spacing: 14

        Rectangle {
            objectName: "accountAvatar"
            BoxLayout.minimum: 52
            BoxLayout.maximum: 52
            BoxLayout.fill_cross: false
            BoxLayout.cross_alignment: Qt.AlignTop
            implicitWidth: 52
            implicitHeight: 52
            radius: height / 2
            color: Theme.accent
            PlainLabel {
                objectName: "accountAvatarLetter"
                x: (52 - width) / 2
                y: (52 - height) / 2
                text: panel.account.avatar_letter
                font.pixelSize: 24
                font.weight: Theme.weight_black
                color: Theme.text_bright
            }
        }

        BoxLayout {
            id: info
            objectName: "accountInfo"
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Center
            spacing: 4

            PlainLabel {
                objectName: "currentAccountName"
                BoxLayout.minimum: implicitHeight
                BoxLayout.maximum: implicitHeight
                text: panel.account.display_name !== "" ? panel.account.display_name : panel.account.user_name
                font.pixelSize: 17
                font.weight: Theme.weight_heavy
                color: Theme.text_bright
            }
            PlainLabel {
                objectName: "accountSubtitle"
                BoxLayout.minimum: implicitHeight
                BoxLayout.maximum: implicitHeight
                text: "@" + panel.account.user_name + " \u2022 " + panel.account.user_email
                font.pixelSize: Theme.font_body
                color: Theme.text_muted
            }
            Item {
                objectName: "statusRow"
                BoxLayout.minimum: Math.max(8, status_text.implicitHeight)
                BoxLayout.maximum: Math.max(8, status_text.implicitHeight)
                implicitWidth: 14 + status_text.implicitWidth
                Rectangle {
                    objectName: "statusDot"
                    y: 4
                    width: 8
                    height: 8
                    radius: Theme.radius_small
                    color: panel.status[2]
                }
                PlainLabel {
                    id: status_text
                    objectName: "statusText"
                    x: 14
                    text: panel.status[0]
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_bold
                    color: panel.status[1]
                }
            }
        }
    }

    Rectangle {
        objectName: "accountSeparator"
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        color: Theme.control
    }

    BoxLayout {
        objectName: "accountButtons"
        BoxLayout.minimum: 48
        BoxLayout.maximum: 48
        spacing: 10

        Repeater {
            model: [
                { name: "closeAccountButton", label: "Fechar", normal: Theme.control_hover, hover: Theme.border_strong },
                { name: "switchAccountButton", label: "Trocar de Conta", normal: Theme.accent_strong, hover: Theme.accent },
                { name: "signOutButton", label: "Sair da Conta", normal: Theme.danger, hover: Theme.danger }
            ]
            delegate: Rectangle {
                id: button
                required property int index
                required property var modelData

                objectName: modelData.name
                // Each button is its label plus an equal share of the row, so the three fit in it.
                BoxLayout.minimum: label.implicitWidth
                BoxLayout.preferred: label.implicitWidth
                BoxLayout.stretch: 1
                implicitWidth: label.implicitWidth
                radius: Theme.radius_medium
                color: area.containsMouse ? modelData.hover : modelData.normal
                Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (button.index === 0)
                            panel.account.hide_account_dialog()
                        else if (button.index === 1)
                            panel.account.switch_account()
                        else
                            panel.account.sign_out()
                    }
                }
                PlainLabel {
                    id: label
                    x: (button.width - width) / 2
                    y: (button.height - height) / 2
                    text: button.modelData.label
                    font.pixelSize: Theme.font_title
                    font.weight: Theme.weight_bold
                    color: Theme.text_bright
                }
            }
        }
    }
}
