import QtQuick
import Halvenport
import Halvenport.Library

// The library page: a 240 px list column ("SUA BIBLIOTECA" and one row per owned game) and the
// detail area (the selected game's detail page, or the empty state without games). Right-click
// menus of the rows float above both. Every request goes to the library state's callbacks.
Item {
    id: library_page
    objectName: "libraryPage"

    required property LibraryState library
    required property DownloadsState downloads
    // The platform the launcher runs on, for the not-released notice.
    required property string platform_label

    // Opens a page of the main window with its reloads (0 the store).
    signal open_page(int page)
    // Checks for a launcher update, or installs the one found.
    signal start_launcher_update()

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

    // Opens the options menu of a right-clicked row beside the list, selecting its game first.
    function open_options_menu(game, row_index) {
        library.select_game(game.id)
        options_menu_game_id = game.id
        options_menu_game_name = game.title
        options_menu_game_installed = game.installed
        options_menu_game_available = game.available
        options_menu_x = 210
        options_menu_y = Math.max(16, Math.min(56 * row_index + 48, height - 280))
        options_menu_open = true
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: Theme.surface

        BoxLayout {
            objectName: "columns"
            anchors.fill: parent
            alignment: BoxLayout.Stretch

            Rectangle {
                objectName: "listColumn"
                BoxLayout.minimum: 240
                BoxLayout.maximum: 240
                BoxLayout.preferred: 240
                color: Theme.surface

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

                    PlainLabel {
                        objectName: "header"
                        BoxLayout.minimum: implicitHeight
                        text: "SUA BIBLIOTECA"
                        font.pixelSize: Theme.font_small
                        font.weight: Theme.weight_heavy
                        color: Theme.text_dim
                        maximumLineCount: 1
                    }
                    Loader {
                        objectName: "noGamesNoticeLoader"
                        active: !library_page.library.library_has_games
                        BoxLayout.minimum: implicitHeight
                        sourceComponent: LibraryNoGamesNotice { onOpen_store: library_page.open_page(0) }
                    }
                    Repeater {
                        objectName: "rows"
                        model: library_page.library.library_games
                        delegate: LibraryGameRow {
                            required property var row
                            required property int index
                            game: row
                            row_index: index
                            onSelect: {
                                library_page.options_menu_open = false
                                library_page.library.select_game(row.id)
                            }
                            onOptions_requested: library_page.open_options_menu(row, index)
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
                active: !library_page.library.library_has_games
                BoxLayout.stretch: 1
                BoxLayout.preferred: 0
                sourceComponent: LibraryEmptyState { onOpen_store: library_page.open_page(0) }
            }
            Loader {
                objectName: "gameDetailLoader"
                active: library_page.library.library_has_games
                BoxLayout.stretch: 1
                BoxLayout.preferred: 0
                sourceComponent: GameDetailPage {
                    library: library_page.library
                    downloads: library_page.downloads
                    platform_label: library_page.platform_label
                    onOpen_page: page => library_page.open_page(page)
                    onStart_launcher_update: library_page.start_launcher_update()
                    achievements_expanded: library_page.achievements_expanded
                    onToggle_achievements: library_page.achievements_expanded = !library_page.achievements_expanded
                }
            }
        }

        Loader {
            objectName: "optionsMenuLoader"
            active: library_page.options_menu_open
            sourceComponent: GameOptionsMenu {
                width: library_page.width
                height: library_page.height
                library: library_page.library
                game_id: library_page.options_menu_game_id
                game_name: library_page.options_menu_game_name
                installed: library_page.options_menu_game_installed
                menu_x: library_page.options_menu_x
                menu_y: library_page.options_menu_y
                onClose_requested: library_page.options_menu_open = false
                // Closing the menu ends the scope of its handlers, so the page is held before.
                onOpen_page: page => {
                    const host = library_page
                    host.options_menu_open = false
                    host.open_page(page)
                }
                ModalLayer { onClose_requested: library_page.options_menu_open = false }
            }
        }
    }
}
