import QtQuick
import Halvenport

// The downloads page's first block: title, status subtitle and the pause and resume button, then the
// network rate (with the peak), disk rate, total progress and remaining time.
Rectangle {
    id: card
    objectName: "downloadsSummaryCard"
    required property var page
    readonly property MainWindowState win: page.win
    readonly property bool active: win.download_active
    readonly property bool paused: win.download_paused
    readonly property bool peak_shown: (active || paused) && page.peak_network_rate_text !== "0 B/s"
                                       && page.peak_network_rate_text !== ""

    readonly property string subtitle_text: active ? "Download e instalação em andamento" : "Todos os jogos estão atualizados"
    readonly property string network_text: active ? page.network_rate_text : "0 B/s"
    readonly property string disk_text: active ? page.disk_rate_text : "0 B/s"
    readonly property string progress_text: active || paused ? page.downloaded_size_text + " de " + page.total_size_text
                                                              : "0 B / 0 B"
    readonly property string time_text: paused ? "Pausado" : active ? (page.eta_text === "" ? "Calculando..." : page.eta_text)
                                                                    : "--"

    implicitHeight: content.implicitHeight
    implicitWidth: content.implicitWidth
    color: "#1b1b1b"
    border.width: 1
    border.color: "#262626"
    radius: 8

    BoxLayout {
        id: content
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
                spacing: 12
                Rectangle {
                    objectName: "iconBadge"
                    implicitWidth: 36
                    implicitHeight: 36
                    BoxLayout.minimum: 36
                    BoxLayout.maximum: 36
                    BoxLayout.fill_cross: false
                    BoxLayout.cross_alignment: Qt.AlignVCenter
                    color: "#261d4ed8"
                    border.width: 1
                    border.color: "#663b82f6"
                    radius: 6
                    SvgIcon {
                        objectName: "downloadIcon"
                        x: 9
                        y: 9
                        width: 18
                        height: 18
                        source: "qrc:/Halvenport/icons/download.svg"
                        color: "#60a5fa"
                        Accessible.role: Accessible.Graphic
                    }
                }
                BoxLayout {
                    objectName: "titleColumn"
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Center
                    spacing: 2
                    Text {
                        objectName: "title"
                        text: "GERENCIADOR DE DOWNLOADS"
                        font.pixelSize: 16
                        font.weight: 900
                        font.letterSpacing: 0.5
                        color: "#ffffff"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "subtitle"
                        text: card.subtitle_text
                        font.pixelSize: 12
                        color: card.active ? "#60a5fa" : "#a3a3a3"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            Loader {
                objectName: "pauseButtonLoader"
                active: card.active || card.paused
                BoxLayout.fill_cross: false
                BoxLayout.cross_alignment: Qt.AlignVCenter
                sourceComponent: DownloadPauseButton {
                    paused: card.paused
                    onClicked: card.page.toggle_pause()
                }
            }
        }

        Rectangle {
            objectName: "rule"
            implicitHeight: 1
            BoxLayout.minimum: 1
            BoxLayout.maximum: 1
            color: "#222222"
        }

        BoxLayout {
            objectName: "statsRow"
            orientation: BoxLayout.Horizontal
            spacing: 24

            DownloadStatCell {
                objectName: "networkCell"
                caption: "TAXA DE REDE"
                value_text: card.network_text
                value_color: card.active ? "#60a5fa" : "#d9d9d9"
                peak_text: card.peak_shown ? "• Pico: " + card.page.peak_network_rate_text : ""
            }
            Rectangle { implicitWidth: 1; BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: "#222222" }
            DownloadStatCell {
                objectName: "diskCell"
                caption: "TAXA DE DISCO"
                value_text: card.disk_text
            }
            Rectangle { implicitWidth: 1; BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: "#222222" }
            DownloadStatCell {
                objectName: "progressCell"
                caption: "PROGRESSO TOTAL"
                value_text: card.progress_text
            }
            Rectangle { implicitWidth: 1; BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: "#222222" }
            DownloadStatCell {
                objectName: "timeCell"
                caption: "TEMPO RESTANTE"
                value_text: card.time_text
                value_color: card.paused ? "#f59e0b" : "#d9d9d9"
            }
        }
    }
}
