import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.Overlay

// The overlay profile window's content: title bar, profile header and a scrolling area with
// the mutual friends and the profile comments.
Item {
    id: root
    objectName: "overlayWindowRoot"

    required property OverlayWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.close_window() }

    // Presence: avatar border, status text and status colour.
    readonly property color presence_border: Theme.presence_color(win.profile_status)
    readonly property string status_text: win.profile_status === "in_game"
                                          ? (win.profile_game_id === "" ? "Em jogo" : "Em jogo: " + win.profile_game_id)
                                          : win.profile_status === "online" ? "Online"
                                          : win.profile_status === "away" ? "Ausente" : "Offline"
    readonly property color status_color: Theme.presence_text_color(win.profile_status)
    readonly property string handle_text: "@" + win.profile_username + (win.profile_account_id > 0 ? " • #" + win.profile_account_id : "")

    // The standard controls (the composer) draw with the dark scheme whatever the platform reports.
    function apply_dark_scheme() {
        palette.window = Theme.surface
        palette.windowText = Theme.text
        palette.base = Theme.surface_raised
        palette.text = Theme.text
        palette.placeholderText = Theme.text_dim
        palette.button = Theme.control
        palette.buttonText = Theme.text
        palette.highlight = Theme.accent
        palette.highlightedText = Theme.text_bright
        palette.mid = Theme.border
        palette.dark = Theme.surface_deep
    }
    Component.onCompleted: apply_dark_scheme()
    Connections {
        target: root.win
        function onDark_mode_changed() {
            if (root.win.dark_mode)
                root.apply_dark_scheme()
        }
    }

    function submit() {
        const text = comment_field.text
        if (text === "")
            return
        win.send_profile_comment(text)
        comment_field.text = ""
    }

    // The frame's fill shows through the title bar, so the rounded corners stay clean without
    // a rounded clip.
    WindowFrame {
        objectName: "frame"
        border_width: 0
        radius: Theme.radius_dialog
    }

    BoxLayout {
        objectName: "mainColumn"
        anchors.fill: parent
        anchors.margins: 1
        orientation: BoxLayout.Vertical
        alignment: BoxLayout.Stretch

        Item {
            objectName: "titleBar"
            BoxLayout.minimum: 38
            BoxLayout.maximum: 38

            WindowDragArea {
                objectName: "dragStrip"
                anchors.fill: parent
                threshold: 8
            }

            BoxLayout {
                anchors.fill: parent
                left_padding: 12
                right_padding: 8
                alignment: BoxLayout.SpaceBetween

                BoxLayout {
                    objectName: "titleGroup"
                    spacing: 8
                    alignment: BoxLayout.Start

                    SvgIcon {
                        BoxLayout.minimum: 14
                        BoxLayout.maximum: 14
                        BoxLayout.fill_cross: false
                        implicitWidth: 14
                        implicitHeight: 14
                        source: "qrc:/Halvenport/icons/user.svg"
                        color: Theme.accent_text
                        Accessible.role: Accessible.Graphic
                    }
                    PlainLabel {
                        objectName: "title"
                        BoxLayout.minimum: implicitWidth
                        text: "Perfil Orvek - " + root.win.profile_display_name
                        font.pixelSize: Theme.font_body
                        font.weight: Theme.weight_bold
                        color: Theme.text
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                Item {
                    objectName: "buttonGroup"
                    BoxLayout.minimum: buttons.implicitWidth
                    BoxLayout.maximum: buttons.implicitWidth
                    BoxLayout.preferred: buttons.implicitWidth

                    BoxLayout {
                        id: buttons
                        y: 7
                        width: implicitWidth
                        height: 24
                        spacing: 4
                        alignment: BoxLayout.End

                        TitleButton {
                            objectName: "launcherButton"
                            BoxLayout.minimum: 26
                            BoxLayout.maximum: 26
                            implicitWidth: 26
                            icon: "qrc:/Halvenport/icons/gamepad.svg"
                            icon_size: 12
                            hover_color: Theme.control_hover
                            pressed_color: Theme.control_hover
                            icon_hover_color: Theme.accent_text
                            fade_ms: Motion.hover_ms
                            onClicked: root.win.open_profile_in_launcher()
                        }
                        TitleButton {
                            objectName: "minimizeButton"
                            BoxLayout.minimum: 26
                            BoxLayout.maximum: 26
                            implicitWidth: 26
                            icon: "qrc:/Halvenport/icons/minus.svg"
                            icon_size: 10
                            onClicked: root.win.minimize_window()
                        }
                        TitleButton {
                            objectName: "closeButton"
                            BoxLayout.minimum: 26
                            BoxLayout.maximum: 26
                            implicitWidth: 26
                            icon: "qrc:/Halvenport/icons/x.svg"
                            icon_size: 10
                            hover_color: Theme.danger
                            pressed_color: Theme.danger
                            onClicked: root.win.close_window()
                        }
                    }
                }
            }
        }

        Rectangle { BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: Theme.control }

        Rectangle {
            objectName: "profileHeader"
            BoxLayout.minimum: header_column.minimum_height
            BoxLayout.preferred: header_column.implicitHeight
            BoxLayout.maximum: header_column.implicitHeight
            color: Theme.surface_raised

            BoxLayout {
                id: header_column
                x: 14
                width: parent.width - 28
                height: parent.height
                orientation: BoxLayout.Vertical
                top_padding: 14
                bottom_padding: 14
                spacing: 12

                BoxLayout {
                    objectName: "avatarRow"
                    spacing: 12
                    alignment: BoxLayout.Start

                    Rectangle {
                        objectName: "avatarTile"
                        BoxLayout.minimum: 56
                        BoxLayout.maximum: 56
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        implicitWidth: 56
                        implicitHeight: 56
                        color: Theme.control
                        border.width: 2
                        border.color: root.presence_border
                        radius: Theme.radius_medium

                        PlainLabel {
                            objectName: "avatarLetter"
                            anchors.centerIn: parent
                            text: root.win.profile_avatar_letter
                            font.pixelSize: 22
                            font.weight: Theme.weight_heavy
                            color: Theme.text_bright
                        }
                    }

                    BoxLayout {
                        objectName: "infoColumn"
                        orientation: BoxLayout.Vertical
                        alignment: BoxLayout.Center
                        spacing: 3

                        BoxLayout {
                            objectName: "nameRow"
                            spacing: 6
                            alignment: BoxLayout.Start

                            PlainLabel {
                                objectName: "name"
                                text: root.win.profile_display_name
                                font.pixelSize: 16
                                font.weight: Theme.weight_heavy
                                color: Theme.text_bright
                                elide: Text.ElideRight
                                BoxLayout.fill_cross: false
                            }
                            Loader {
                                objectName: "countryChipLoader"
                                active: root.win.profile_country !== ""
                                sourceComponent: OverlayProfileCountry { win: root.win }
                            }
                        }
                        PlainLabel {
                            objectName: "handle"
                            BoxLayout.minimum: implicitHeight
                            text: root.handle_text
                            font.pixelSize: Theme.font_small
                            color: Theme.text_muted
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            objectName: "status"
                            BoxLayout.minimum: implicitHeight
                            text: root.status_text
                            font.pixelSize: Theme.font_tiny
                            font.weight: Theme.weight_bold
                            color: root.status_color
                            elide: Text.ElideRight
                        }
                    }
                }

                Loader {
                    objectName: "bioBlockLoader"
                    active: root.win.profile_bio !== ""
                    BoxLayout.minimum: implicitHeight
                    sourceComponent: OverlayProfileBio { win: root.win }
                }
            }
        }

        Rectangle { BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: Theme.control }

        HpScrollView {
            id: scroll
            objectName: "contentArea"
            BoxLayout.minimum: 50
            BoxLayout.preferred: 0
            BoxLayout.stretch: 1
            // As wide as the view, or as the content's minimum width when that is more: then the
            // content scrolls sideways.
            contentWidth: content_column.width + 24
            contentHeight: content_column.implicitHeight
            clip: true

            BoxLayout {
                id: content_column
                objectName: "contentColumn"
                x: 12
                // Only the mutual friends' one line of chips can ask for more than the window has. Set
                // once the events in hand are handled: the width feeds back into the view's layout.
                Binding on width {
                    delayed: true
                    value: Math.max(scroll.availableWidth - 24, mutual_friends_loader.item
                                    ? (mutual_friends_loader.item as OverlayMutualFriends).minimum_width : 0)
                }
                height: Math.max(implicitHeight, scroll.availableHeight)
                orientation: BoxLayout.Vertical
                alignment: BoxLayout.Start
                top_padding: 12
                bottom_padding: 12
                spacing: 14

                Loader {
                    id: mutual_friends_loader
                    objectName: "mutualFriendsLoader"
                    active: root.win.mutual_friend_count > 0
                    BoxLayout.minimum: implicitHeight
                    sourceComponent: OverlayMutualFriends { win: root.win }
                }

                BoxLayout {
                    objectName: "commentsSection"
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Start
                    spacing: 8

                    PlainLabel {
                        objectName: "commentsHeader"
                        BoxLayout.minimum: implicitHeight
                        text: "COMENTÁRIOS DO PERFIL (" + root.win.profile_comment_count + ")"
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_heavy
                        color: Theme.text_muted
                    }

                    BoxLayout {
                        objectName: "composerRow"
                        BoxLayout.minimum: 32
                        spacing: 6

                        TextField {
                            id: comment_field
                            objectName: "commentField"
                            BoxLayout.minimum: 160
                            BoxLayout.preferred: 0
                            BoxLayout.stretch: 1
                            implicitHeight: 32
                            placeholderText: "Deixar um comentário..."
                            onAccepted: root.submit()
                        }
                        Rectangle {
                            objectName: "sendButton"
                            BoxLayout.minimum: 70
                            BoxLayout.maximum: 70
                            BoxLayout.fill_cross: false
                            BoxLayout.cross_alignment: Qt.AlignTop
                            implicitWidth: 70
                            implicitHeight: 32
                            radius: Theme.radius_small
                            color: comment_field.text !== "" ? Theme.accent : Theme.control

                            MouseArea {
                                objectName: "sendArea"
                                anchors.fill: parent
                                enabled: comment_field.text !== ""
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: root.submit()
                            }
                            PlainLabel {
                                objectName: "sendLabel"
                                anchors.centerIn: parent
                                text: "Enviar"
                                font.pixelSize: Theme.font_tiny
                                font.weight: Theme.weight_heavy
                                color: comment_field.text !== "" ? Theme.text_bright : Theme.text_dim
                            }
                        }
                    }

                    Loader {
                        objectName: "commentsEmptyLoader"
                        active: root.win.profile_comment_count === 0
                        BoxLayout.minimum: implicitHeight
                        sourceComponent: OverlayCommentsEmpty { win: root.win }
                    }

                    Repeater {
                        objectName: "commentRows"
                        model: root.win.profile_comments
                        delegate: OverlayCommentRow {
                            BoxLayout.minimum: implicitHeight
                            BoxLayout.maximum: implicitHeight
                            onRemove_requested: comment_id => root.win.remove_profile_comment(comment_id)
                        }
                    }
                }
            }
        }
    }

    // The 1 px border above the content, so nothing paints over it.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.border
        radius: Theme.radius_dialog
    }
}
