import QtQuick
import Halvenport

// The library page: a 240 px list column ("SUA BIBLIOTECA" and one row per owned game) and the
// detail area (the selected game's detail page, or the empty state without games). Right-click
// menus of the rows float above both. Every request goes to the window's callbacks.
Item {
    id: library_page
    objectName: "libraryPage"

    required property MainWindowState win

    width: win.page_area_width
    height: win.page_area_height

    // The options menu of a right-clicked row.
    property bool options_menu_open: false
    property string options_menu_game_id: ""
    property string options_menu_game_name: ""
    property bool options_menu_game_available: true
    property bool options_menu_game_installed: false
    property real options_menu_x: 210
    property real options_menu_y: 50
    // Whether the achievements list shows every row; kept while the page lives, across games.
    property bool achievements_expanded: false

    // Texts of the selected game for the detail children.
    readonly property string library_folder_label: win.library_folder_label
    readonly property string selected_game_description: win.selected_game_description
    readonly property string selected_game_last_played: win.selected_game_last_played
    readonly property string selected_game_title: win.selected_game_title
    readonly property string selected_game_version: win.selected_game_version
    readonly property string status_text: win.status_text
    readonly property string status_detail_text: win.status_detail_text

    // The page's callbacks: each raises the window's callback of the same meaning.
    function run_game_action() { win.run_game_action() }
    function cancel_download() { win.cancel_download() }
    function start_launcher_update() { win.start_launcher_update() }
    function open_game_folder() { win.open_game_folder() }
    function open_move_install(game_id) { win.open_move_install(game_id) }
    function open_game_properties(game_id) { win.open_game_properties(game_id) }
    function select_game(game_id) { win.select_game(game_id) }
    function navigate_to_page(index) { win.refresh_all(index) }
    function uninstall_game() { win.uninstall_game() }
    function check_game_files() { win.check_game_files() }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: "#151515"

        BoxLayout {
            objectName: "columns"
            anchors.fill: parent
            alignment: BoxLayout.Stretch

            Rectangle {
                objectName: "listColumn"
                BoxLayout.minimum: 240
                BoxLayout.maximum: 240
                BoxLayout.preferred: 240
                color: "#151515"

                BoxLayout {
                    objectName: "list"
                    anchors.fill: parent
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Stretch
                    top_padding: 16
                    bottom_padding: 16
                    left_padding: 16
                    right_padding: 16
                    spacing: 12

                    Text {
                        objectName: "header"
                        BoxLayout.minimum: implicitHeight
                        text: "SUA BIBLIOTECA"
                        font.pixelSize: 11
                        font.weight: 800
                        color: "#6f6f6f"
                        maximumLineCount: 1
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Loader {
                        objectName: "noGamesNoticeLoader"
                        active: !library_page.win.library_has_games
                        BoxLayout.minimum: implicitHeight
                        sourceComponent: LibraryNoGamesNotice { page: library_page }
                    }
                    Repeater {
                        objectName: "rows"
                        model: library_page.win.library_games
                        delegate: LibraryGameRow {
                            required property var row
                            required property int index
                            page: library_page
                            game: row
                            row_index: index
                            BoxLayout.minimum: 48
                            BoxLayout.maximum: 48
                        }
                    }
                    Item {
                        objectName: "filler"
                        BoxLayout.minimum: 0
                        BoxLayout.preferred: 0
                        BoxLayout.stretch: 1
                    }
                }
            }

            Loader {
                objectName: "emptyStateLoader"
                active: !library_page.win.library_has_games
                BoxLayout.stretch: 1
                BoxLayout.preferred: 0
                sourceComponent: LibraryEmptyState { page: library_page }
            }
            Loader {
                objectName: "gameDetailLoader"
                active: library_page.win.library_has_games
                BoxLayout.stretch: 1
                BoxLayout.preferred: 0
                sourceComponent: GameDetailPage { page: library_page }
            }
        }

        Loader {
            objectName: "optionsMenuLoader"
            active: library_page.options_menu_open
            sourceComponent: GameOptionsMenu { page: library_page }
        }
    }
}
