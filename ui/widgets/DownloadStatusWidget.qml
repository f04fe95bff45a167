import QtQuick
import Halvenport

// The bottom bar's download box: the active or paused download's name, percentage and rate over
// a fill that grows with the progress, or "GERENCIAR DOWNLOADS" when nothing downloads. The
// whole box is one button that opens the downloads page.
Rectangle {
    id: box

    property string download_game_name
    property real download_progress: 0
    property string download_rate_text
    property bool download_active: false
    property bool download_paused: false
    // A paused download that stopped on a failure rather than at the user's request.
    property bool download_interrupted: false
    property bool downloads_page_active: false
    property real download_box_width: 320
    signal open_downloads()

    readonly property bool busy: download_active || download_paused
    readonly property bool hovered: area.containsMouse
    readonly property real fill_width: {
        const p = download_progress
        if (!(p > 0)) return 0  // also not-a-number
        return download_box_width * Math.min(p, 1)
    }
    // The percentage as the status line writes it.
    readonly property string percent_text: "• " + Hp.percent(download_progress)
    readonly property string title_text: (download_paused ? (download_interrupted ? "INTERROMPIDO: " : "PAUSADO: ")
                                                          : "BAIXANDO: ") + download_game_name
    readonly property color state_color: download_paused ? Theme.warning : Theme.accent_text

    // The box asks for its content's width plus 16 px on each side.
    implicitWidth: content.implicitWidth
    width: download_box_width
    height: 36
    radius: Theme.radius_medium
    border.width: 1
    border.color: busy ? Theme.accent_deep_edge : downloads_page_active ? Theme.accent_edge_strong : Theme.border
    color: downloads_page_active || hovered ? Theme.control : Theme.surface
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    Item {
        objectName: "downloadBoxClip"
        anchors.fill: parent
        clip: true

        Loader {
            objectName: "DownloadStatusProgressTintLoader"
            active: box.busy
            sourceComponent: Rectangle {
                objectName: "DownloadStatusProgressTint"
                width: box.fill_width
                height: 36
                color: box.download_paused ? Theme.warning_wash : Theme.accent_deep_fill
            }
        }

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: box.open_downloads()
        }

        BoxLayout {
            id: content
            anchors.fill: parent
            left_padding: 16
            right_padding: 16
            spacing: 10
            alignment: BoxLayout.Center

            SvgIcon {
                objectName: "downloadIcon"
                implicitWidth: 16
                implicitHeight: 16
                BoxLayout.minimum: 16
                BoxLayout.maximum: 16
                BoxLayout.fill_cross: false
                source: "qrc:/Halvenport/icons/download.svg"
                color: box.download_paused ? Theme.warning : box.download_active ? Theme.accent_text
                                                       : box.hovered ? Theme.text_bright : Theme.text_muted
            }
            Loader {
                objectName: "DownloadStatusActiveLoader"
                active: box.busy
                BoxLayout.minimum: implicitWidth
                sourceComponent: BoxLayout {
                    objectName: "DownloadStatusActive"
                    spacing: 8
                    alignment: BoxLayout.Center

                    PlainLabel {
                        objectName: "downloadTitle"
                        BoxLayout.minimum: Math.ceil(implicitWidth)
                        BoxLayout.preferred: Math.ceil(implicitWidth)
                        text: box.title_text
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_heavy
                        color: box.state_color
                        verticalAlignment: Text.AlignVCenter
                    }
                    PlainLabel {
                        objectName: "downloadPercent"
                        BoxLayout.minimum: Math.ceil(implicitWidth)
                        BoxLayout.preferred: Math.ceil(implicitWidth)
                        text: box.percent_text
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_heavy
                        color: Theme.text_bright
                        verticalAlignment: Text.AlignVCenter
                    }
                    Loader {
                        objectName: "DownloadStatusRateLoader"
                        active: box.download_active && box.download_rate_text !== ""
                        BoxLayout.minimum: implicitWidth
                        sourceComponent: PlainLabel {
                            objectName: "DownloadStatusRate"
                            text: "(" + box.download_rate_text + ")"
                            font.pixelSize: Theme.font_tiny
                            color: Theme.text_muted
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
            Loader {
                objectName: "DownloadStatusManageLabelLoader"
                active: !box.busy
                BoxLayout.minimum: implicitWidth
                sourceComponent: PlainLabel {
                    objectName: "DownloadStatusManageLabel"
                    text: "GERENCIAR DOWNLOADS"
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                    font.letterSpacing: 0.6
                    color: box.hovered ? Theme.text_bright : Theme.text_muted
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Loader {
            objectName: "DownloadStatusProgressBarLoader"
            active: box.busy
            y: 34
            sourceComponent: Rectangle {
                objectName: "DownloadStatusProgressBar"
                width: box.fill_width
                height: 2
                color: box.download_paused ? Theme.warning : Theme.accent
            }
        }
    }
}
