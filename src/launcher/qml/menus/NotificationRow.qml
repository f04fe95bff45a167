import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher

// One notification: a badge by kind, the title (white while unread) with its age at the right end,
// and one or two lines of body. The whole row is clickable; the list decides what a click does.
Rectangle {
    id: row

    property notificationRowItem notification
    signal activated()

    readonly property bool has_body: notification.body !== ""
    // Counted in user-perceived characters, never UTF-16 units.
    readonly property int body_height: Hp.grapheme_count(notification.body) < 55 ? 14 : 28
    readonly property real title_line_height: Math.max(title.implicitHeight, time.implicitHeight)
    readonly property string badge_icon: notification.kind === "purchase" ? "gamepad"
                                         : notification.kind === "profile_comment" ? "message" : "friends"

    width: 300
    implicitWidth: 300
    implicitHeight: Math.max(22, title_line_height + (has_body ? 2 + body_height : 0)) + 16
    height: implicitHeight
    color: Theme.transparent
    radius: Theme.radius_small
    border.width: 1
    border.color: notification.unread ? Theme.accent_unread_edge : Theme.border_strong

    MouseArea {
        objectName: "area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated()
    }

    InboxRowBadge {
        objectName: "badge"
        x: 8
        y: 8
        icon: row.badge_icon
        color: row.notification.kind === "purchase" ? Theme.success_badge : Theme.accent_badge
        symbol_color: row.notification.kind === "purchase" ? Theme.success : Theme.accent_text
    }

    Item {
        objectName: "textColumn"
        x: 38
        y: 8
        width: row.width - 46
        height: row.height - 16

        PlainLabel {
            id: title
            objectName: "title"
            width: parent.width - time.implicitWidth - 6
            height: row.title_line_height
            text: row.notification.title
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            color: row.notification.unread ? Theme.text_bright : Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainLabel {
            id: time
            objectName: "time"
            x: parent.width - width
            width: implicitWidth
            height: row.title_line_height
            text: row.notification.time
            font.pixelSize: Theme.font_micro
            color: Theme.text_dim
        }
        Loader {
            objectName: "bodyLoader"
            y: row.title_line_height + 2
            active: row.has_body
            sourceComponent: PlainLabel {
                objectName: "notificationBody"
                width: row.width - 46
                height: row.body_height
                text: row.notification.body
                font.pixelSize: Theme.font_tiny
                color: Theme.text_muted
                wrapMode: Text.WordWrap
                maximumLineCount: row.body_height === 14 ? 1 : 2
                elide: Text.ElideRight
            }
        }
    }
}
