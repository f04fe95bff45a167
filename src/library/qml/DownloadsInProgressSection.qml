import QtQuick
import Halvenport
import Halvenport.Library

// "EM ANDAMENTO": the download running or paused now, with its status lines, progress and the cancel
// button. A long name or message (a failure's) is cut at the card's edge rather than drawn past it.
BoxLayout {
    id: section
    objectName: "downloadsInProgressSection"
    required property DownloadsState downloads
    required property DownloadTexts texts
    readonly property bool paused: downloads.download_paused
    readonly property real fraction: downloads.download_progress

    // The percentage as the status line writes it.
    readonly property string percent_text: Hp.percent(fraction) + " concluído"
    readonly property string size_line_text: {
        let line = texts.downloaded_size_text + " / " + texts.total_size_text
        if (paused)
            line += " • Pausado"
        else if (texts.eta_text !== "")
            line += " • " + texts.eta_text
        return line
    }

    orientation: BoxLayout.Vertical
    spacing: 12

    PlainLabel {
        objectName: "title"
        text: "EM ANDAMENTO"
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_heavy
        font.letterSpacing: 0.5
        color: Theme.text_muted
    }

    Rectangle {
        id: card
        objectName: "card"
        implicitHeight: card_content.implicitHeight
        color: Theme.surface_raised
        border.width: 1
        border.color: Theme.border_strong
        radius: Theme.radius_large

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
                        color: Theme.control
                        border.width: 1
                        border.color: Theme.border_strong
                        radius: Theme.radius_medium
                        SvgIcon {
                            objectName: "gamepadIcon"
                            x: 12
                            y: 12
                            width: 24
                            height: 24
                            source: "qrc:/Halvenport/icons/gamepad.svg"
                            color: Theme.accent_text
                            Accessible.role: Accessible.Graphic
                        }
                    }
                    BoxLayout {
                        objectName: "textColumn"
                        orientation: BoxLayout.Vertical
                        alignment: BoxLayout.Center
                        spacing: 4
                        PlainLabel {
                            objectName: "gameName"
                            elide: Text.ElideRight
                            text: section.texts.game_title_text
                            font.pixelSize: 17
                            font.weight: Theme.weight_heavy
                            color: Theme.text_bright
                        }
                        PlainLabel {
                            objectName: "statusLine"
                            elide: Text.ElideRight
                            text: section.texts.status_line_text
                            font.pixelSize: Theme.font_body
                            color: Theme.accent_text
                        }
                        Loader {
                            objectName: "detailLineLoader"
                            active: section.texts.detail_line_text !== ""
                            sourceComponent: PlainLabel {
                                objectName: "downloadDetailText"
                                elide: Text.ElideRight
                                text: section.texts.detail_line_text
                                font.pixelSize: Theme.font_small
                                color: Theme.text_dim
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
                    color: hovered ? Theme.danger_wash : Theme.surface_raised
                    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
                    border.width: 1
                    border.color: hovered ? Theme.danger_edge : Theme.border_strong
                    radius: Theme.radius_small

                    MouseArea {
                        id: cancel_area
                        objectName: "area"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: section.downloads.cancel_download()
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
                            color: cancel.hovered ? Theme.danger : Theme.text_muted
                            Accessible.role: Accessible.Graphic
                        }
                        PlainLabel {
                            objectName: "cancelLabel"
                            height: 32
                            verticalAlignment: Text.AlignVCenter
                            text: "CANCELAR"
                            font.pixelSize: Theme.font_small
                            font.weight: Theme.weight_bold
                            color: cancel.hovered ? Theme.danger : Theme.text_muted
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
                    color: Theme.control
                    radius: Theme.radius_small
                    clip: true
                    Rectangle {
                        objectName: "fill"
                        height: 8
                        radius: Theme.radius_small
                        width: {
                            const f = section.fraction
                            return track.width * (isNaN(f) ? 0 : Math.max(0, Math.min(1, f)))
                        }
                        color: section.paused ? Theme.warning : Theme.accent_deep
                    }
                }
                BoxLayout {
                    objectName: "textsRow"
                    orientation: BoxLayout.Horizontal
                    alignment: BoxLayout.SpaceBetween
                    PlainLabel {
                        objectName: "percentText"
                        text: section.percent_text
                        font.pixelSize: Theme.font_body
                        font.weight: Theme.weight_bold
                        color: Theme.text
                    }
                    PlainLabel {
                        objectName: "sizeLine"
                        text: section.size_line_text
                        font.pixelSize: Theme.font_body
                        color: Theme.text_muted
                    }
                }
            }
        }
    }
}
