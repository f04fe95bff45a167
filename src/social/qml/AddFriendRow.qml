import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// Whom to add as a friend: the typed text goes out exactly as typed (the handler trims it and reads
// "#code" and "@name"), and the field is emptied. An empty field sends nothing.
Rectangle {
    id: row
    objectName: "addFriendRow"

    signal send_friend_request(string text)

    function submit() {
        const text = field.text
        if (text === "")
            return
        row.send_friend_request(text)
        field.text = ""
    }

    implicitHeight: 44
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    TextField {
        id: field
        objectName: "addFriendField"
        x: 10
        y: 4
        width: Math.max(160, row.width - 10 - 6 - 8 - 130)
        height: 36
        font.pixelSize: Theme.font_body
        placeholderText: "Digite o Friend Code (#10002) ou @username do amigo..."
        onAccepted: row.submit()
    }
    PanelButton {
        objectName: "addFriendButton"
        x: field.x + field.width + 8
        y: 6
        width: 130
        height: 32
        radius: Theme.radius_medium
        rest_color: Theme.accent_strong
        hover_color: Theme.accent
        label: "+ Adicionar Amigo"
        onClicked: row.submit()
    }
}
