import QtQuick
import Halvenport

// "EM ANDAMENTO": the download running or paused now, with its status lines, progress and the cancel
// button.
BoxLayout {
    id: section
    objectName: "downloadsInProgressSection"
    required property var page
    readonly property MainWindowState win: page.win
    readonly property bool paused: win.download_paused
    readonly property real fraction: win.download_progress

    // Halves round away from zero; the percentage is not clamped.
    readonly property string percent_text: {
        const scaled = fraction * 100
        const rounded = scaled < 0 ? -Math.round(-scaled) : Math.round(scaled)
        return rounded.toFixed(0) + "% concluído"
    }
    readonly property string size_line_text: {
        let line = page.downloaded_size_text + " / " + page.total_size_text
        if (paused)
            line += " • Pausado"
        else if (page.eta_text !== "")
            line += " • " + page.eta_text
        return line
    }

    orientation: BoxLayout.Vertical
    spacing: 12

    Text {
        objectName: "title"
        text: "EM ANDAMENTO"
        font.pixelSize: 12
        font.weight: 800
        font.letterSpacing: 0.5
        color: "#a3a3a3"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        id: card
        objectName: "card"
        implicitHeight: card_content.implicitHeight
        color: "#1b1b1b"
        border.width: 1
        border.color: "#383838"
        radius: 8

        BoxLayout {
            id: card_content
            anchors.fill: parent
            orientation: BoxLayout.Vertical
            padding: 20
            spacing: 16

            BoxLayout {
                objectName: "headerRow"
                orientation: BoxLayout.Horizontal
                alignment: BoxLayout.SpaceBetween

                BoxLayout {
                    objectName: "leftGroup"
                    orientation: BoxLayout.Horizontal
                    alignment: BoxLayout.Start
                    spacing: 14
                    Rectangle {
                        objectName: "glyphBox"
                        implicitWidth: 48
                        implicitHeight: 48
                        BoxLayout.minimum: 48
                        BoxLayout.maximum: 48
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        color: "#222222"
                        border.width: 1
                        border.color: "#383838"
                        radius: 6
                        SvgIcon {
                            objectName: "gamepadIcon"
                            x: 12
                            y: 12
                            width: 24
                            height: 24
                            source: "qrc:/Halvenport/icons/gamepad.svg"
                            color: "#60a5fa"
                            Accessible.role: Accessible.Graphic
                        }
                    }
                    BoxLayout {
                        objectName: "textColumn"
                        orientation: BoxLayout.Vertical
                        alignment: BoxLayout.Center
                        spacing: 4
                        Text {
                            objectName: "gameName"
                            text: section.page.game_title_text
                            textFormat: Text.PlainText
                            font.pixelSize: 17
                            font.weight: 800
                            color: "#ffffff"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "statusLine"
                            text: section.page.status_line_text
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: "#60a5fa"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Loader {
                            objectName: "detailLineLoader"
                            active: section.page.detail_line_text !== ""
                            sourceComponent: Text {
                                objectName: "downloadDetailText"
                                text: section.page.detail_line_text
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: "#6f6f6f"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }

                Rectangle {
                    id: cancel
                    objectName: "cancelButton"
                    implicitWidth: cancel_row.implicitWidth + 24
                    implicitHeight: 32
                    BoxLayout.minimum: implicitWidth
                    BoxLayout.fill_cross: false
                    BoxLayout.cross_alignment: Qt.AlignVCenter
                    readonly property bool hovered: cancel_area.containsMouse
                    color: hovered ? "#21ef4444" : "#1b1b1b"
                    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
                    border.width: 1
                    border.color: hovered ? "#87ef4444" : "#383838"
                    radius: 4

                    MouseArea {
                        id: cancel_area
                        objectName: "area"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: section.page.cancel_download()
                    }
                    Row {
                        id: cancel_row
                        x: 12
                        spacing: 6
                        SvgIcon {
                            objectName: "crossIcon"
                            y: 11
                            width: 10
                            height: 10
                            source: "qrc:/Halvenport/icons/x.svg"
                            color: cancel.hovered ? "#ef4444" : "#a3a3a3"
                            Accessible.role: Accessible.Graphic
                        }
                        Text {
                            objectName: "cancelLabel"
                            height: 32
                            verticalAlignment: Text.AlignVCenter
                            text: "CANCELAR"
                            font.pixelSize: 11
                            font.weight: 700
                            color: cancel.hovered ? "#ef4444" : "#a3a3a3"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            BoxLayout {
                objectName: "progressBlock"
                orientation: BoxLayout.Vertical
                spacing: 8

                Rectangle {
                    id: track
                    objectName: "track"
                    implicitHeight: 8
                    BoxLayout.minimum: 8
                    BoxLayout.maximum: 8
                    color: "#222222"
                    radius: 4
                    clip: true
                    Rectangle {
                        objectName: "fill"
                        height: 8
                        radius: 4
                        width: {
                            const f = section.fraction
                            return track.width * (isNaN(f) ? 0 : Math.max(0, Math.min(1, f)))
                        }
                        color: section.paused ? "#f59e0b" : "#1d4ed8"
                    }
                }
                BoxLayout {
                    objectName: "textsRow"
                    orientation: BoxLayout.Horizontal
                    alignment: BoxLayout.SpaceBetween
                    Text {
                        objectName: "percentText"
                        text: section.percent_text
                        font.pixelSize: 12
                        font.weight: 700
                        color: "#d9d9d9"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "sizeLine"
                        text: section.size_line_text
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: "#a3a3a3"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
