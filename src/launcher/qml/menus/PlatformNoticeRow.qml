import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher

// One platform notice: a badge by level, the title with its age at the right end, and one or two lines
// of body; the edge is blue while unread. A notice that names a game reacts to the pointer and reports
// a click; one that does not ignores clicks.
Rectangle {
    id: row

    property platformNoticeItem notice
    signal activated()

    readonly property bool has_game: notice.game_id !== ""
    readonly property bool has_body: notice.body !== ""
    // Counted in user-perceived characters, never UTF-16 units.
    readonly property int body_height: Hp.grapheme_count(notice.body) < 63 ? 14 : 28
    readonly property real title_line_height: Math.max(title.implicitHeight, time.implicitHeight)
    readonly property string level_look: notice.level === "warning" ? "warning"
                                         : notice.level === "update" ? "update" : "general"

    width: 320
    implicitWidth: 320
    implicitHeight: Math.max(22, title_line_height + (has_body ? 3 + body_height : 0)) + 16
    height: implicitHeight
    color: area.containsMouse && has_game ? Theme.control : Theme.surface_raised
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
    radius: Theme.radius_small
    border.width: 1
    border.color: notice.unread ? Theme.accent_unread_edge : Theme.border_strong

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: row.has_game ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (row.has_game)
                row.activated()
        }
    }

    InboxRowBadge {
        objectName: "badge"
        x: 8
        y: 8
        icon: row.level_look === "warning" ? "warning" : row.level_look === "update" ? "download" : "megaphone"
        color: row.level_look === "warning" ? Theme.warning_wash
               : row.level_look === "update" ? Theme.success_badge : Theme.accent_badge
        symbol_color: row.level_look === "warning" ? Theme.warning
                      : row.level_look === "update" ? Theme.success : Theme.accent_text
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
            text: row.notice.title
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            color: Theme.text_bright
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainLabel {
            id: time
            objectName: "time"
            x: parent.width - width
            width: implicitWidth
            height: row.title_line_height
            text: row.notice.time
            font.pixelSize: Theme.font_micro
            color: Theme.text_dim
        }
        Loader {
            objectName: "bodyLoader"
            y: row.title_line_height + 3
            active: row.has_body
            sourceComponent: PlainLabel {
                objectName: "platformNoticeBody"
                width: row.width - 46
                height: row.body_height
                text: row.notice.body
                font.pixelSize: Theme.font_tiny
                color: Theme.text_muted
                wrapMode: Text.WordWrap
                maximumLineCount: row.body_height === 14 ? 1 : 2
                elide: Text.ElideRight
            }
        }
    }
}
