import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.Profile

// The comments card: its title with the count, the composer (every signed-in viewer may write, on
// any profile), then the notice while the count is 0 and one row per comment. Publishing hands the
// text on exactly as typed, spaces included, and empties the composer without waiting for the post.
Rectangle {
    id: card

    // The ProfilePage, typed as Item: the page holds the view that holds this card.
    required property Item page

    readonly property ProfileState profile: page ? page.profile : null
    readonly property int count: profile ? profile.profile_comment_count : 0
    readonly property bool empty_text: !page || page.comment_text === ""
    readonly property real inner_width: width - 36

    function publish() {
        if (!page || page.comment_text === "") return
        const text = page.comment_text
        profile.submit_profile_comment(text)
        page.comment_text = ""
    }

    implicitHeight: stack.implicitHeight + 36
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Column {
        id: stack
        objectName: "profileCommentsStack"
        x: 18
        y: 18
        width: card.inner_width
        spacing: 16

        Row {
            objectName: "profileCommentsTitleRow"
            height: Math.max(16, title.implicitHeight)
            spacing: 8

            SvgIcon {
                objectName: "profileCommentsIcon"
                y: (parent.height - 16) / 2
                width: 16
                height: 16
                source: "qrc:/Halvenport/icons/message.svg"
                color: Theme.accent_text
            }
            PlainLabel {
                id: title
                objectName: "profileCommentsTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "COMENTÁRIOS DO PERFIL (" + card.count + ")"
                color: Theme.text_bright
                font.pixelSize: Theme.font_text
                font.weight: Theme.weight_heavy
            }
        }
        Rectangle {
            objectName: "profileComposer"
            width: card.inner_width
            height: 12 + input_row.height + 10 + 30 + 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.border_strong
            radius: Theme.radius_medium

            Item {
                id: input_row
                objectName: "profileComposerInputRow"
                x: 12
                y: 12
                width: parent.width - 24
                height: Math.max(34, field.implicitHeight)

                Rectangle {
                    objectName: "profileComposerAvatar"
                    y: (input_row.height - 34) / 2
                    width: 34
                    height: 34
                    color: Theme.control
                    border.width: 1
                    border.color: Theme.accent
                    radius: Theme.radius_small

                    PlainLabel {
                        objectName: "profileComposerAvatarLetter"
                        anchors.centerIn: parent
                        // The brand's initial, whoever writes.
                        text: "O"
                        color: Theme.text_bright
                        font.pixelSize: Theme.font_large
                        font.weight: Theme.weight_heavy
                    }
                }
                TextField {
                    id: field
                    objectName: "profileCommentField"
                    x: 44
                    width: Math.max(160, input_row.width - 44)
                    height: input_row.height
                    placeholderText: "Deixe um comentário neste perfil..."
                    text: card.page ? card.page.comment_text : ""
                    onTextEdited: if (card.page) card.page.comment_text = text
                    onAccepted: card.publish()
                }
            }
            Item {
                id: button_row
                objectName: "profileComposerButtonRow"
                x: 12
                y: 12 + input_row.height + 10
                width: parent.width - 24
                height: 30

                Rectangle {
                    id: publish
                    objectName: "profilePublishButton"
                    readonly property real preferred_width: 14 + 12 + 6 + publish_label.implicitWidth + 14
                    readonly property real minimum_width: 14 + 12 + 6 + 14
                    readonly property bool hovered: publish_area.containsMouse
                    width: Math.max(minimum_width, Math.min(preferred_width, button_row.width))
                    x: button_row.width - width
                    height: 30
                    radius: Theme.radius_small
                    border.width: 1
                    border.color: card.empty_text ? Theme.border_strong : Theme.accent
                    color: card.empty_text ? Theme.control : hovered ? Theme.accent : Theme.accent_strong
                    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

                    MouseArea {
                        id: publish_area
                        objectName: "profilePublishArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: !card.empty_text
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: card.publish()
                    }
                    Row {
                        x: 14
                        height: 30
                        spacing: 6

                        SvgIcon {
                            objectName: "profilePublishIcon"
                            y: 9
                            width: 12
                            height: 12
                            source: "qrc:/Halvenport/icons/send.svg"
                            color: card.empty_text ? Theme.text_dim : Theme.text_bright
                        }
                        PlainLabel {
                            id: publish_label
                            objectName: "profilePublishLabel"
                            height: 30
                            verticalAlignment: Text.AlignVCenter
                            text: "PUBLICAR COMENTÁRIO"
                            color: card.empty_text ? Theme.text_dim : Theme.text_bright
                            font.pixelSize: Theme.font_tiny
                            font.weight: Theme.weight_heavy
                        }
                    }
                }
            }
        }
        Loader {
            objectName: "profileCommentsEmptyLoader"
            active: card.count === 0
            visible: active
            width: card.inner_width
            height: active ? 70 : 0
            sourceComponent: ProfileCommentsEmpty {}
        }
        Repeater {
            objectName: "ProfileCommentList"
            model: card.profile ? card.profile.profile_comment_rows : null
            delegate: ProfileCommentRow {
                required property var model
                width: card.inner_width
                comment: model
                onAuthor_clicked: user_id => card.profile.open_profile(user_id)
                onDelete_clicked: comment_id => card.profile.delete_profile_comment(comment_id)
                onReport_clicked: comment_id => {
                    if (!card.page) return
                    card.page.report_target_kind = "profile_comment"
                    card.page.report_target_id = comment_id
                }
            }
        }
    }
}
