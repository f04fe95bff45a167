import QtQuick
import Halvenport

// One message of the conversation: a bubble that hugs its text (at most 320 wide), the sender above the
// partner's messages, the time below, and for the partner's messages with a server id the report
// button beside the bubble. Own messages sit at the right edge in blue.
Item {
    id: row
    objectName: "chat_message_row"

    property string content
    property string message_id
    property string sender_name
    property string time
    property bool is_me: false
    property string send_state
    signal report_clicked()
    signal resend_clicked()

    readonly property bool has_send_state: send_state === "failed" || send_state === "unconfirmed"

    readonly property bool has_report: !is_me && message_id !== ""
    readonly property real report_width: has_report ? 24 : 0
    // The widest line measured on one line, plus the bubble's side padding. Hidden copies measure the
    // texts: the shown ones take the bubble's width, and their measure would feed back into it.
    readonly property real natural_width: Math.max(sender_loader.active ? sender_metrics.implicitWidth : 0,
                                                   body_metrics.implicitWidth,
                                                   time_loader.active ? time_metrics.implicitWidth : 0,
                                                   state_loader.item ? (state_loader.item as Item).implicitWidth : 0) + 24
    readonly property real bubble_width: Math.max(0, Math.min(natural_width, 320, width - report_width))

    implicitHeight: Math.max(lines.implicitHeight + 16, report_width)

    PlainLabel {
        id: sender_metrics
        visible: false
        text: row.sender_name
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_heavy
    }
    PlainLabel {
        id: body_metrics
        visible: false
        text: row.content
        font.pixelSize: Theme.font_text
    }
    PlainLabel {
        id: time_metrics
        visible: false
        text: row.time
        font.pixelSize: Theme.font_micro
    }

    Rectangle {
        id: bubble
        objectName: "bubble"
        x: row.is_me ? row.width - row.bubble_width : 0
        width: row.bubble_width
        height: row.height
        radius: Theme.radius_large
        color: row.is_me ? Theme.accent_deep : Theme.surface_raised
        border.width: 1
        border.color: row.is_me ? Theme.accent_deep : Theme.border_strong

        Column {
            id: lines
            x: 12
            y: 8
            width: bubble.width - 24
            spacing: 4

            Loader {
                id: sender_loader
                objectName: "sender_loader"
                active: !row.is_me
                visible: active
                width: lines.width
                sourceComponent: PlainLabel {
                    objectName: "sender_label"
                    text: row.sender_name
                    color: Theme.accent_text
                    font.pixelSize: Theme.font_tiny
                    font.weight: Theme.weight_heavy
                }
            }
            PlainLabel {
                id: body
                objectName: "message_text"
                width: lines.width
                text: row.content
                color: Theme.text_bright
                font.pixelSize: Theme.font_text
                // A word longer than the bubble breaks where it must instead of running out of it.
                wrapMode: Text.Wrap
            }
            Loader {
                id: time_loader
                objectName: "time_loader"
                active: row.time !== ""
                visible: active
                width: lines.width
                sourceComponent: PlainLabel {
                    objectName: "time_label"
                    text: row.time
                    color: row.is_me ? Theme.accent_text : Theme.text_dim
                    font.pixelSize: Theme.font_micro
                    horizontalAlignment: row.is_me ? Text.AlignRight : Text.AlignLeft
                }
            }
            Loader {
                id: state_loader
                objectName: "send_state_loader"
                active: row.has_send_state
                visible: active
                sourceComponent: ChatSendState {
                    send_state: row.send_state
                    onResend_clicked: row.resend_clicked()
                }
            }
        }
    }

    Loader {
        objectName: "report_button_loader"
        x: bubble.x + bubble.width
        y: 4
        active: row.has_report
        sourceComponent: ReportIconButton {
            onClicked: row.report_clicked()
        }
    }
}
