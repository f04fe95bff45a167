import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.Social

// The chat window's content: the header with the partner and the window buttons, the message list,
// the typing strip and the composer, with the report popup over everything. An Item, so the overlay
// host can render it off-screen (`overlay_mode`).
Item {
    id: root
    objectName: "chatWindowRoot"

    required property ChatWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.hide_window() }

    readonly property string presence_text: win.friend_status === "in_game"
                                            ? (win.friend_game_name === "" ? "Em jogo" : "Em jogo: " + win.friend_game_name)
                                            : win.friend_status === "online" ? "Online"
                                            : win.friend_status === "away" ? "Ausente" : "Offline"
    readonly property color presence_text_color: Theme.presence_text_color(win.friend_status)

    // The longest message the launcher sends, in characters (not UTF-16 units). A longer text, pasted
    // or typed, stays whole in the field and is not sent until it is cut down: nothing is lost unsaid.
    readonly property int max_chars: 2000
    readonly property int typed_chars: message_field.text.length
                                       - (message_field.text.match(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g) || []).length
    readonly property bool over_limit: typed_chars > max_chars

    // Enter and "Enviar": the typing notice ends, the text goes out as typed, the field empties.
    function send_typed() {
        const text = message_field.text
        if (text === "" || root.over_limit)
            return
        win.typing_changed(false)
        win.composer_notice = ""
        win.send_message(text)
        message_field.text = ""
    }

    // Whether the list keeps its newest row in view while rows come and take their height: from a
    // scroll to the bottom on, until the user scrolls away from the end.
    property bool follows_end: false

    // The newest row meets the bottom edge; a conversation shorter than the view stays at the top. The
    // list follows the end from now on, so rows laid out after the request (a history just set, a
    // message just added) are in view too.
    function scroll_to_bottom() {
        root.follows_end = true
        root.show_end()
    }
    function show_end() {
        const view = message_list.contentItem as Flickable
        view.contentY = Math.max(0, view.contentHeight - view.height)
    }
    // A growing column or a resized list keeps the end in view while the list follows it; only a move
    // of the content itself (the user scrolling) decides whether it still does.
    Connections {
        target: message_list.contentItem as Flickable
        function onContentHeightChanged() {
            if (root.follows_end)
                root.show_end()
        }
        function onHeightChanged() {
            if (root.follows_end)
                root.show_end()
        }
        function onContentYChanged() {
            const view = message_list.contentItem as Flickable
            root.follows_end = view.contentY + view.height >= view.contentHeight - 1
        }
    }

    // The standard controls draw with the dark scheme in the desktop window and in the overlay.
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
        function onOverlay_mode_changed() {
            if (root.win.overlay_mode)
                root.apply_dark_scheme()
        }
        function onScroll_to_bottom_requested() {
            root.scroll_to_bottom()
        }
        function onMessage_field_focus_requested() {
            message_field.forceActiveFocus()
        }
        function onMessage_returned(text) {
            message_field.text = message_field.text === "" ? text : text + " " + message_field.text
        }
        function onMessage_field_clear_requested() {
            message_field.clear()
        }
    }

    WindowFrame {
        objectName: "window_frame"
        border_color: Theme.border
        radius: Theme.radius_dialog
    }

    BoxLayout {
        objectName: "main_column"
        anchors.fill: parent
        anchors.margins: 1
        orientation: BoxLayout.Vertical
        alignment: BoxLayout.Stretch

        Item {
            id: header
            objectName: "header"
            BoxLayout.minimum: 60
            BoxLayout.maximum: 60

            // Rounded at the top only, inside the frame's border.
            Rectangle {
                anchors.fill: parent
                radius: Theme.radius_inner
                color: Theme.surface_raised
            }
            Rectangle {
                y: 10
                width: parent.width
                height: parent.height - 10
                color: Theme.surface_raised
            }
            Rectangle {
                objectName: "header_divider"
                y: 59
                width: parent.width
                height: 1
                color: Theme.control_hover
            }
            WindowDragArea {
                objectName: "header_drag_area"
                anchors.fill: parent
                threshold: 8
            }
            BoxLayout {
                anchors.fill: parent
                left_padding: 14
                right_padding: 10
                alignment: BoxLayout.SpaceBetween

                Row {
                    objectName: "left_group"
                    BoxLayout.minimum: 50
                    BoxLayout.preferred: 38 + 12 + Math.max(name_label.implicitWidth, presence_label.implicitWidth)
                    spacing: 12

                    Rectangle {
                        objectName: "friend_avatar"
                        y: 11
                        width: 38
                        height: 38
                        radius: Theme.radius_medium
                        color: Theme.control
                        border.width: 2
                        border.color: Theme.presence_color(root.win.friend_status)

                        PlainLabel {
                            objectName: "friend_avatar_letter"
                            anchors.centerIn: parent
                            text: root.win.friend_avatar_letter
                            color: Theme.text_bright
                            font.pixelSize: 16
                            font.weight: Theme.weight_black
                        }
                        Rectangle {
                            objectName: "presence_dot"
                            x: 28
                            y: 28
                            width: 10
                            height: 10
                            radius: Theme.radius_item
                            color: Theme.presence_color(root.win.friend_status)
                            border.width: 1.5
                            border.color: Theme.border
                        }
                    }
                    Column {
                        id: name_column
                        objectName: "name_column"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, parent.width - 50)
                        spacing: 2

                        PlainLabel {
                            id: name_label
                            objectName: "friend_name_label"
                            width: parent.width
                            text: root.win.friend_name
                            color: Theme.text_bright
                            font.pixelSize: Theme.font_large
                            font.weight: Theme.weight_heavy
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            id: presence_label
                            objectName: "presence_label"
                            width: parent.width
                            text: root.presence_text
                            color: root.presence_text_color
                            font.pixelSize: Theme.font_small
                            font.weight: Theme.weight_bold
                            elide: Text.ElideRight
                        }
                    }
                }
                Row {
                    objectName: "window_buttons"
                    BoxLayout.minimum: 60
                    BoxLayout.maximum: 60
                    spacing: 4

                    TitleButton {
                        objectName: "minimize_button"
                        y: 17
                        width: 28
                        height: 26
                        icon: "qrc:/Halvenport/icons/minus.svg"
                        icon_size: 11
                        hover_color: Theme.control
                        pressed_color: Theme.control_hover
                        onClicked: root.win.minimize_window()
                    }
                    TitleButton {
                        objectName: "close_button"
                        y: 17
                        width: 28
                        height: 26
                        icon: "qrc:/Halvenport/icons/x.svg"
                        icon_size: 11
                        hover_color: Theme.danger
                        pressed_color: Theme.danger
                        onClicked: root.win.hide_window()
                    }
                }
            }
        }

        HpScrollView {
            id: message_list
            objectName: "message_list"
            BoxLayout.minimum: 50
            BoxLayout.preferred: 0
            BoxLayout.stretch: 1
            contentWidth: availableWidth
            contentHeight: message_column.implicitHeight + 28
            clip: true

            Column {
                id: message_column
                objectName: "message_column"
                x: 16
                y: 14
                width: message_list.availableWidth - 32
                spacing: 10

                Loader {
                    objectName: "empty_state_loader"
                    active: root.win.messages.count === 0 && !root.win.loading_history
                    visible: active
                    width: message_column.width
                    sourceComponent: ChatEmptyState { friend_name: root.win.friend_name }
                }
                Repeater {
                    objectName: "message_rows"
                    model: root.win.messages
                    delegate: ChatMessageRow {
                        required property var model
                        width: message_column.width
                        content: model.content
                        message_id: model.id
                        sender_name: model.sender_name
                        time: model.time
                        is_me: model.is_me
                        send_state: model.send_state
                        onReport_clicked: root.win.report_message_id = model.id
                        onResend_clicked: root.win.resend_message(model.local_id)
                    }
                }
            }
        }

        Loader {
            objectName: "typing_indicator_loader"
            active: root.win.friend_is_typing
            BoxLayout.minimum: 24
            BoxLayout.maximum: 24
            sourceComponent: ChatTypingIndicator { friend_name: root.win.friend_name }
        }

        Loader {
            objectName: "composer_notice_loader"
            active: root.win.composer_notice !== ""
            BoxLayout.minimum: active ? 24 : 0
            BoxLayout.maximum: active ? 24 : 0
            sourceComponent: PlainLabel {
                objectName: "composer_notice"
                leftPadding: 14
                rightPadding: 14
                text: root.win.composer_notice
                color: Theme.danger_text
                font.pixelSize: Theme.font_small
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }

        Loader {
            objectName: "composer_limit_notice_loader"
            visible: active
            active: root.over_limit
            BoxLayout.minimum: active ? 24 : 0
            BoxLayout.maximum: active ? 24 : 0
            sourceComponent: PlainLabel {
                objectName: "composer_limit_notice"
                leftPadding: 14
                rightPadding: 14
                text: "A mensagem passa de " + root.max_chars + " caracteres: encurte-a para enviar."
                color: Theme.danger_text
                font.pixelSize: Theme.font_small
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }

        Item {
            objectName: "composer"
            BoxLayout.minimum: 68
            BoxLayout.maximum: 68

            // Rounded at the bottom only, inside the frame's border.
            Rectangle {
                anchors.fill: parent
                radius: Theme.radius_inner
                color: Theme.surface
            }
            Rectangle {
                width: parent.width
                height: parent.height - 10
                color: Theme.surface
            }
            Rectangle {
                objectName: "composer_divider"
                width: parent.width
                height: 1
                color: Theme.control
            }
            BoxLayout {
                anchors.fill: parent
                left_padding: 14
                right_padding: 14
                top_padding: 12
                bottom_padding: 12
                spacing: 10

                TextField {
                    id: message_field
                    objectName: "message_field"
                    BoxLayout.minimum: 160
                    BoxLayout.preferred: 0
                    BoxLayout.stretch: 1
                    implicitHeight: 44
                    font.pixelSize: Theme.font_text
                    // The style's placeholder reads markup and the friend's name is theirs to choose,
                    // so the hint is a plain label of our own.
                    Accessible.description: message_placeholder.text
                    // Near the limit the field says how much is left; past it, by how much it is over.
                    rightPadding: count_loader.active ? 76 : 6
                    onAccepted: root.send_typed()
                    // User edits only: emptying the field after a send raises nothing.
                    onTextEdited: root.win.typing_changed(text !== "")

                    PlainLabel {
                        id: message_placeholder
                        objectName: "message_placeholder"
                        x: message_field.leftPadding
                        y: message_field.topPadding
                        width: message_field.width - message_field.leftPadding - message_field.rightPadding
                        height: message_field.height - message_field.topPadding - message_field.bottomPadding
                        text: "Mensagem para " + root.win.friend_name + "..."
                        font: message_field.font
                        color: message_field.placeholderTextColor
                        verticalAlignment: message_field.verticalAlignment
                        elide: Text.ElideRight
                        visible: !message_field.length && !message_field.preeditText
                        Accessible.ignored: true
                    }
                    Loader {
                        id: count_loader
                        objectName: "message_count_loader"
                        active: root.typed_chars >= 1800
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: PlainLabel {
                            objectName: "message_count"
                            text: root.typed_chars + "/" + root.max_chars
                            color: root.typed_chars >= root.max_chars ? Theme.danger_text : Theme.text_dim
                            font.pixelSize: Theme.font_micro
                        }
                    }
                }
                Rectangle {
                    objectName: "send_button"
                    BoxLayout.minimum: 82
                    BoxLayout.maximum: 82
                    implicitWidth: 82
                    implicitHeight: 44
                    radius: Theme.radius_medium
                    color: Theme.accent_deep
                    border.width: 1
                    border.color: send_area.containsMouse ? Theme.accent : Theme.accent_strong

                    // The plane and the label on one line, centred together in the button.
                    Row {
                        objectName: "send_content"
                        anchors.centerIn: parent
                        spacing: 6

                        SvgIcon {
                            objectName: "send_icon"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14
                            height: 14
                            source: "qrc:/Halvenport/icons/send.svg"
                            color: Theme.text_bright
                            Accessible.role: Accessible.Graphic
                        }
                        PlainLabel {
                            objectName: "send_label"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Enviar"
                            color: Theme.text_bright
                            font.pixelSize: Theme.font_body
                            font.weight: Theme.weight_bold
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    MouseArea {
                        id: send_area
                        objectName: "send_area"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.send_typed()
                    }
                }
            }
        }
    }

    Loader {
        objectName: "report_popup_loader"
        anchors.fill: parent
        active: root.win.report_message_id !== ""
        sourceComponent: ChatMessageReportPopup {
            message_id: root.win.report_message_id
            onReport: (message_id, key) => root.win.report_message(message_id, key)
            onDismissed: root.win.report_message_id = ""
        }
    }
}
