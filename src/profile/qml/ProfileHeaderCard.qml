import QtQuick
import Halvenport
import Halvenport.Profile

// The header card of the profile view: the avatar with its presence ring and dot, the display name
// with the country, "@" and the user name with the friend code and the presence, the bio, and the
// actions (edit and copy-code on the own profile, message and report on another one). A click on the
// own avatar changes the picture, except while an upload runs.
GradientRect {
    id: card

    // The ProfilePage, typed as Item: the page holds the view that holds this card.
    required property Item page

    readonly property ProfileState profile: page ? page.profile : null
    readonly property bool own: page ? page.own : false
    readonly property bool uploading: profile ? profile.profile_upload_busy : false
    readonly property string status: page ? page.shown_status : ""
    readonly property color presence_color: Theme.presence_color(status)
    readonly property color presence_text_color: Theme.presence_text_color(status)
    readonly property string presence_text: status === "in_game" ? "Em jogo"
                                          : status === "online" ? "Disponível"
                                          : status === "away" ? "Ausente" : "Offline"
    readonly property string bio: profile ? profile.profile_bio : ""
    readonly property bool avatar_hovered: avatar_area.containsMouse

    angle: 135
    start_color: Theme.control
    end_color: Theme.surface
    radius: Theme.radius_dialog
    border_width: 1
    border_color: Theme.border_strong
    implicitHeight: stack.implicitHeight + 40

    Column {
        id: stack
        objectName: "profileHeaderStack"
        x: 20
        y: 20
        width: card.width - 40
        spacing: 16

        Item {
            id: avatar_row
            objectName: "profileAvatarRow"
            width: stack.width
            height: Math.max(84, name_column.implicitHeight)

            Rectangle {
                id: avatar_frame
                objectName: "profileAvatarFrame"
                width: 84
                height: 84
                color: Theme.control
                radius: Theme.radius_large
                border.width: 3
                border.color: card.presence_color

                Loader {
                    objectName: "profileAvatarLetterLoader"
                    active: !card.page || card.page.shown_avatar_image.width === 0
                    anchors.fill: parent
                    sourceComponent: ProfileAvatarLetter { letter: card.page ? card.page.shown_avatar_letter : "" }
                }
                Loader {
                    objectName: "profileAvatarImageLoader"
                    active: card.page !== null && card.page.shown_avatar_image.width !== 0
                    anchors.fill: parent
                    sourceComponent: ProfileAvatarImage { image: card.page.shown_avatar_image }
                }
                MouseArea {
                    id: avatar_area
                    objectName: "profileAvatarArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: card.own && !card.uploading
                    cursorShape: card.own ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: card.profile.change_avatar()
                }
                Loader {
                    objectName: "profileAvatarUploadLoader"
                    active: card.own && (card.avatar_hovered || card.uploading)
                    anchors.fill: parent
                    sourceComponent: ProfileAvatarUpload { uploading: card.uploading }
                }
                Rectangle {
                    objectName: "profileAvatarDot"
                    x: 68
                    y: 68
                    width: 14
                    height: 14
                    radius: height / 2
                    color: card.presence_color
                    border.width: 2
                    border.color: Theme.border
                }
            }

            Column {
                id: name_column
                objectName: "profileNameColumn"
                x: 102
                width: avatar_row.width - 102
                spacing: 6

                Row {
                    id: name_line
                    objectName: "profileNameLine"
                    spacing: 10
                    height: Math.max(display_name.implicitHeight, 22)

                    PlainLabel {
                        id: display_name
                        objectName: "profileDisplayName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: !card.page ? "" : card.page.shown_display_name !== "" ? card.page.shown_display_name
                                                                                   : card.page.shown_username
                        color: Theme.text_bright
                        font.pixelSize: 22
                        font.weight: Theme.weight_heavy
                    }
                    Loader {
                        objectName: "profileCountryLoader"
                        active: card.page !== null && card.page.profile_country !== ""
                        visible: active
                        y: (name_line.height - 22) / 2
                        sourceComponent: ProfileCountry { country: card.page.profile_country }
                    }
                }
                Row {
                    id: user_line
                    objectName: "profileUserLine"
                    spacing: 8
                    height: Math.max(user_name.implicitHeight, presence_label.implicitHeight)

                    PlainLabel {
                        id: user_name
                        objectName: "profileUserName"
                        text: "@" + (card.page ? card.page.shown_username : "")
                        color: Theme.text_muted
                        font.pixelSize: Theme.font_body
                        font.weight: Theme.weight_semibold
                    }
                    Loader {
                        objectName: "profileFriendCodeLoader"
                        active: card.page !== null && card.page.friend_code > 0
                        visible: active
                        height: user_line.height
                        sourceComponent: ProfileFriendCode { code: card.page.friend_code }
                    }
                    Rectangle {
                        objectName: "profilePresenceDot"
                        y: (user_line.height - 8) / 2
                        width: 8
                        height: 8
                        radius: Theme.radius_small
                        color: card.presence_color
                    }
                    PlainLabel {
                        id: presence_label
                        objectName: "profilePresenceText"
                        text: card.presence_text
                        color: card.presence_text_color
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_bold
                    }
                }
                Rectangle {
                    objectName: "profileBioBox"
                    width: name_column.width
                    height: bio_text.implicitHeight + 16
                    color: Theme.surface_raised_glass
                    border.width: 1
                    border.color: Theme.border_strong
                    radius: Theme.radius_medium

                    PlainLabel {
                        id: bio_text
                        objectName: "profileBio"
                        x: 12
                        y: 8
                        width: parent.width - 24
                        wrapMode: Text.WordWrap
                        text: card.bio !== "" ? card.bio : "Nenhuma informação adicional fornecida no perfil."
                        color: card.bio !== "" ? Theme.text : Theme.text_dim
                        font.italic: card.bio === ""
                        font.pixelSize: Theme.font_body
                    }
                }
            }
        }
        Rectangle {
            objectName: "profileHeaderDivider"
            width: stack.width
            height: 1
            color: Theme.divider
        }
        Row {
            id: actions
            objectName: "profileActionRow"
            width: stack.width
            height: 34
            spacing: 10

            Loader {
                objectName: "profileEditButtonLoader"
                active: card.own
                visible: active
                sourceComponent: ProfileHeaderButton {
                    objectName: "ProfileEditButton"
                    label: "EDITAR PERFIL"
                    icon: "qrc:/Halvenport/icons/pencil.svg"
                    icon_color: Theme.accent_text
                    fill: Theme.control
                    fill_hovered: Theme.control_hover
                    edge: Theme.border_strong
                    edge_hovered: Theme.accent
                    onClicked: {
                        const page = card.page
                        if (!page) return
                        page.edit_draft_user_id = card.profile.profile_user_id
                        page.edit_draft_display_name = page.shown_display_name
                        page.edit_draft_bio = card.profile.profile_bio
                        page.edit_draft_country = card.profile.profile_country !== "" ? card.profile.profile_country
                                                                                      : "Brasil"
                        page.edit_draft_avatar_url = page.shown_avatar_url
                        page.edit_dialog_open = true
                    }
                }
            }
            Loader {
                objectName: "profileMessageButtonLoader"
                active: !card.own
                visible: active
                sourceComponent: ProfileHeaderButton {
                    objectName: "ProfileMessageButton"
                    label: "ENVIAR MENSAGEM"
                    icon: "qrc:/Halvenport/icons/message.svg"
                    fill: Theme.accent_deep
                    fill_hovered: Theme.accent_deep
                    edge_width: 0
                    onClicked: card.page.open_chat(card.profile.profile_user_id)
                }
            }
            Loader {
                objectName: "profileReportButtonLoader"
                active: !card.own
                visible: active
                height: 34
                sourceComponent: Item {
                    objectName: "ProfileReportButton"
                    implicitWidth: 28 + report_label.implicitWidth
                    implicitHeight: 34

                    ReportIconButton {
                        objectName: "profileReportIcon"
                        x: 0
                        y: 0
                        onClicked: {
                            const page = card.page
                            if (!page) return
                            page.report_target_kind = "user"
                            page.report_target_id = card.profile.profile_user_id
                        }
                    }
                    PlainLabel {
                        id: report_label
                        objectName: "profileReportLabel"
                        x: 28
                        height: 34
                        verticalAlignment: Text.AlignVCenter
                        text: "Denunciar perfil"
                        color: Theme.text_dim
                        font.pixelSize: Theme.font_tiny
                    }
                }
            }
            Loader {
                objectName: "profileCopyCodeLoader"
                active: card.own
                visible: active
                sourceComponent: ProfileHeaderButton {
                    objectName: "ProfileCopyCode"
                    label: card.page && card.page.friend_code > 0 ? "#" + card.page.friend_code : "Copiar Código"
                    label_color: Theme.accent_text
                    icon: "qrc:/Halvenport/icons/globe.svg"
                    icon_color: Theme.accent_text
                    fill: Theme.surface_raised
                    fill_hovered: Theme.control_hover
                    edge: Theme.border_strong
                    edge_hovered: Theme.border_strong
                    side_padding: 12
                    gap: 6
                    onClicked: card.page.copy_friend_code()
                }
            }
        }
    }
}
