import QtQuick
import Halvenport
import Halvenport.Launcher

// The main window's toast: a card the window places at the top right of its page area. `remaining` is
// the share of the toast's life left (1 when shown, counted down by the window handler every 200 ms):
// the line along the bottom edge shrinks with it, and the card fades out over its last second. A click
// anywhere on the card but its buttons closes it at once, so what lies under it is one click away; the
// close mark in its corner and the hand cursor say so.
Rectangle {
    id: banner
    objectName: "toastBanner"

    property string kind: "invite"
    property string title
    property string message
    property string detail
    property string icon: "O"
    property bool actions_visible: true
    property string accept_label: "ACEITAR"
    property string decline_label: "RECUSAR"
    property real remaining: 1.0

    signal accept()
    signal decline()
    // A click on the card outside its buttons.
    signal dismiss()

    readonly property bool hovered: body_area.containsMouse
    // Where the detail's last line begins (its last line break), -1 for a detail of one paragraph.
    readonly property int detail_end_at: detail.lastIndexOf("\n")

    readonly property color accent: {
        switch (kind) {
        case "error": return Theme.danger
        case "success": return Theme.success
        case "warning": return Theme.warning
        case "friend": return Theme.special
        case "invite": return Theme.success_strong
        case "chat": return Theme.accent
        default: return Theme.accent_text
        }
    }

    width: 360
    height: content.implicitHeight + 28
    radius: Theme.radius_dialog
    color: Theme.surface_raised
    border.width: 1
    border.color: hovered ? Theme.border_strong : Theme.control_hover
    clip: true
    // 60 ticks make the whole life; the last 5 (one second) fade the card out.
    opacity: Math.max(0, Math.min(1, remaining * 12))

    // Clicks on the card never reach the page below: they close the card.
    MouseArea {
        id: body_area
        objectName: "toastBodyArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.AllButtons
        onClicked: banner.dismiss()
    }

    SvgIcon {
        objectName: "toastClose"
        x: parent.width - width - 12
        y: 12
        width: 10
        height: 10
        source: "qrc:/Halvenport/icons/x.svg"
        color: banner.hovered ? Theme.text_bright : Theme.text_dim
        Accessible.role: Accessible.Graphic
    }

    Rectangle {
        objectName: "toastAccent"
        width: 3
        height: parent.height
        color: banner.accent
    }

    Column {
        id: content
        x: 16
        y: 14
        width: parent.width - 30
        spacing: 10

        Row {
            spacing: 12
            width: parent.width

            Rectangle {
                id: badge
                objectName: "toastIcon"
                width: 36
                height: 36
                radius: height / 2
                color: Qt.rgba(banner.accent.r, banner.accent.g, banner.accent.b, 0.16)
                border.width: 1
                border.color: banner.accent
                // A pictograph draws from the icon set (no emoji font needed), a letter as text; screen
                // readers hear the character either way.
                readonly property string symbol_source: Hp.symbol_icon(banner.icon)
                SvgIcon {
                    objectName: "toastIconSymbol"
                    visible: badge.symbol_source.length > 0
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    source: badge.symbol_source
                    color: Theme.text_bright
                    Accessible.name: banner.icon
                }
                PlainLabel {
                    objectName: "toastIconText"
                    visible: badge.symbol_source.length === 0
                    anchors.centerIn: parent
                    text: banner.icon
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_title
                    font.weight: Font.Bold
                }
            }

            Column {
                width: parent.width - badge.width - 12
                spacing: 3
                PlainLabel {
                    objectName: "toastTitle"
                    // Clear of the close mark in the corner.
                    width: parent.width - 16
                    text: banner.title
                    color: banner.accent
                    font.pixelSize: Theme.font_small
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 1
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "toastMessage"
                    width: parent.width
                    text: banner.message
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_text
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                // A detail's last line, after its last line break, is its conclusion (how many more, what
                // to do): it has a line of its own that is never cut for the lines above it.
                PlainLabel {
                    objectName: "toastDetail"
                    width: parent.width
                    visible: text.length > 0
                    text: banner.detail_end_at < 0 ? banner.detail : banner.detail.slice(0, banner.detail_end_at)
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_body
                    wrapMode: Text.Wrap
                    maximumLineCount: banner.detail_end_at < 0 ? 3 : 2
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "toastDetailEnd"
                    width: parent.width
                    visible: banner.detail_end_at >= 0
                    text: banner.detail_end_at < 0 ? "" : banner.detail.slice(banner.detail_end_at + 1)
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_body
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }

        Row {
            objectName: "toastActions"
            visible: banner.actions_visible
            spacing: 8
            anchors.right: parent.right

            Repeater {
                model: [
                    { name: "toastAccept", label: banner.accept_label, primary: true },
                    { name: "toastDecline", label: banner.decline_label, primary: false }
                ]
                delegate: Rectangle {
                    id: action
                    required property var modelData
                    objectName: action.modelData.name
                    width: Math.max(92, label.implicitWidth + 24)
                    height: 30
                    radius: Theme.radius_medium
                    color: action.modelData.primary ? (area.containsMouse ? Qt.lighter(banner.accent, 1.15) : banner.accent)
                                             : (area.containsMouse ? Theme.control_hover : Theme.control)
                    border.width: action.modelData.primary ? 0 : 1
                    border.color: Theme.border_strong
                    PlainLabel {
                        id: label
                        anchors.centerIn: parent
                        text: action.modelData.label
                        color: Theme.text_bright
                        font.pixelSize: Theme.font_small
                        font.weight: Font.Bold
                        font.letterSpacing: 0.5
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: action.modelData.primary ? banner.accept() : banner.decline()
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "toastProgress"
        anchors.bottom: parent.bottom
        height: 2
        width: parent.width * Math.max(0, Math.min(1, banner.remaining))
        color: banner.accent
    }
}
