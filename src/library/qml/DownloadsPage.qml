import QtQuick
import Halvenport
import Halvenport.Library

// The downloads page: one scrolling column of blocks (summary card, the download in progress or the
// empty state, the queue, the recently completed games). Every text comes ready-made from the window;
// the page only swaps empty rates and sizes for their zero texts and decides which blocks exist.
Item {
    id: downloads_page
    objectName: "downloadsPage"
    required property DownloadsState downloads
    required property LibraryState library
    // The window's inset of the page content at its sides.
    required property real content_inset

    // Shows the library page.
    signal open_library()

    // The texts the blocks show.
    readonly property DownloadTexts texts: DownloadTexts {
        downloads: downloads_page.downloads
    }

    readonly property bool download_shown: downloads.download_active || downloads.download_paused
    readonly property real side_margin: Math.max(content_inset, 24)

    function play_game(game_id) {
        library.select_game(game_id)
        open_library()
        library.run_game_action()
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: Theme.surface
    }

    HpScrollView {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: Math.max(availableWidth, column.minimum_width)
        contentHeight: Math.max(availableHeight, column.minimum_height, column.implicitHeight)
        clip: true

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
                downloads: downloads_page.downloads
                texts: downloads_page.texts
            }
            Loader {
                objectName: "inProgressLoader"
                active: downloads_page.download_shown
                sourceComponent: DownloadsInProgressSection {
                    downloads: downloads_page.downloads
                    texts: downloads_page.texts
                }
            }
            Loader {
                objectName: "emptyStateLoader"
                active: !downloads_page.download_shown && downloads_page.downloads.download_queue_count === 0
                BoxLayout.minimum: 180
                BoxLayout.maximum: 180
                sourceComponent: DownloadsEmptyState { onOpen_library: downloads_page.open_library() }
            }
            Loader {
                objectName: "queueLoader"
                active: downloads_page.downloads.download_queue_count > 0
                sourceComponent: DownloadsQueueSection { downloads: downloads_page.downloads }
            }
            Loader {
                objectName: "completedLoader"
                active: downloads_page.downloads.completed_download_count > 0
                sourceComponent: DownloadsCompletedSection {
                    downloads: downloads_page.downloads
                    onPlay_game: game_id => downloads_page.play_game(game_id)
                }
            }
        }
    }
}
