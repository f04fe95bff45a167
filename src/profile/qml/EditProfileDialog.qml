import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// The own profile's editor over the page area: name, country (with presets) and bio, edited in the
// page's drafts. Save hands the four drafts on exactly as typed and closes; "REMOVER FOTO" (only with
// a picture) removes the photo and closes; the close icon and "CANCELAR" close and keep the drafts.
// The dimmed area takes every click and closes nothing.
Rectangle {
    id: dialog
    objectName: "EditProfileDialog"

    // The ProfilePage, typed as Item: the page holds the dialog.
    required property Item page

    readonly property bool has_photo: page !== null && page.shown_avatar_image.width !== 0
    readonly property real page_width: page ? page.window_width : 0
    readonly property real page_height: page ? page.page_height : 0
    readonly property real card_height: content.implicitHeight + 48

    function close() {
        if (page) page.edit_dialog_open = false
    }
    function save() {
        if (!page) return
        const target = page
        // Drafts of a profile no longer shown (another account signed in meanwhile) are not saved.
        if (target.own && target.edit_draft_user_id === target.profile.profile_user_id)
            target.profile.save_profile(target.edit_draft_display_name, target.edit_draft_bio,
                                        target.edit_draft_country, target.edit_draft_avatar_url)
        target.edit_dialog_open = false
    }
    function remove_photo() {
        if (!page) return
        const target = page
        target.profile.remove_avatar()
        target.edit_dialog_open = false
    }

    width: page_width
    height: page_height
    color: Theme.panel_backdrop

    MouseArea {
        objectName: "editDialogBackdrop"
        anchors.fill: parent
    }
    Rectangle {
        id: card
        objectName: "editDialogCard"
        x: 24 + Math.max(0, dialog.page_width - 48 - 500) / 2
        y: 24 + Math.max(0, dialog.page_height - 48 - dialog.card_height) / 2
        width: 500
        height: dialog.card_height
        color: Theme.surface
        border.width: 1
        border.color: Theme.border_strong
        radius: Theme.radius_dialog

        Column {
            id: content
            x: 24
            y: 24
            width: 452
            spacing: 16

            Item {
                objectName: "editDialogHeader"
                width: 452
                height: 24

                SvgIcon {
                    y: 4
                    width: 16
                    height: 16
                    source: "qrc:/Halvenport/icons/pencil.svg"
                    color: Theme.accent_text
                    Accessible.role: Accessible.Graphic
                }
                PlainLabel {
                    objectName: "editDialogTitle"
                    x: 24
                    height: 24
                    verticalAlignment: Text.AlignVCenter
                    text: "EDITAR PERFIL"
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_large
                    font.weight: Theme.weight_heavy
                }
                Rectangle {
                    objectName: "editDialogClose"
                    anchors.right: parent.right
                    width: 24
                    height: 24
                    radius: Theme.radius_small
                    color: close_area.containsMouse ? Theme.danger_wash : Theme.transparent
                    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

                    MouseArea {
                        id: close_area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.close()
                    }
                    SvgIcon {
                        x: 6
                        y: 6
                        width: 12
                        height: 12
                        source: "qrc:/Halvenport/icons/x.svg"
                        color: close_area.containsMouse ? Theme.danger : Theme.text_muted
                        Accessible.role: Accessible.Graphic
                    }
                }
            }
            Rectangle {
                width: 452
                height: 1
                color: Theme.control
            }
            Column {
                objectName: "editDisplayNameGroup"
                width: 452
                spacing: 6

                PlainLabel {
                    width: 452
                    text: "NOME DE EXIBIÇÃO (PERSONA NAME)"
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                }
                TextField {
                    objectName: "editDisplayNameField"
                    width: 452
                    placeholderText: "Como você quer ser chamado..."
                    text: dialog.page ? dialog.page.edit_draft_display_name : ""
                    onTextEdited: if (dialog.page) dialog.page.edit_draft_display_name = text
                }
            }
            Column {
                objectName: "editCountryGroup"
                width: 452
                spacing: 6

                PlainLabel {
                    width: 452
                    text: "PAÍS / REGIÃO"
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                }
                CountryPicker {
                    width: 452
                    country: dialog.page ? dialog.page.edit_draft_country : ""
                    onChosen: value => {
                        if (dialog.page) dialog.page.edit_draft_country = value
                    }
                }
                TextField {
                    objectName: "editCountryField"
                    width: 452
                    placeholderText: "Ou digite outro país..."
                    text: dialog.page ? dialog.page.edit_draft_country : ""
                    onTextEdited: if (dialog.page) dialog.page.edit_draft_country = text
                }
            }
            Column {
                objectName: "editBioGroup"
                width: 452
                spacing: 6

                PlainLabel {
                    width: 452
                    text: "SOBRE VOCÊ (SUMÁRIO / BIO DO PERFIL)"
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                }
                TextField {
                    objectName: "editBioField"
                    width: 452
                    placeholderText: "Escreva uma breve descrição sobre você..."
                    text: dialog.page ? dialog.page.edit_draft_bio : ""
                    onTextEdited: if (dialog.page) dialog.page.edit_draft_bio = text
                }
            }
            Item {
                objectName: "editDialogFooter"
                width: 452
                height: 36

                Loader {
                    objectName: "removePhotoLoader"
                    active: dialog.has_photo
                    sourceComponent: RemovePhotoButton { onClicked: dialog.remove_photo() }
                }
                Rectangle {
                    objectName: "editDialogCancel"
                    x: 452 - 170 - 12 - 110
                    width: 110
                    height: 36
                    radius: Theme.radius_medium
                    color: Theme.control
                    border.width: 1
                    border.color: Theme.border_strong

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.close()
                    }
                    PlainLabel {
                        anchors.centerIn: parent
                        text: "CANCELAR"
                        color: Theme.text_muted
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_heavy
                    }
                }
                Rectangle {
                    objectName: "editDialogSave"
                    x: 452 - 170
                    width: 170
                    height: 36
                    radius: Theme.radius_medium
                    color: save_area.containsMouse ? Theme.accent : Theme.accent_strong
                    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

                    MouseArea {
                        id: save_area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.save()
                    }
                    PlainLabel {
                        anchors.centerIn: parent
                        text: "SALVAR ALTERAÇÕES"
                        color: Theme.text_bright
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_heavy
                    }
                }
            }
        }
    }
}
