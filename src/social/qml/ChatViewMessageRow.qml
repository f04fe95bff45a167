import QtQuick
import Halvenport

// One message of the conversation as a bubble: the user's own at the right in blue, the friend's
// at the left in grey with a border. The text wraps inside at most 440 px; the time sits below it.
// A row given more height than it needs shares the spare height between its two texts.
Item {
    id: row

    property string content
    property string time
    property bool is_me: false
    property string send_state
    signal resend_clicked()
    // The width the column gives the row, known before it is placed, so the row's height (the wrapped
    // text) never waits for its own placement.
    property real row_width: width

    // The bubble's width: the wider text on one line plus the 24 px sides, at most 440 px and the row.
    readonly property real bubble_width: Math.min(Math.max(content_metrics.implicitWidth, time_metrics.implicitWidth,
                                                           state_metrics.item ? (state_metrics.item as Item).implicitWidth : 0)
                                                  + 24, 440, row_width)
    // The wrapped message and the time line at that width.
    readonly property real content_height: content_measure.implicitHeight
    readonly property real time_height: time_metrics.implicitHeight
    // A message that did not go out says so under its time, with the link that sends it again.
    readonly property bool has_send_state: send_state === "failed" || send_state === "unconfirmed"
    readonly property real state_height: state_metrics.item ? (state_metrics.item as Item).implicitHeight + 4 : 0

    implicitWidth: bubble_width
    implicitHeight: content_height + time_height + state_height + 20

    Loader {
        id: state_metrics
        visible: false
        active: row.has_send_state
        sourceComponent: ChatSendState { send_state: row.send_state }
    }

    PlainLabel {
        id: content_metrics
        visible: false
        text: row.content
        font.pixelSize: Theme.font_text
    }
    PlainLabel {
        id: content_measure
        visible: false
        width: Math.max(0, row.bubble_width - 24)
        wrapMode: Text.Wrap
        text: row.content
        font.pixelSize: Theme.font_text
    }
    PlainLabel {
        id: time_metrics
        visible: false
        text: row.time
        font.pixelSize: Theme.font_micro
    }

    Component {
        id: bubble

        Rectangle {
            id: box
            readonly property real spare: Math.max(0, height - row.implicitHeight) / 2

            objectName: row.is_me ? "chatViewOwnBubble" : "chatViewFriendBubble"
            width: row.bubble_width
            height: row.height
            radius: Theme.radius_dialog
            color: row.is_me ? Theme.accent : Theme.control
            border.width: row.is_me ? 0 : 1
            border.color: Theme.border_strong

            PlainLabel {
                objectName: "messageText"
                x: 12
                y: 8
                width: Math.max(0, box.width - 24)
                wrapMode: Text.Wrap
                text: row.content
                color: Theme.text_bright
                font.pixelSize: Theme.font_text
            }
            PlainLabel {
                objectName: "timeText"
                x: 12
                y: 8 + row.content_height + box.spare + 4
                width: Math.max(0, box.width - 24)
                horizontalAlignment: row.is_me ? Text.AlignRight : Text.AlignLeft
                text: row.time
                color: row.is_me ? Theme.text : Theme.text_dim
                font.pixelSize: Theme.font_micro
            }
            Loader {
                objectName: "sendStateLoader"
                x: 12
                y: 8 + row.content_height + box.spare + 4 + row.time_height + 4
                active: row.has_send_state
                sourceComponent: ChatSendState {
                    send_state: row.send_state
                    onResend_clicked: row.resend_clicked()
                }
            }
        }
    }
    Loader {
        objectName: "ownBubbleLoader"
        x: row.width - row.bubble_width
        active: row.is_me
        sourceComponent: bubble
    }
    Loader {
        objectName: "friendBubbleLoader"
        active: !row.is_me
        sourceComponent: bubble
    }
}
