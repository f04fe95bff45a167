import QtQuick
import Halvenport

// The updater's bottom block after a failure: the error in red, then "TENTAR NOVAMENTE" and
// "ABRIR LAUNCHER".
Item {
    id: block
    objectName: "updaterFailureActions"

    property string error_text
    signal retry_clicked()
    signal open_launcher_clicked()

    implicitWidth: 472
    implicitHeight: message.implicitHeight + 12 + 34

    PlainLabel {
        id: message
        objectName: "failure_message_text"
        width: 472
        text: block.error_text
        font.pixelSize: Theme.font_small
        color: Theme.danger_text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Row {
        objectName: "buttons_row"
        y: message.implicitHeight + 12
        x: (472 - width) / 2
        height: 34
        spacing: 12

        Rectangle {
            objectName: "retry_button"
            width: Math.max(140, retryLabel.implicitWidth)
            height: 34
            radius: Theme.radius_medium
            color: Theme.accent_deep

            PlainLabel {
                id: retryLabel
                anchors.centerIn: parent
                text: "TENTAR NOVAMENTE"
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_bold
                color: Theme.text_bright
            }
            MouseArea {
                objectName: "retryArea"
                anchors.fill: parent
                onClicked: block.retry_clicked()
            }
        }
        Rectangle {
            objectName: "open_launcher_button"
            width: Math.max(120, openLabel.implicitWidth)
            height: 34
            radius: Theme.radius_medium
            color: openArea.containsMouse ? Theme.border_strong : Theme.control

            PlainLabel {
                id: openLabel
                anchors.centerIn: parent
                text: "ABRIR LAUNCHER"
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_bold
                color: Theme.text_muted
            }
            MouseArea {
                id: openArea
                objectName: "openLauncherArea"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: block.open_launcher_clicked()
            }
        }
    }
}
