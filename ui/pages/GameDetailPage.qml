import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// The selected game's detail view: a 52 px header, a scrolling body (banner, information column and
// action card, then install panel, achievements and about beside the hub and statistics cards) and a
// 96 px bottom bar with the progress bar, the status lines, the cancel button and the primary button.
// It reads the window's selected-game state and raises the library page's callbacks.
Item {
    id: detail
    objectName: "gameDetailPage"

    required property var page
    readonly property MainWindowState win: page ? page.win : null

    // Computed values; each falls back to its empty or negative form while the window is gone.
    readonly property bool installed: win ? win.selected_game_installed : false
    readonly property bool action_enabled: win ? win.selected_game_action_enabled : false
    readonly property string action_key: win ? win.selected_game_action : ""
    readonly property string version_text: win ? win.selected_game_version : ""
    readonly property string studio_line: {
        const studio = win ? win.selected_game_developer : ""
        return (studio.length > 0 ? "Estúdio: " + studio + " • " : "") + "Versão: " + version_text
    }
    readonly property string pill_text: installed ? "INSTALADO & PRONTO" : "PRONTO PARA INSTALAR"
    readonly property color pill_color: installed ? "#22c55e" : "#60a5fa"
    readonly property color pill_border: installed ? "#22c55e" : "#3b82f6"
    readonly property color pill_background: installed ? "#2622c55e" : "#263b82f6"
    readonly property string situation_text: installed ? "Instalado" : "Não instalado"
    readonly property color situation_color: installed ? "#22c55e" : "#f87171"
    readonly property string version_value: version_text.length > 0 ? version_text : "—"
    readonly property string folder_value: win && win.library_folder_label.length > 0 ? win.library_folder_label : "—"
    readonly property bool hero_loaded: win ? win.selected_game_hero.width > 0 : false
    readonly property bool cover_loaded: win ? win.selected_game_cover.width > 0 : false

    function action_color(hovered) {
        if (!action_enabled)
            return "#222222"
        if (action_key === "play")
            return "#22c55e"
        if (action_key === "download")
            return hovered ? "#3b82f6" : "#2563eb"
        if (action_key === "cancel")
            return "#ef4444"
        return hovered ? "#383838" : "#2b2b2b"
    }

    // --- header bar
    Rectangle {
        id: header
        objectName: "header"
        width: parent.width
        height: 52
        color: "#151515"

        Row {
            x: 24
            height: 52
            spacing: 12
            Text {
                objectName: "headerTitle"
                height: 52
                verticalAlignment: Text.AlignVCenter
                text: detail.win ? detail.win.selected_game_title : ""
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: 800
                color: "#ffffff"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                objectName: "versionChip"
                anchors.verticalCenter: parent.verticalCenter
                width: chip_text.implicitWidth + 16
                height: chip_text.implicitHeight + 6
                radius: 4
                color: "#222222"
                Text {
                    id: chip_text
                    objectName: "versionChipText"
                    anchors.centerIn: parent
                    text: detail.version_text
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: 600
                    color: "#a3a3a3"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Rectangle {
            objectName: "checkUpdatesButton"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: updates_label.implicitWidth + 24
            height: 30
            radius: 4
            color: updates_area.containsMouse ? "#2b2b2b" : "#222222"
            Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
            MouseArea {
                id: updates_area
                objectName: "area"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: detail.page.start_launcher_update()
            }
            Text {
                id: updates_label
                anchors.centerIn: parent
                text: "Verificar Updates"
                font.pixelSize: 12
                color: "#d9d9d9"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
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
        start_color: "#151515"
        end_color: "#0e0e0e"
        clip: true

        Flickable {
            id: scroll
            objectName: "scroll"
            anchors.fill: parent
            // The action card and the side column keep 260 px; narrower views scroll sideways.
            contentWidth: Math.max(scroll.width, 660)
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}

            Column {
                id: content
                objectName: "content"
                width: scroll.contentWidth
                spacing: 24
                bottomPadding: 24
                readonly property real inner_width: Math.max(0, width - 64)
                readonly property real side_width: Math.max(260, (inner_width - 24) * 38 / 100)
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
                            source: detail.win ? detail.win.selected_game_hero.url : ""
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
                        Loader {
                            objectName: "slot1PartB"
                            active: !detail.hero_loaded
                            sourceComponent: GameDetailPartB { win: detail.win }
                        }
                        Text {
                            objectName: "description"
                            width: parent.width
                            text: detail.win ? detail.win.selected_game_description : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font.pixelSize: 14
                            color: "#a3a3a3"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: detail.page.selected_game_description
                        }
                        Row {
                            objectName: "compatibilityRow"
                            spacing: 10
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Compatibilidade:"
                                font.pixelSize: 12
                                font.weight: 600
                                color: "#6f6f6f"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            PlatformBadge {
                                objectName: "badgeWindows"
                                label: "WINDOWS"
                                show_icon: true
                                icon: "qrc:/Halvenport/icons/windows.svg"
                                active: detail.win ? detail.win.selected_game_supports_windows : false
                            }
                            PlatformBadge {
                                objectName: "badgeLinux"
                                label: "LINUX"
                                show_icon: true
                                icon: "qrc:/Halvenport/icons/linux.svg"
                                active: detail.win ? detail.win.selected_game_supports_linux : false
                            }
                            PlatformBadge {
                                objectName: "badgeMacos"
                                label: "MACOS"
                                show_icon: true
                                icon: "qrc:/Halvenport/icons/apple.svg"
                                active: detail.win ? detail.win.selected_game_supports_macos : false
                            }
                            Item { width: 4; height: 1 }
                            Rectangle {
                                objectName: "playtimeChip"
                                width: playtime_row.implicitWidth + 16
                                height: 24
                                radius: 4
                                color: "#1b1b1b"
                                border.width: 1
                                border.color: "#383838"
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
                                        color: "#a3a3a3"
                                        Accessible.role: Accessible.Graphic
                                    }
                                    Text {
                                        objectName: "playtimeText"
                                        height: 24
                                        verticalAlignment: Text.AlignVCenter
                                        text: detail.win ? detail.win.selected_game_last_played : ""
                                        textFormat: Text.PlainText
                                        font.pixelSize: 11
                                        font.weight: 600
                                        color: "#a3a3a3"
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                    }
                                }
                            }
                        }
                        Loader {
                            objectName: "slot2NotReleasedNotice"
                            active: detail.win ? !detail.win.selected_game_version_available : false
                            width: parent.width
                            sourceComponent: GamePlatformNotReleasedNotice { win: detail.win }
                        }
                        Loader {
                            objectName: "slot3ManageMenu"
                            active: detail.win ? detail.win.selected_game_version_available : false
                            width: parent.width
                            sourceComponent: GameManageMenu { page: detail.page }
                        }
                    }

                    // Action card.
                    GradientRect {
                        objectName: "actionCard"
                        width: content.side_width
                        height: card_column.height + 32
                        angle: 135
                        start_color: "#1b1b1b"
                        end_color: "#151515"
                        border_width: 1
                        border_color: "#262626"
                        radius: 12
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
                                            radius: 6
                                            fill_mode: RoundedImage.Cover
                                            source: detail.win ? detail.win.selected_game_cover.url : ""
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
                                        color: "#a3a3a3"
                                        Accessible.role: Accessible.Graphic
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "statusPill"
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: pill_row.implicitWidth + 20
                                height: 24
                                radius: 12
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
                                        source: detail.installed ? "qrc:/Halvenport/icons/check-pill.svg"
                                                                 : "qrc:/Halvenport/icons/download.svg"
                                        color: detail.pill_color
                                        Accessible.role: Accessible.Graphic
                                    }
                                    Text {
                                        objectName: "pillText"
                                        height: 24
                                        verticalAlignment: Text.AlignVCenter
                                        text: detail.pill_text
                                        font.pixelSize: 10
                                        font.weight: 800
                                        color: detail.pill_color
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                    }
                                }
                            }
                            Text {
                                id: studio_line
                                objectName: "studioLine"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: detail.studio_line
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: "#6f6f6f"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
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
                            active: detail.win ? detail.win.achievements_total > 0 : false
                            width: parent.width
                            sourceComponent: GameAchievementsSection { page: detail.page }
                        }
                        Loader {
                            objectName: "slot7About"
                            active: detail.win ? detail.win.selected_game_description !== "" : false
                            width: parent.width
                            sourceComponent: GameAboutSection { page: detail.page }
                        }
                    }
                    Column {
                        objectName: "sideColumn"
                        width: content.side_width
                        spacing: 16
                        GameHubCard {
                            width: parent.width
                            onOpen_page: index => detail.page.navigate_to_page(index)
                        }
                        GameStatsCard {
                            width: parent.width
                            playtime: detail.win ? detail.win.selected_game_last_played : ""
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
        color: "#151515"

        Loader {
            objectName: "slot8PartD"
            active: detail.win ? detail.win.show_download_progress : false
            x: 24
            y: 10
            width: Math.max(0, detail.width - 48)
            height: 8
            sourceComponent: GameDetailPartD { progress: detail.win ? detail.win.download_progress : 0 }
        }

        Item {
            objectName: "statusRow"
            x: 24
            width: Math.max(0, detail.width - 48)
            y: detail.win && detail.win.show_download_progress ? 26 : 10
            height: 96 - y - 12

            Column {
                objectName: "statusColumn"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "statusTitle"
                    text: detail.win ? detail.win.status_text : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: 600
                    color: "#ffffff"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: detail.page.status_text
                }
                Loader {
                    objectName: "slot9PartE"
                    active: detail.win ? detail.win.status_detail_text !== "" : false
                    sourceComponent: Text {
                        objectName: "statusDetail"
                        text: detail.win ? detail.win.status_detail_text : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: "#a3a3a3"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: detail.page.status_detail_text
                    }
                }
            }

            Row {
                objectName: "buttonGroup"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Loader {
                    objectName: "slot10CancelButton"
                    active: detail.win ? (detail.win.download_active || detail.win.download_paused) : false
                    sourceComponent: GameDownloadCancelButton { onClicked: detail.page.cancel_download() }
                }
                Rectangle {
                    id: primary
                    objectName: "primaryButton"
                    width: Math.max(150, primary_label.implicitWidth + 48)
                    height: 48
                    radius: 6
                    color: detail.action_color(primary_area.containsMouse)
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }
                    MouseArea {
                        id: primary_area
                        objectName: "area"
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: detail.action_enabled
                        cursorShape: detail.action_enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: detail.page.run_game_action()
                    }
                    Text {
                        id: primary_label
                        objectName: "primaryLabel"
                        anchors.centerIn: parent
                        text: detail.win ? detail.win.selected_game_action_label : ""
                        font.pixelSize: 15
                        font.weight: 700
                        color: detail.action_enabled ? "#ffffff" : "#6f6f6f"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
