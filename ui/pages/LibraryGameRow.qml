import QtQuick
import Halvenport

// One owned game in the library list: small art (or the name in tiny print while none is
// loaded), the name and the install state. Left click selects the game; right click selects it
// and opens the page's options menu beside the list.
Rectangle {
    id: row
    objectName: "libraryGameRow"

    required property var page
    // The LibraryGameItem this row shows.
    property var game
    property int row_index: 0

    implicitWidth: 208
    implicitHeight: 48
    radius: 6
    border.color: "#3b82f6"
    border.width: game.selected ? 1 : 0
    color: game.selected ? "#222222" : area.containsMouse ? "#1b1b1b" : "#00000000"
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    function open_options_menu() {
        page.select_game(game.id)
        page.options_menu_game_id = game.id
        page.options_menu_game_name = game.title
        page.options_menu_game_installed = game.status === "Instalado"
        page.options_menu_game_available = game.available
        page.options_menu_x = 210
        const area_height = page.win ? page.win.page_area_height : 0
        page.options_menu_y = Math.max(16, Math.min(56 * row_index + 48, area_height - 280))
        page.options_menu_open = true
    }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button !== Qt.LeftButton)
                return
            row.page.options_menu_open = false
            row.page.select_game(row.game.id)
        }
        onReleased: mouse => {
            if (mouse.button === Qt.RightButton)
                row.open_options_menu()
        }
    }

    BoxLayout {
        anchors.fill: parent
        left_padding: 8
        right_padding: 12
        spacing: 10

        Rectangle {
            objectName: "iconBox"
            BoxLayout.minimum: 32
            BoxLayout.maximum: 32
            BoxLayout.preferred: 0
            BoxLayout.stretch: 1
            BoxLayout.fill_cross: false
            implicitHeight: 32
            color: "#2b2b2b"
            radius: 4

            Item {
                objectName: "clip"
                width: 32
                height: 32
                clip: true

                Loader {
                    objectName: "icon"
                    active: row.game.icon.width > 0
                    sourceComponent: RoundedImage {
                        width: 32
                        height: 32
                        radius: 4
                        fill_mode: RoundedImage.Cover
                        source: row.game.icon.url
                        Accessible.role: Accessible.Graphic
                    }
                }
                Loader {
                    objectName: "namePlaceholder"
                    active: !(row.game.icon.width > 0)
                    sourceComponent: Text {
                        x: 2
                        // Centred; a name too long for the box keeps its start and loses the
                        // lines below.
                        y: Math.max(0, (32 - height) / 2)
                        width: 28
                        text: row.game.title
                        textFormat: Text.PlainText
                        font.pixelSize: 8
                        font.weight: 800
                        color: "#a3a3a3"
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }

        BoxLayout {
            objectName: "texts"
            BoxLayout.stretch: 1
            BoxLayout.minimum: 0
            BoxLayout.preferred: 0
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Center
            spacing: 2

            Text {
                objectName: "title"
                BoxLayout.minimum: implicitHeight
                text: row.game.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: row.game.selected ? 700 : 500
                color: row.game.selected ? "#ffffff" : "#d9d9d9"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "status"
                BoxLayout.minimum: implicitHeight
                text: row.game.status
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: row.game.available ? "#6f6f6f" : "#f87171"
                maximumLineCount: 1
            }
        }
    }
}
