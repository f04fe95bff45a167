import QtQuick
import Halvenport

// The blocked users, unfolded: one bar per user with "Desbloquear", which unblocks at once.
Column {
    id: list
    objectName: "blockedUsersList"

    // BlockedUserItem rows.
    property var model
    // The widest row's minimum width: its text, the button and both paddings.
    readonly property real minimum_width: {
        let widest = 0
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row)
                widest = Math.max(widest, row.minimum_width)
        }
        return widest
    }

    signal unblock_user(string user_id)

    spacing: 4

    Repeater {
        id: rows
        objectName: "blockedUserRows"
        model: list.model

        delegate: Rectangle {
            id: bar
            required property var model
            readonly property real minimum_width: name.x + name.implicitWidth + 92 + 8

            objectName: "blockedUserRow"
            width: list.width
            height: 38
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            radius: Theme.radius_item

            // The sign is drawn, not a font's glyph; the name still reads with it.
            SvgIcon {
                objectName: "blockedUserIcon"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                source: "qrc:/Halvenport/icons/block.svg"
                color: Theme.text
                Accessible.ignored: true
            }
            PlainLabel {
                id: name
                objectName: "blockedUserName"
                x: 10 + 12 + 6
                anchors.verticalCenter: parent.verticalCenter
                text: bar.model.label ?? ""
                Accessible.name: "⛔ " + text
                color: Theme.text
                font.pixelSize: Theme.font_body
            }
            PanelButton {
                objectName: "unblockButton"
                x: bar.width - 8 - 92
                y: 6
                width: 92
                height: 26
                radius: Theme.radius_item
                rest_color: Theme.control
                hover_color: Theme.control_hover
                label: "Desbloquear"
                label_color: Theme.text
                font_size: Theme.font_tiny
                onClicked: list.unblock_user(bar.model.user_id ?? "")
            }
        }
    }
}
