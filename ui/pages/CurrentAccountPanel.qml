import QtQuick
import Halvenport

// The signed-in account in the account popup: avatar, name, "@user • e-mail", the own presence,
// and "Fechar", "Trocar de Conta" and "Sair da Conta" (no confirmation).
BoxLayout {
    id: panel
    objectName: "currentAccountPanel"

    required property MainWindowState win

    // Text, text colour and dot colour of a presence key; unknown keys read as offline.
    readonly property var presence: ({
            "in_game": ["Em jogo", "#22c55e", "#22c55e"],
            "online": ["Disponível", "#60a5fa", "#3b82f6"],
            "away": ["Ausente", "#f59e0b", "#f59e0b"],
            "invisible": ["Invisível", "#6f6f6f", "#383838"]
        })
    readonly property var status: presence.hasOwnProperty(win.presence_status) ? presence[win.presence_status]
                                                                                : ["Offline", "#6f6f6f", "#383838"]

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
            radius: 26
            color: "#3b82f6"
            Text {
                objectName: "accountAvatarLetter"
                x: (52 - width) / 2
                y: (52 - height) / 2
                text: panel.win.avatar_letter
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: 900
                color: "#ffffff"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        BoxLayout {
            id: info
            objectName: "accountInfo"
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Center
            spacing: 4

            Text {
                objectName: "currentAccountName"
                BoxLayout.minimum: implicitHeight
                BoxLayout.maximum: implicitHeight
                text: panel.win.display_name !== "" ? panel.win.display_name : panel.win.user_name
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: 800
                color: "#ffffff"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "accountSubtitle"
                BoxLayout.minimum: implicitHeight
                BoxLayout.maximum: implicitHeight
                text: "@" + panel.win.user_name + " \u2022 " + panel.win.user_email
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#a3a3a3"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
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
                    radius: 4
                    color: panel.status[2]
                }
                Text {
                    id: status_text
                    objectName: "statusText"
                    x: 14
                    text: panel.status[0]
                    font.pixelSize: 11
                    font.weight: 700
                    color: panel.status[1]
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Rectangle {
        objectName: "accountSeparator"
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        color: "#222222"
    }

    BoxLayout {
        objectName: "accountButtons"
        BoxLayout.minimum: 48
        BoxLayout.maximum: 48
        spacing: 10

        Repeater {
            model: [
                { name: "closeAccountButton", label: "Fechar", normal: "#2b2b2b", hover: "#383838" },
                { name: "switchAccountButton", label: "Trocar de Conta", normal: "#2563eb", hover: "#3b82f6" },
                { name: "signOutButton", label: "Sair da Conta", normal: "#ef4444", hover: "#ef4444" }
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
                radius: 6
                color: area.containsMouse ? modelData.hover : modelData.normal
                Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (button.index === 0)
                            panel.win.hide_account_dialog()
                        else if (button.index === 1)
                            panel.win.switch_account()
                        else
                            panel.win.sign_out()
                    }
                }
                Text {
                    id: label
                    x: (button.width - width) / 2
                    y: (button.height - height) / 2
                    text: button.modelData.label
                    font.pixelSize: 15
                    font.weight: 700
                    color: "#ffffff"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
