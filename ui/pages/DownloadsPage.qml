import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// The downloads page: one scrolling column of blocks (summary card, the download in progress or the
// empty state, the queue, the recently completed games). Every text comes ready-made from the window;
// the page only swaps empty rates and sizes for their zero texts and decides which blocks exist.
Item {
    id: downloads_page
    objectName: "downloadsPage"
    required property MainWindowState win

    width: win.page_area_width
    height: win.page_area_height

    // Texts the blocks read instead of the window's own.
    readonly property string network_rate_text: win.download_network_rate === "" ? "0 B/s" : win.download_network_rate
    readonly property string peak_network_rate_text: win.download_peak_rate === "" ? "0 B/s" : win.download_peak_rate
    readonly property string disk_rate_text: win.download_disk_rate === "" ? "0 B/s" : win.download_disk_rate
    readonly property string downloaded_size_text: win.download_done_size === "" ? "0 B" : win.download_done_size
    readonly property string total_size_text: win.download_total_size === "" ? "0 B" : win.download_total_size
    readonly property string game_title_text: win.download_game_name
    readonly property string status_line_text: win.status_text
    readonly property string detail_line_text: win.status_detail_text
    // The remaining time, or the phase while verifying, decompressing, paused or done.
    readonly property string eta_text: win.download_phase_text !== "" ? win.download_phase_text : win.download_eta_text

    readonly property bool download_shown: win.download_active || win.download_paused
    readonly property real side_margin: Math.max(win.content_inset, 24)

    function toggle_pause() { win.pause_resume_download() }
    function cancel_download() { win.cancel_download() }
    function start_download(game_id) { win.start_queued_download(game_id) }
    function play_game(game_id) {
        win.select_game(game_id)
        win.current_page = 1
        win.run_game_action()
    }
    function open_library() { win.current_page = 1 }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: "#151515"
    }

    Flickable {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: Math.max(width, column.minimum_width)
        contentHeight: Math.max(height, column.minimum_height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        BoxLayout {
            id: column
            objectName: "column"
            width: scroll.contentWidth
            height: scroll.contentHeight
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Start
            top_padding: 24
            bottom_padding: 32
            left_padding: downloads_page.side_margin
            right_padding: downloads_page.side_margin
            spacing: 24

            DownloadsSummaryCard {
                page: downloads_page
            }
            Loader {
                objectName: "inProgressLoader"
                active: downloads_page.download_shown
                sourceComponent: DownloadsInProgressSection { page: downloads_page }
            }
            Loader {
                objectName: "emptyStateLoader"
                active: !downloads_page.download_shown && downloads_page.win.download_queue_count === 0
                BoxLayout.minimum: 180
                BoxLayout.maximum: 180
                sourceComponent: DownloadsEmptyState { page: downloads_page }
            }
            Loader {
                objectName: "queueLoader"
                active: downloads_page.win.download_queue_count > 0
                sourceComponent: DownloadsQueueSection { page: downloads_page }
            }
            Loader {
                objectName: "completedLoader"
                active: downloads_page.win.completed_download_count > 0
                sourceComponent: DownloadsCompletedSection { page: downloads_page }
            }
        }
    }
}
