import QtQuick
import Halvenport
import Halvenport.Library

// The selected game's detail view: a 52 px header, a scrolling body (banner, information column and
// action card, then install panel, achievements and about beside the hub and statistics cards) and a
// 96 px bottom bar with the progress bar, the status lines, the cancel button and the primary button.
// It reads the library state's selected game and raises its callbacks.
Item {
    id: detail
    objectName: "gameDetailPage"

    required property LibraryState library
    required property DownloadsState downloads
    // The platform the launcher runs on, for the not-released notice.
    required property string platform_label
    // Whether the achievements list shows every row; the library page keeps it across games.
    property bool achievements_expanded: false
    signal toggle_achievements()
    // Opens a page of the main window with its reloads.
    signal open_page(int page)
    // Checks for a launcher update, or installs the one found.
    signal start_launcher_update()

    readonly property bool installed: library.selected_game_installed
    readonly property bool action_enabled: library.selected_game_action_enabled
    readonly property string action_key: library.selected_game_action
    readonly property string version_text: library.selected_game_version
    readonly property string studio_line: {
        const studio = library.selected_game_developer
        return (studio.length > 0 ? "Estúdio: " + studio + " • " : "") + "Versão: " + version_text
    }
    // Installed, but a check found files damaged: not ready until repaired.
    readonly property bool needs_repair: installed && library.selected_game_needs_repair
    readonly property string pill_text: needs_repair ? "PRECISA DE REPARO"
                                        : installed ? "INSTALADO & PRONTO" : "PRONTO PARA INSTALAR"
    readonly property color pill_color: needs_repair ? Theme.warning : installed ? Theme.success : Theme.accent_text
    readonly property color pill_border: needs_repair ? Theme.warning : installed ? Theme.success : Theme.accent
    readonly property color pill_background: needs_repair ? Theme.warning_wash
                                             : installed ? Theme.success_wash : Theme.accent_wash
    readonly property string situation_text: installed ? "Instalado" : "Não instalado"
    readonly property color situation_color: installed ? Theme.success : Theme.danger_text
    readonly property string version_value: version_text.length > 0 ? version_text : "—"
    readonly property string folder_value: library.library_folder_label.length > 0 ? library.library_folder_label : "—"
    readonly property bool hero_loaded: library.selected_game_hero.width > 0
    readonly property bool cover_loaded: library.selected_game_cover.width > 0

    // The primary button's fill for its action, at rest and under the pointer.
    readonly property color action_fill: !action_enabled ? Theme.control
                                         : action_key === "play" ? Theme.success
                                         : action_key === "download" ? Theme.accent_strong
                                         : action_key === "cancel" ? Theme.danger : Theme.control_hover
    readonly property color action_hover_fill: !action_enabled || action_key === "play" || action_key === "cancel"
                                               ? action_fill
                                               : action_key === "download" ? Theme.accent : Theme.border_strong

    // --- header bar
    Rectangle {
        id: header
        objectName: "header"
        width: parent.width
        height: 52
        color: Theme.surface

        Row {
            x: 24
            height: 52
            spacing: 12
            PlainLabel {
                objectName: "headerTitle"
                // A long title is shortened before it reaches "Verificar Updates".
                width: Math.max(0, Math.min(implicitWidth, header.width - 24 - 12 - version_chip.width - 24
                                                           - updates_button.width - 24))
                height: 52
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                text: detail.library.selected_game_title
                font.pixelSize: Theme.font_heading
                font.weight: Theme.weight_heavy
                color: Theme.text_bright
            }
            Rectangle {
                id: version_chip
                objectName: "versionChip"
                anchors.verticalCenter: parent.verticalCenter
                width: chip_text.implicitWidth + 16
                height: chip_text.implicitHeight + 6
                radius: Theme.radius_small
                color: Theme.control
                PlainLabel {
                    id: chip_text
                    objectName: "versionChipText"
                    anchors.centerIn: parent
                    text: detail.version_text
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_semibold
                    color: Theme.text_muted
                }
            }
        }
        Rectangle {
            id: updates_button
            objectName: "checkUpdatesButton"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: updates_label.implicitWidth + 24
            height: 30
            radius: Theme.radius_small
            color: updates_area.containsMouse ? Theme.control_hover : Theme.control
            Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
            MouseArea {
                id: updates_area
                objectName: "area"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: detail.start_launcher_update()
            }
            PlainLabel {
                id: updates_label
                anchors.centerIn: parent
                text: "Verificar Updates"
                font.pixelSize: Theme.font_body
                color: Theme.text
            }
        }
    }

    // --- scrolling body
    GradientRect {
        id: body
        objectName: "body"
        y: 52
        width: parent.width
        height: Math.max(0, parent.height - 52 - 96)
        angle: 180
        start_color: Theme.surface
        end_color: Theme.surface_deep
        clip: true

        HpScrollView {
            id: scroll
            objectName: "scroll"
            anchors.fill: parent
            // The page is as wide as the view: it scrolls only down.
            contentWidth: scroll.availableWidth
            contentHeight: content.height

            Column {
                id: content
                objectName: "content"
                width: scroll.availableWidth
                spacing: 24
                bottomPadding: 24
                readonly property real inner_width: Math.max(0, width - 64)
                // The information column widens, down to the action card's 260 px, so that the
                // compatibility row and the manage bar stay on one line; short of that they wrap.
                readonly property real info_minimum: Math.max(compatibility_row.one_line_width,
                                                              manage_slot.item ? (manage_slot.item as GameManageMenu).one_line_width : 0)
                readonly property real side_width: Math.max(260, Math.min((inner_width - 24) * 38 / 100,
                                                                          inner_width - 24 - info_minimum))
                readonly property real main_width: Math.max(0, inner_width - 24 - side_width)

                Loader {
                    objectName: "slot0PartA"
                    active: detail.hero_loaded
                    width: parent.width
                    sourceComponent: Item {
                        height: 260
                        clip: true
                        RoundedImage {
                            anchors.fill: parent
                            radius: 0
                            fill_mode: RoundedImage.Cover
                            source: detail.library.selected_game_hero.url
                            Accessible.role: Accessible.Graphic
                        }
                    }
                }
                Item { width: 1; height: detail.hero_loaded ? 0 : 8 }

                // Top row: information column and action card.
                Row {
                    objectName: "topRow"
                    x: 32
                    spacing: 24
                    Column {
                        id: info_column
                        objectName: "infoColumn"
                        width: content.main_width
                        spacing: 14
                        // Out of the column while the banner shows: an unloaded slot keeps the title's
                        // last height, and the column its spacing.
                        Loader {
                            objectName: "slot1PartB"
                            active: !detail.hero_loaded
                            visible: active
                            sourceComponent: GameDetailPartB { library: detail.library }
                        }
                        PlainLabel {
                            objectName: "description"
                            width: parent.width
                            text: detail.library.selected_game_description
                            wrapMode: Text.WordWrap
                            font.pixelSize: Theme.font_large
                            color: Theme.text_muted
                        }
                        Flow {
                            id: compatibility_row
                            objectName: "compatibilityRow"
                            width: parent.width
                            spacing: 10
                            readonly property real one_line_width: compatibility_label.width + badge_windows.width
                                                                   + badge_linux.width + badge_macos_slot.width
                                                                   + playtime_chip.width + 4 * spacing
                            PlainLabel {
                                id: compatibility_label
                                objectName: "compatibilityLabel"
                                height: 24
                                verticalAlignment: Text.AlignVCenter
                                text: "Compatibilidade:"
                                font.pixelSize: Theme.font_body
                                font.weight: Theme.weight_semibold
                                color: Theme.text_dim
                            }
                            PlatformBadge {
                                id: badge_windows
                                objectName: "badgeWindows"
                                label: "WINDOWS"
                                show_icon: true
                                icon: "qrc:/Halvenport/icons/windows.svg"
                                active: detail.library.selected_game_supports_windows
                            }
                            PlatformBadge {
                                id: badge_linux
                                objectName: "badgeLinux"
                                label: "LINUX"
                                show_icon: true
                                icon: "qrc:/Halvenport/icons/linux.svg"
                                active: detail.library.selected_game_supports_linux
                            }
                            // The play-time chip stands 4 px further off; the extra room trails the
                            // badge, so a chip wrapped onto the next line starts at its edge.
                            Item {
                                id: badge_macos_slot
                                width: badge_macos.width + 4
                                height: badge_macos.height
                                PlatformBadge {
                                    id: badge_macos
                                    objectName: "badgeMacos"
                                    label: "MACOS"
                                    show_icon: true
                                    icon: "qrc:/Halvenport/icons/apple.svg"
                                    active: detail.library.selected_game_supports_macos
                                }
                            }
                            Rectangle {
                                id: playtime_chip
                                objectName: "playtimeChip"
                                width: playtime_row.implicitWidth + 16
                                height: 24
                                radius: Theme.radius_small
                                color: Theme.surface_raised
                                border.width: 1
                                border.color: Theme.border_strong
                                Row {
                                    id: playtime_row
                                    x: 8
                                    height: 24
                                    spacing: 6
                                    SvgIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 12
                                        height: 12
                                        source: "qrc:/Halvenport/icons/clock.svg"
                                        color: Theme.text_muted
                                        Accessible.role: Accessible.Graphic
                                    }
                                    PlainLabel {
                                        objectName: "playtimeText"
                                        height: 24
                                        verticalAlignment: Text.AlignVCenter
                                        text: detail.library.selected_game_last_played
                                        font.pixelSize: Theme.font_small
                                        font.weight: Theme.weight_semibold
                                        color: Theme.text_muted
                                    }
                                }
                            }
                        }
                        Loader {
                            objectName: "slot2NotReleasedNotice"
                            active: !detail.library.selected_game_version_available
                            width: parent.width
                            sourceComponent: GamePlatformNotReleasedNotice { platform_label: detail.platform_label }
                        }
                        Loader {
                            id: manage_slot
                            objectName: "slot3ManageMenu"
                            active: detail.library.selected_game_version_available
                            width: parent.width
                            sourceComponent: GameManageMenu { library: detail.library }
                        }
                    }

                    // Action card.
                    GradientRect {
                        objectName: "actionCard"
                        width: content.side_width
                        height: card_column.height + 32
                        angle: 135
                        start_color: Theme.surface_raised
                        end_color: Theme.surface
                        border_width: 1
                        border_color: Theme.border
                        radius: Theme.radius_card
                        clip: true
                        Column {
                            id: card_column
                            x: 16
                            y: 16
                            width: parent.width - 32
                            height: detail.cover_loaded ? 250 : 210
                            spacing: 12
                            topPadding: (height - (image_slot.height + 24 + studio_line.height + 24)) / 2
                            Item {
                                id: image_slot
                                width: parent.width
                                height: detail.cover_loaded ? 126 : 58
                                Loader {
                                    objectName: "slot4PartC"
                                    active: detail.cover_loaded
                                    anchors.fill: parent
                                    sourceComponent: Item {
                                        RoundedImage {
                                            x: Math.max(0, parent.width - 84) / 2
                                            width: 84
                                            height: 126
                                            radius: Theme.radius_medium
                                            fill_mode: RoundedImage.Cover
                                            source: detail.library.selected_game_cover.url
                                            Accessible.role: Accessible.Graphic
                                        }
                                    }
                                }
                                Loader {
                                    objectName: "slot5IconButton"
                                    active: !detail.cover_loaded
                                    sourceComponent: SvgIcon {
                                        objectName: "coverPlaceholder"
                                        width: 58
                                        height: 58
                                        source: "qrc:/Halvenport/icons/gamepad.svg"
                                        color: Theme.text_muted
                                        Accessible.role: Accessible.Graphic
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "statusPill"
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: pill_row.implicitWidth + 20
                                height: 24
                                radius: Theme.radius_card
                                color: detail.pill_background
                                border.width: 1
                                border.color: detail.pill_border
                                Row {
                                    id: pill_row
                                    x: 10
                                    height: 24
                                    spacing: 6
                                    SvgIcon {
                                        objectName: "pillIcon"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 10
                                        height: 10
                                        source: detail.needs_repair ? "qrc:/Halvenport/icons/warning.svg"
                                                : detail.installed ? "qrc:/Halvenport/icons/check-pill.svg"
                                                                   : "qrc:/Halvenport/icons/download.svg"
                                        color: detail.pill_color
                                        Accessible.role: Accessible.Graphic
                                    }
                                    PlainLabel {
                                        objectName: "pillText"
                                        height: 24
                                        verticalAlignment: Text.AlignVCenter
                                        text: detail.pill_text
                                        font.pixelSize: Theme.font_tiny
                                        font.weight: Theme.weight_heavy
                                        color: detail.pill_color
                                    }
                                }
                            }
                            PlainLabel {
                                id: studio_line
                                objectName: "studioLine"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: detail.studio_line
                                font.pixelSize: Theme.font_small
                                color: Theme.text_dim
                            }
                        }
                    }
                }

                // Bottom row: install panel, achievements and about beside the hub and statistics.
                Row {
                    objectName: "bottomRow"
                    x: 32
                    spacing: 24
                    Column {
                        objectName: "mainColumn"
                        width: content.main_width
                        spacing: 16
                        GameInstallPanel {
                            width: parent.width
                            situation_text: detail.situation_text
                            situation_color: detail.situation_color
                            version_value: detail.version_value
                            folder_value: detail.folder_value
                        }
                        Loader {
                            objectName: "slot6Achievements"
                            active: detail.library.achievements_total > 0
                            width: parent.width
                            sourceComponent: GameAchievementsSection {
                                library: detail.library
                                expanded: detail.achievements_expanded
                                onToggle_expanded: detail.toggle_achievements()
                            }
                        }
                        Loader {
                            objectName: "slot7About"
                            active: detail.library.selected_game_description !== ""
                            width: parent.width
                            sourceComponent: GameAboutSection { library: detail.library }
                        }
                    }
                    Column {
                        objectName: "sideColumn"
                        width: content.side_width
                        spacing: 16
                        GameHubCard {
                            width: parent.width
                            onOpen_page: index => detail.open_page(index)
                        }
                        GameStatsCard {
                            width: parent.width
                            playtime: detail.library.selected_game_last_played
                        }
                    }
                }
            }
        }
    }

    // --- bottom bar
    Rectangle {
        id: bottom_bar
        objectName: "bottomBar"
        y: parent.height - 96
        width: parent.width
        height: 96
        color: Theme.surface

        Loader {
            objectName: "slot8PartD"
            active: detail.downloads.show_download_progress
            x: 24
            y: 10
            width: Math.max(0, detail.width - 48)
            height: 8
            sourceComponent: GameDetailPartD { progress: detail.downloads.download_progress }
        }

        Item {
            objectName: "statusRow"
            x: 24
            width: Math.max(0, detail.width - 48)
            y: detail.downloads.show_download_progress ? 26 : 10
            height: 96 - y - 12

            // Long status lines are shortened before they reach the buttons.
            Column {
                objectName: "statusColumn"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - button_group.width - 24)
                spacing: 4
                PlainLabel {
                    objectName: "statusTitle"
                    width: parent.width
                    elide: Text.ElideRight
                    text: detail.library.status_text
                    font.pixelSize: Theme.font_title
                    font.weight: Theme.weight_semibold
                    color: Theme.text_bright
                }
                Loader {
                    objectName: "slot9PartE"
                    active: detail.library.status_detail_text !== ""
                    width: parent.width
                    sourceComponent: PlainLabel {
                        objectName: "statusDetail"
                        elide: Text.ElideRight
                        text: detail.library.status_detail_text
                        font.pixelSize: Theme.font_body
                        color: Theme.text_muted
                    }
                }
            }

            Row {
                id: button_group
                objectName: "buttonGroup"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Loader {
                    objectName: "slot10CancelButton"
                    active: detail.library.selected_game_has_download
                    sourceComponent: GameDownloadCancelButton {
                        onClicked: detail.downloads.cancel_game_download(detail.library.selected_game_id)
                    }
                }
                Rectangle {
                    id: primary
                    objectName: "primaryButton"
                    width: Math.max(150, primary_label.implicitWidth + 48)
                    height: 48
                    radius: Theme.radius_medium
                    color: primary_area.containsMouse ? detail.action_hover_fill : detail.action_fill
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }
                    MouseArea {
                        id: primary_area
                        objectName: "area"
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: detail.action_enabled
                        cursorShape: detail.action_enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: detail.library.run_game_action()
                    }
                    PlainLabel {
                        id: primary_label
                        objectName: "primaryLabel"
                        anchors.centerIn: parent
                        text: detail.library.selected_game_action_label
                        font.pixelSize: Theme.font_title
                        font.weight: Theme.weight_bold
                        color: detail.action_enabled ? Theme.text_bright : Theme.text_dim
                    }
                }
            }
        }
    }
}
