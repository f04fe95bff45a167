import QtQuick
import Halvenport

// One comment: the author's initial, the author line (name, "@" and user name, age), the report
// button, the delete button when the viewer may delete it, and the text. The text column is only as
// wide as it needs (so the buttons follow the author line on a short comment) up to the room the
// card leaves, where the text wraps; the buttons spread out over any width the column has left.
Rectangle {
    id: row
    objectName: "ProfileCommentRow"

    // The row's ProfileCommentItem (model roles).
    property var comment

    signal author_clicked(string user_id)
    signal report_clicked(string comment_id)
    signal delete_clicked(string comment_id)

    readonly property bool can_delete: comment ? comment.can_delete : false
    readonly property real room: Math.max(0, width - 72)
    readonly property real header_natural: author_line.implicitWidth + 24 + (can_delete ? 24 : 0)
    readonly property real column_width: Math.min(room, Math.max(header_natural, body_metrics.advanceWidth))
    // The buttons' 24, unless a text of the author line is taller.
    readonly property real header_height: Math.max(24, author_name.implicitHeight, user_name.implicitHeight,
                                                   age.implicitHeight)

    implicitHeight: 12 + Math.max(36, header_height + 4 + body.implicitHeight) + 12
    height: implicitHeight
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_medium

    Rectangle {
        objectName: "profileCommentAvatar"
        x: 12
        y: 12
        width: 36
        height: 36
        color: Theme.control
        border.width: 1.5
        border.color: Theme.accent
        radius: Theme.radius_item

        PlainLabel {
            objectName: "profileCommentAvatarLetter"
            anchors.centerIn: parent
            text: row.comment ? row.comment.author_avatar_letter : ""
            color: Theme.text_bright
            font.pixelSize: Theme.font_large
            font.weight: Theme.weight_heavy
        }
    }

    Item {
        id: text_column
        objectName: "profileCommentColumn"
        x: 60
        y: 12
        width: row.column_width
        height: row.height - 24

        Row {
            id: author_line
            objectName: "profileCommentAuthorLine"
            height: row.header_height
            spacing: 8

            Item {
                objectName: "profileCommentAuthorLink"
                width: author_name.implicitWidth
                height: 18

                MouseArea {
                    id: author_area
                    objectName: "profileCommentAuthorArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.author_clicked(row.comment.author_id)
                }
                PlainLabel {
                    id: author_name
                    objectName: "profileCommentAuthorName"
                    x: (parent.width - width) / 2
                    y: (18 - height) / 2
                    text: !row.comment ? "" : row.comment.author_display_name !== "" ? row.comment.author_display_name
                                                                                   : row.comment.author_username
                    color: author_area.containsMouse ? Theme.accent_text : Theme.text_bright
                    font.pixelSize: Theme.font_body
                    font.weight: Theme.weight_heavy
                }
            }
            PlainLabel {
                id: user_name
                objectName: "profileCommentUserName"
                height: row.header_height
                verticalAlignment: Text.AlignVCenter
                text: "@" + (row.comment ? row.comment.author_username : "")
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
            }
            PlainLabel {
                id: age
                objectName: "profileCommentAge"
                height: row.header_height
                verticalAlignment: Text.AlignVCenter
                text: "• " + (row.comment ? row.comment.created_text : "")
                color: Theme.text_dim
                font.pixelSize: Theme.font_tiny
            }
        }
        ReportIconButton {
            objectName: "profileCommentReport"
            // Space-between: the leftover of the header line splits evenly into its gaps.
            x: row.can_delete ? author_line.implicitWidth + (row.column_width - row.header_natural) / 2
                              : row.column_width - 24
            onClicked: row.report_clicked(row.comment.id)
        }
        Loader {
            objectName: "profileCommentDeleteLoader"
            active: row.can_delete
            visible: active
            x: row.column_width - 24
            sourceComponent: ProfileCommentDeleteButton {
                onClicked: row.delete_clicked(row.comment.id)
            }
        }
        PlainLabel {
            id: body
            objectName: "profileCommentText"
            y: row.header_height + 4
            width: row.column_width
            wrapMode: Text.WordWrap
            text: row.comment ? row.comment.content : ""
            color: Theme.text
            font.pixelSize: Theme.font_body
        }
        TextMetrics {
            id: body_metrics
            font: body.font
            text: body.text
        }
    }
}
