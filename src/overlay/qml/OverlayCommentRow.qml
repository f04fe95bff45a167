import QtQuick
import Halvenport

// One comment of the profile: letter avatar, author and age, the delete button when allowed, and the
// text wrapped below. The row is exactly as high as its content.
Rectangle {
    id: row
    objectName: "commentRow"

    // The row's fields; a repeater fills them from the comments model's roles.
    required property string author_avatar_letter
    required property string author_display_name
    required property string author_username
    required property string content
    required property string created_text
    required property string id
    required property bool can_delete
    signal remove_requested(string comment_id)

    readonly property real header_height: Math.max(name.implicitHeight, age.implicitHeight, can_delete ? 16 : 0)
    implicitHeight: 8 + Math.max(28, header_height + 2 + body.implicitHeight) + 8
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_item

    Rectangle {
        objectName: "commentAvatar"
        x: 8
        y: 8
        width: 28
        height: 28
        radius: Theme.radius_small
        color: Theme.control
        border.width: 1
        border.color: Theme.accent

        PlainLabel {
            objectName: "commentAvatarLetter"
            anchors.centerIn: parent
            text: row.author_avatar_letter
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
            Accessible.name: text
        }
    }

    Item {
        objectName: "commentTextColumn"
        x: 44
        y: 8
        width: row.width - 52
        height: row.height - 16

        PlainLabel {
            id: name
            objectName: "commentAuthor"
            height: row.header_height
            text: row.author_display_name !== "" ? row.author_display_name : row.author_username
            color: Theme.accent_text
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            Accessible.name: text
        }
        PlainLabel {
            id: age
            objectName: "commentAge"
            x: name.implicitWidth + 6
            height: row.header_height
            text: row.created_text
            color: Theme.text_dim
            font.pixelSize: Theme.font_micro
            Accessible.name: text
        }
        Loader {
            objectName: "commentDeleteLoader"
            active: row.can_delete
            x: parent.width - 16
            width: 16
            height: 16
            sourceComponent: OverlayCommentDeleteButton {
                onClicked: row.remove_requested(row.id)
            }
        }
        PlainLabel {
            id: body
            objectName: "commentContent"
            y: row.header_height + 2
            width: parent.width
            text: row.content
            wrapMode: Text.WordWrap
            color: Theme.text
            font.pixelSize: Theme.font_small
            Accessible.name: text
        }
    }
}
