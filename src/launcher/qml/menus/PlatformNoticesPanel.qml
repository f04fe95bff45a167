import QtQuick
import Halvenport
import Halvenport.Launcher
import Halvenport.Store

// The drop-down of platform notices (open_menu 6): the title, a divider, and the list or the loading /
// empty line. Opening it makes the window load the notices; the panel only shows the window's rows.
InboxPanelFrame {
    id: panel
    objectName: "platformNoticesPanel"

    required property MainWindowState win
    required property StoreState store
    property real window_width: 0
    readonly property int count: win.top_bar.notice_rows.count

    // A notice naming a game was clicked: close the panel, then open the game's store page. The id is
    // copied first, as closing destroys the panel and its rows.
    function open_notice_game(game_id) {
        const w = panel.win
        const store = panel.store
        w.open_menu = 0
        store.open_store_game_details(game_id)
    }

    x: window_width - 390
    y: 32
    panel_width: 340

    PlainLabel {
        objectName: "title"
        text: "Avisos da Plataforma"
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_heavy
        color: Theme.text_bright
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
    }

    Rectangle {
        objectName: "divider"
        implicitHeight: 1
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        color: Theme.control
    }

    Loader {
        objectName: "emptyStateLoader"
        active: panel.count === 0
        BoxLayout.minimum: 48
        BoxLayout.maximum: 48
        sourceComponent: InboxEmptyState {
            objectName: "platformNoticesEmptyState"
            loading: panel.win.top_bar.inbox_loading
            error_text: panel.win.top_bar.inbox_error
            empty_text: "Nenhum aviso no momento."
        }
    }

    Loader {
        objectName: "listLoader"
        active: panel.count > 0
        BoxLayout.minimum: item ? (item as Item).height : 0
        BoxLayout.maximum: item ? (item as Item).height : 0
        sourceComponent: PlatformNoticesList {
            model: panel.win.top_bar.notice_rows
            onGame_activated: game_id => panel.open_notice_game(game_id)
        }
    }
}
