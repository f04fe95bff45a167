import QtQuick
import Halvenport

// What the profile page shows without a session: a person icon, a title, one line on what the
// profile holds and the button that opens the sign-in dialog. The stack is centred vertically; the
// texts and the button are centred on the full width, the icon keeps to the left edge.
Item {
    id: prompt
    objectName: "ProfileLoginPrompt"

    signal sign_in_requested()

    readonly property real stack_height: 56 + title.implicitHeight + explanation.implicitHeight + 38 + 3 * 16

    Column {
        objectName: "profileLoginStack"
        y: Math.max(0, (prompt.height - prompt.stack_height) / 2)
        width: prompt.width
        spacing: 16

        SvgIcon {
            objectName: "profileLoginIcon"
            x: 0
            width: 56
            height: 56
            source: "qrc:/Halvenport/icons/user.svg"
            color: Theme.text_dim
        }
        PlainLabel {
            id: title
            objectName: "profileLoginTitle"
            width: prompt.width
            horizontalAlignment: Text.AlignHCenter
            text: "FAÇA LOGIN PARA VISUALIZAR SEU PERFIL"
            color: Theme.text_bright
            font.pixelSize: 16
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            id: explanation
            objectName: "profileLoginExplanation"
            width: prompt.width
            horizontalAlignment: Text.AlignHCenter
            text: "Acesse suas estatísticas de jogo, insígnias de fundador, inventário de itens e status online."
            color: Theme.text_muted
            font.pixelSize: Theme.font_body
        }
        Item {
            objectName: "profileLoginButtonRow"
            width: prompt.width
            height: 38

            Rectangle {
                id: button
                objectName: "profileLoginButton"
                x: Math.max(parent.width - 180, 0) / 2
                width: 180
                height: 38
                radius: Theme.radius_medium
                color: touch.containsMouse ? Theme.accent : Theme.accent_strong
                Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

                MouseArea {
                    id: touch
                    objectName: "profileLoginButtonArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: prompt.sign_in_requested()
                }
                PlainLabel {
                    objectName: "profileLoginButtonLabel"
                    x: (180 - width) / 2
                    y: (38 - height) / 2
                    text: "ENTRAR OU REGISTRAR"
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                }
            }
        }
    }
}
