import QtQuick
import Halvenport

// The main window's toast: a card in the lower right corner above the bottom bar. `remaining` is the
// share of the toast's life left (1 when shown, counted down by the window handler every 200 ms):
// the line along the bottom edge shrinks with it, and the card fades out over its last second.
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

    readonly property color accent: {
        switch (kind) {
        case "error": return "#ef4444"
        case "success": return "#22c55e"
        case "warning": return "#f59e0b"
        case "friend": return "#a855f7"
        case "invite": return "#16a34a"
        case "chat": return "#3b82f6"
        default: return "#60a5fa"
        }
    }

    width: 360
    height: content.implicitHeight + 28
    radius: 10
    color: "#1b1b1b"
    border.width: 1
    border.color: "#2b2b2b"
    clip: true
    // 60 ticks make the whole life; the last 5 (one second) fade the card out.
    opacity: Math.max(0, Math.min(1, remaining * 12))

    // Clicks on the card must not reach the page below.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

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
                radius: 18
                color: Qt.rgba(banner.accent.r, banner.accent.g, banner.accent.b, 0.16)
                border.width: 1
                border.color: banner.accent
                Text {
                    anchors.centerIn: parent
                    text: banner.icon
                    textFormat: Text.PlainText
                    color: "#ffffff"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }

            Column {
                width: parent.width - badge.width - 12
                spacing: 3
                Text {
                    objectName: "toastTitle"
                    width: parent.width
                    text: banner.title
                    textFormat: Text.PlainText
                    color: banner.accent
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 1
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "toastMessage"
                    width: parent.width
                    text: banner.message
                    textFormat: Text.PlainText
                    color: "#ffffff"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "toastDetail"
                    width: parent.width
                    visible: banner.detail.length > 0
                    text: banner.detail
                    textFormat: Text.PlainText
                    color: "#a3a3a3"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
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
                    required property var modelData
                    objectName: modelData.name
                    width: Math.max(92, label.implicitWidth + 24)
                    height: 30
                    radius: 6
                    color: modelData.primary ? (area.containsMouse ? Qt.lighter(banner.accent, 1.15) : banner.accent)
                                             : (area.containsMouse ? "#2b2b2b" : "#222222")
                    border.width: modelData.primary ? 0 : 1
                    border.color: "#383838"
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: "#ffffff"
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        font.letterSpacing: 0.5
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: modelData.primary ? banner.accept() : banner.decline()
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
