import QtQuick
import Halvenport

// What became of the user's own message that did not go out: refused or never sent ("failed"), or sent
// with no answer ("unconfirmed", it may have arrived), and the link that sends it again.
Row {
    id: line
    objectName: "chat_send_state"

    property string send_state
    signal resend_clicked()

    spacing: 6

    PlainLabel {
        objectName: "send_state_text"
        text: line.send_state === "unconfirmed" ? "Envio não confirmado" : "Não enviada"
        color: line.send_state === "unconfirmed" ? Theme.warning : Theme.danger_text
        font.pixelSize: Theme.font_micro
        font.weight: Theme.weight_bold
    }
    PlainLabel {
        objectName: "resend_link"
        text: "Tentar novamente"
        color: Theme.text_bright
        font.pixelSize: Theme.font_micro
        font.weight: Theme.weight_bold
        font.underline: true

        MouseArea {
            objectName: "resend_area"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: line.resend_clicked()
        }
    }
}
