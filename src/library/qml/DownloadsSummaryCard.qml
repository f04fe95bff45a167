import QtQuick
import Halvenport
import Halvenport.Library

// The downloads page's first block: title, status subtitle and the pause and resume button, then the
// network rate (with the peak), disk rate, total progress and remaining time.
Rectangle {
    id: card
    objectName: "downloadsSummaryCard"
    required property DownloadsState downloads
    required property DownloadTexts texts
    readonly property bool active: downloads.download_active
    readonly property bool paused: downloads.download_paused
    readonly property bool peak_shown: (active || paused) && texts.peak_network_rate_text !== "0 B/s"
                                       && texts.peak_network_rate_text !== ""

    readonly property int queued: downloads.download_waiting_count
    readonly property int held: downloads.download_queue_count - downloads.download_waiting_count
    // Says what is there: a paused or interrupted download, or those waiting in the queue, is not "up to date";
    // only those that start by themselves are "na fila".
    readonly property string subtitle_text: active ? "Download e instalação em andamento"
                                          : paused ? (downloads.download_interrupted ? "Download interrompido"
                                                                                     : "Download pausado")
                                          : queued === 1 ? "1 download na fila"
                                          : queued > 1 ? queued + " downloads na fila"
                                          : held === 1 ? "1 download pausado"
                                          : held > 1 ? held + " downloads pausados"
                                          : "Todos os jogos estão atualizados"
    readonly property string network_text: active ? texts.network_rate_text : "0 B/s"
    readonly property string disk_text: active ? texts.disk_rate_text : "0 B/s"
    readonly property string progress_text: active || paused ? texts.downloaded_size_text + " de " + texts.total_size_text
                                                              : "0 B / 0 B"
    readonly property string time_text: paused ? "Pausado" : active ? (texts.eta_text === "" ? "Calculando..." : texts.eta_text)
                                                                    : "--"

    implicitHeight: content.implicitHeight
    implicitWidth: content.implicitWidth
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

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
                    color: Theme.accent_deep_tint
                    border.width: 1
                    border.color: Theme.accent_edge
                    radius: Theme.radius_medium
                    SvgIcon {
                        objectName: "downloadIcon"
                        x: 9
                        y: 9
                        width: 18
                        height: 18
                        source: "qrc:/Halvenport/icons/download.svg"
                        color: Theme.accent_text
                        Accessible.role: Accessible.Graphic
                    }
                }
                BoxLayout {
                    objectName: "titleColumn"
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Center
                    spacing: 2
                    PlainLabel {
                        objectName: "title"
                        text: "GERENCIADOR DE DOWNLOADS"
                        font.pixelSize: 16
                        font.weight: Theme.weight_black
                        font.letterSpacing: 0.5
                        color: Theme.text_bright
                    }
                    PlainLabel {
                        objectName: "subtitle"
                        text: card.subtitle_text
                        font.pixelSize: Theme.font_body
                        color: card.active ? Theme.accent_text : Theme.text_muted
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
                    onClicked: card.downloads.pause_resume_download()
                }
            }
        }

        Rectangle {
            objectName: "rule"
            implicitHeight: 1
            BoxLayout.minimum: 1
            BoxLayout.maximum: 1
            color: Theme.control
        }

        BoxLayout {
            objectName: "statsRow"
            orientation: BoxLayout.Horizontal
            spacing: 24

            DownloadStatCell {
                objectName: "networkCell"
                caption: "TAXA DE REDE"
                value_text: card.network_text
                value_color: card.active ? Theme.accent_text : Theme.text
                peak_text: card.peak_shown ? "• Pico: " + card.texts.peak_network_rate_text : ""
            }
            Rectangle { implicitWidth: 1; BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: Theme.control }
            DownloadStatCell {
                objectName: "diskCell"
                caption: "TAXA DE DISCO"
                value_text: card.disk_text
            }
            Rectangle { implicitWidth: 1; BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: Theme.control }
            DownloadStatCell {
                objectName: "progressCell"
                caption: "PROGRESSO TOTAL"
                value_text: card.progress_text
            }
            Rectangle { implicitWidth: 1; BoxLayout.minimum: 1; BoxLayout.maximum: 1; color: Theme.control }
            DownloadStatCell {
                objectName: "timeCell"
                caption: "TEMPO RESTANTE"
                value_text: card.time_text
                value_color: card.paused ? Theme.warning : Theme.text
            }
        }
    }
}
