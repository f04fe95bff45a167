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
    // Rounded to the nearest whole percent, halves away from zero; not clamped.
    readonly property string percent_text: {
        const n = download_progress * 100
        const rounded = isFinite(n) ? Math.sign(n) * Math.round(Math.abs(n)) : 0
        return "• " + (rounded === 0 ? 0 : rounded) + "%"
    }
    readonly property string title_text: (download_paused ? "PAUSADO: " : "BAIXANDO: ") + download_game_name
    readonly property color state_color: download_paused ? "#f59e0b" : "#60a5fa"

    // The box asks for its content's width plus 16 px on each side.
    implicitWidth: content.implicitWidth
    width: download_box_width
    height: 36
    radius: 6
    border.width: 1
    border.color: busy ? Hp.rgba("#1d4ed887") : downloads_page_active ? Hp.rgba("#3b82f687") : "#262626"
    color: downloads_page_active || hovered ? "#222222" : "#151515"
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
                color: box.download_paused ? Hp.rgba("#f59e0b21") : Hp.rgba("#1d4ed833")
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
                color: box.download_paused ? "#f59e0b" : box.download_active ? "#60a5fa"
                                                       : box.hovered ? "#ffffff" : "#a3a3a3"
            }
            Loader {
                objectName: "DownloadStatusActiveLoader"
                active: box.busy
                BoxLayout.minimum: implicitWidth
                sourceComponent: BoxLayout {
                    objectName: "DownloadStatusActive"
                    spacing: 8
                    alignment: BoxLayout.Center

                    Text {
                        objectName: "downloadTitle"
                        BoxLayout.minimum: Math.ceil(implicitWidth)
                        BoxLayout.preferred: Math.ceil(implicitWidth)
                        text: box.title_text
                        font.pixelSize: 11
                        font.weight: 800
                        color: box.state_color
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "downloadPercent"
                        BoxLayout.minimum: Math.ceil(implicitWidth)
                        BoxLayout.preferred: Math.ceil(implicitWidth)
                        text: box.percent_text
                        font.pixelSize: 11
                        font.weight: 800
                        color: "#ffffff"
                        verticalAlignment: Text.AlignVCenter
                    }
                    Loader {
                        objectName: "DownloadStatusRateLoader"
                        active: box.download_active && box.download_rate_text !== ""
                        BoxLayout.minimum: implicitWidth
                        sourceComponent: Text {
                            objectName: "DownloadStatusRate"
                            text: "(" + box.download_rate_text + ")"
                            font.pixelSize: 10
                            color: "#a3a3a3"
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
            Loader {
                objectName: "DownloadStatusManageLabelLoader"
                active: !box.busy
                BoxLayout.minimum: implicitWidth
                sourceComponent: Text {
                    objectName: "DownloadStatusManageLabel"
                    text: "GERENCIAR DOWNLOADS"
                    font.pixelSize: 11
                    font.weight: 800
                    font.letterSpacing: 0.6
                    color: box.hovered ? "#ffffff" : "#a3a3a3"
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
                color: box.download_paused ? "#f59e0b" : "#3b82f6"
            }
        }
    }
}
