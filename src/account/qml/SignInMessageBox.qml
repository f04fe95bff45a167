import QtQuick
import Halvenport

// The red box of the login window that shows `error_message`: wrapped, centred lines 8 px in
// from every side. The sign-in panel and the account chooser both show it.
Rectangle {
    id: box

    property string message

    implicitHeight: message_text.implicitHeight + 16
    radius: Theme.radius_medium
    color: Theme.danger_wash
    border.width: 1
    border.color: Theme.danger

    PlainLabel {
        id: message_text
        objectName: "messageText"
        x: 8
        y: 8
        width: box.width - 16
        text: box.message
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.font_small
        color: Theme.danger_text
    }
}
