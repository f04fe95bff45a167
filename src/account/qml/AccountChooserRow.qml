import QtQuick
import Halvenport

// One remembered account as a card: a click signs in with it, the cross forgets it. The row
// takes its texts from a SavedAccountRow and changes nothing itself.
Rectangle {
    id: row
    objectName: "accountRow_" + user_id

    required property string avatar_letter
    required property string display_name
    required property string email
    required property string user_id
    required property string username
    // The narrowest the row can be without cutting a line.
    readonly property real minimum_width: Math.max(name_line.implicitWidth, detail_line.implicitWidth) + 114
    signal use_account(string user_id)
    signal forget_account(string user_id)

    height: 60
    radius: Theme.radius_large
    border.width: 1
    color: card_area.containsMouse ? Theme.control : Theme.surface_raised
    border.color: card_area.containsMouse ? Theme.accent : Theme.border
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
    Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    MouseArea {
        id: card_area
        objectName: "cardArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.use_account(row.user_id)
    }

    Rectangle {
        objectName: "avatar"
        x: 12
        y: 11
        width: 38
        height: 38
        radius: height / 2
        color: Theme.accent

        PlainLabel {
            objectName: "avatarLetter"
            x: (38 - width) / 2
            y: (38 - height) / 2
            text: row.avatar_letter
            font.pixelSize: Theme.font_title
            font.weight: Theme.weight_heavy
            color: Theme.text_bright
        }
    }

    Column {
        objectName: "textColumn"
        x: 62
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        PlainLabel {
            id: name_line
            objectName: "nameLine"
            text: row.display_name !== "" ? row.display_name : row.username
            font.pixelSize: Theme.font_text
            font.weight: Theme.weight_bold
            color: Theme.text_bright
        }
        PlainLabel {
            id: detail_line
            objectName: "detailLine"
            text: "@" + row.username + " \u2022 " + row.email
            font.pixelSize: Theme.font_small
            color: Theme.text_dim
        }
    }

    Rectangle {
        objectName: "removeButton"
        x: row.width - 40
        y: 16
        width: 28
        height: 28
        radius: Theme.radius_medium
        border.width: 1
        color: remove_area.containsMouse ? Theme.danger_fill : "transparent"
        border.color: remove_area.containsMouse ? Theme.danger : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

        MouseArea {
            id: remove_area
            objectName: "removeArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: row.forget_account(row.user_id)
        }
        SvgIcon {
            objectName: "removeIcon"
            x: 9
            y: 9
            width: 10
            height: 10
            source: "qrc:/Halvenport/icons/x.svg"
            color: remove_area.containsMouse ? Theme.danger : Theme.text_dim
        }
    }
}
