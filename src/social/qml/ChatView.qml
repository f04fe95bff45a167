import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.Social

// The friends panel's conversation page: the friend's header with "← Amigos" and "✕", the messages
// (loading and empty states, bubbles) and the composer. A conversation opens at its newest message
// and follows the new ones while it is scrolled to the end; scrolled up to older messages, it stays.
Item {
    id: view
    objectName: "chatView"

    // The FriendsChatPanel holding this page.
    required property var panel
    required property FriendsState friends
    readonly property string presence: friends.chat_peer_presence
    readonly property Flickable message_flick: message_area.contentItem as Flickable
    // Whether the messages stay scrolled to the end: set again by each opening, cleared by scrolling up.
    property bool follows_end: true

    function show_end() {
        const flick = view.message_flick
        // Spelled out: Qt 6.4's QML compiler crashes on Math.max, or an early return, here.
        if (flick) {
            const end = flick.contentHeight - flick.height
            flick.contentY = end > 0 ? end : 0
        }
    }

    // The longest message the launcher sends, in characters (not UTF-16 units). A longer text, pasted
    // or typed, stays whole in the field and is not sent until it is cut down: nothing is lost unsaid.
    readonly property int max_chars: 2000
    readonly property int typed_chars: field.text.length
                                       - (field.text.match(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g) || []).length
    readonly property bool over_limit: typed_chars > max_chars

    function send() {
        const text = field.text
        if (text === "" || view.over_limit)
            return
        view.panel.send_chat_message(view.friends.chat_peer_id, text)
        field.text = ""
    }

    // A growing column or a resized area keeps the end in view while the messages follow it; only a
    // move of the content itself (the user scrolling) decides whether they still do.
    Connections {
        target: view.message_flick
        function onContentHeightChanged() {
            if (view.follows_end)
                view.show_end()
        }
        function onHeightChanged() {
            if (view.follows_end)
                view.show_end()
        }
        function onContentYChanged() {
            const flick = view.message_flick
            view.follows_end = flick.contentY + flick.height >= flick.contentHeight - 1
        }
    }
    Connections {
        target: view.friends
        function onChat_peer_idChanged() {
            view.follows_end = true
            view.show_end()
        }
        function onChat_field_focus_requested() {
            field.forceActiveFocus()
        }
    }

    BoxLayout {
        objectName: "chatColumn"
        anchors.fill: parent
        orientation: BoxLayout.Vertical
        padding: 16
        spacing: 12

        Item {
            id: header
            objectName: "chatHeader"
            BoxLayout.minimum: implicitHeight
            BoxLayout.maximum: implicitHeight
            implicitHeight: Math.max(34, name_column.implicitHeight)

            Row {
                id: left_group
                objectName: "chatHeaderLeftGroup"
                height: header.height
                spacing: 12

                PanelButton {
                    objectName: "backButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 84
                    height: 32
                    radius: Theme.radius_medium
                    border.width: 1
                    border.color: Theme.border_strong
                    rest_color: Theme.surface_raised
                    hover_color: Theme.control
                    label: "← Amigos"
                    label_color: Theme.text
                    font_size: Theme.font_body
                    onClicked: view.panel.show_friend_list()
                }
                Rectangle {
                    objectName: "chatAvatar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 34
                    radius: Theme.radius_medium
                    color: Theme.control
                    border.width: 2
                    border.color: Theme.presence_color(view.presence)

                    PlainLabel {
                        objectName: "chatAvatarLetter"
                        anchors.centerIn: parent
                        text: view.friends.chat_peer_avatar_letter
                        color: Theme.text_bright
                        font.pixelSize: Theme.font_text
                        font.weight: Theme.weight_black
                    }
                }
                Column {
                    id: name_column
                    objectName: "chatNameColumn"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Row {
                        objectName: "chatNameRow"
                        spacing: 6

                        PlainLabel {
                            objectName: "chatPeerName"
                            text: view.friends.chat_peer_name
                            color: Theme.text_bright
                            font.pixelSize: Theme.font_large
                            font.weight: Theme.weight_heavy
                        }
                        Loader {
                            objectName: "chatViewFriendCodeLoader"
                            anchors.verticalCenter: parent.verticalCenter
                            active: view.friends.chat_peer_code > 0
                            visible: active
                            sourceComponent: PlainLabel {
                                objectName: "chatViewFriendCode"
                                text: "#" + view.friends.chat_peer_code
                                color: Theme.accent_text
                                font.pixelSize: Theme.font_small
                                font.weight: Theme.weight_bold
                            }
                        }
                    }
                    PlainLabel {
                        objectName: "chatPresenceLine"
                        text: view.presence === "in_game" ? "Em Jogo" : view.presence === "online" ? "Online" : "Offline"
                        color: view.presence === "in_game" ? Theme.accent_text
                             : view.presence === "online" ? Theme.success : Theme.text_dim
                        font.pixelSize: Theme.font_tiny
                        font.weight: Theme.weight_semibold
                    }
                }
            }
            PanelButton {
                objectName: "chatCloseButton"
                // A name too long for the header pushes the button out rather than being cut.
                x: Math.max(header.width - 28, left_group.width + 12)
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: Theme.radius_medium
                hover_color: Theme.control
                label: "✕"
                label_color: Theme.text_dim
                label_hover_color: Theme.text_bright
                font_size: Theme.font_large
                onClicked: view.panel.close_friends_panel()
            }
        }

        Rectangle {
            objectName: "chatSeparator"
            BoxLayout.minimum: 1
            BoxLayout.maximum: 1
            color: Theme.control
        }

        HpScrollView {
            id: message_area
            objectName: "chatViewMessageArea"
            BoxLayout.minimum: 50
            BoxLayout.preferred: 0
            BoxLayout.stretch: 1
            contentWidth: availableWidth
            contentHeight: messages.height
            clip: true

            // At least as high as the area, so a lone state or a short list shares the spare height.
            BoxLayout {
                id: messages
                objectName: "chatMessageColumn"
                width: message_area.availableWidth
                // Applied after the events pending now, so placing the column never re-enters its own height.
                Binding on height {
                    value: Math.max(message_area.availableHeight, messages.minimum_height)
                    delayed: true
                }
                orientation: BoxLayout.Vertical
                padding: 8
                spacing: 8

                Loader {
                    objectName: "chatViewLoadingStateLoader"
                    active: view.friends.chat_loading
                    visible: active
                    BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                    BoxLayout.preferred: item ? (item as Item).implicitHeight : 0
                    BoxLayout.stretch: 1
                    sourceComponent: ChatViewLoadingState {}
                }
                Loader {
                    objectName: "chatViewEmptyStateLoader"
                    active: !view.friends.chat_loading && view.friends.chat_messages.count === 0
                    visible: active
                    BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                    BoxLayout.preferred: item ? (item as Item).implicitHeight : 0
                    BoxLayout.stretch: 1
                    sourceComponent: ChatViewEmptyState { friend_name: view.friends.chat_peer_name }
                }
                Repeater {
                    objectName: "chatMessageRows"
                    model: view.friends.chat_messages
                    delegate: ChatViewMessageRow {
                        required property var model
                        objectName: "chatViewMessageRow"
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.maximum: implicitHeight
                        row_width: messages.width - 16
                        content: model.content
                        time: model.time
                        is_me: model.is_me
                        send_state: model.send_state
                        onResend_clicked: view.friends.resend_chat_message(view.friends.chat_peer_id, model.local_id)
                    }
                }
                // The bubbles stack from the top; the height they leave stays below the last one.
                Item {
                    objectName: "chatMessageRowsEnd"
                    visible: view.friends.chat_messages.count > 0
                    BoxLayout.stretch: 1
                }
            }
        }

        Loader {
            objectName: "chatComposerLimitNoticeLoader"
            visible: active
            active: view.over_limit
            BoxLayout.minimum: active ? 16 : 0
            BoxLayout.maximum: active ? 16 : 0
            sourceComponent: PlainLabel {
                objectName: "chatComposerLimitNotice"
                leftPadding: 12
                rightPadding: 12
                text: "A mensagem passa de " + view.max_chars + " caracteres: encurte-a para enviar."
                color: Theme.danger_text
                font.pixelSize: Theme.font_small
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }

        Rectangle {
            id: composer
            objectName: "chatViewComposer"
            BoxLayout.minimum: 52
            BoxLayout.maximum: 52
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            radius: Theme.radius_large

            TextField {
                id: field
                objectName: "chatComposerField"
                x: 12
                y: 7
                width: Math.max(160, composer.width - 12 - 8 - 8 - 84)
                height: 38
                font.pixelSize: Theme.font_text
                placeholderText: "Digite sua mensagem (Enter para enviar)..."
                // Near the limit the field says how much is left; past it, by how much it is over.
                rightPadding: count_loader.active ? 76 : 6
                onAccepted: view.send()

                Loader {
                    id: count_loader
                    objectName: "chatComposerCountLoader"
                    active: view.typed_chars >= 1800
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: PlainLabel {
                        objectName: "chatComposerCount"
                        text: view.typed_chars + "/" + view.max_chars
                        color: view.typed_chars >= view.max_chars ? Theme.danger_text : Theme.text_dim
                        font.pixelSize: Theme.font_micro
                    }
                }
            }
            PanelButton {
                objectName: "chatSendButton"
                x: composer.width - 8 - 84
                y: 8
                width: 84
                height: 36
                radius: Theme.radius_medium
                rest_color: Theme.success
                hover_color: Theme.success_strong
                label: "Enviar"
                font_size: Theme.font_body
                onClicked: view.send()
            }
        }
    }
}
