import QtQml
import Halvenport.Library

// The downloads page's texts as its blocks show them: empty rates and sizes read as their zero
// texts, and the remaining time gives way to the phase while verifying, decompressing, paused or done.
QtObject {
    required property DownloadsState downloads

    readonly property string network_rate_text: downloads.download_network_rate === "" ? "0 B/s" : downloads.download_network_rate
    readonly property string peak_network_rate_text: downloads.download_peak_rate === "" ? "0 B/s" : downloads.download_peak_rate
    readonly property string disk_rate_text: downloads.download_disk_rate === "" ? "0 B/s" : downloads.download_disk_rate
    readonly property string downloaded_size_text: downloads.download_done_size === "" ? "0 B" : downloads.download_done_size
    readonly property string total_size_text: downloads.download_total_size === "" ? "0 B" : downloads.download_total_size
    readonly property string game_title_text: downloads.download_game_name
    readonly property string status_line_text: downloads.download_status_line
    readonly property string detail_line_text: downloads.download_detail_line
    readonly property string eta_text: downloads.download_phase_text !== "" ? downloads.download_phase_text : downloads.download_eta_text
}
