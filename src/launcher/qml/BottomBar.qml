import QtQuick
import Halvenport
import Halvenport.Launcher

// The 50 px strip along the bottom of the main window on every page: the add-game button, the
// download box and the friends button with the friend count. It reports clicks; the main
// window switches pages and reaches the handlers.
Rectangle {
    id: bar

    property real download_progress: 0
    property string download_rate_text
    property string download_game_name
    property bool download_active: false
    property bool download_paused: false
    property bool download_interrupted: false
    property bool downloads_page_active: false
    property int friends_count: 0

    signal add_game()
    signal open_downloads()
    signal open_friends()

    readonly property real minimum_width: add_game_button.minimum_width + 320 + friends_button.minimum_width + 32

    implicitWidth: row.implicitWidth
    implicitHeight: 50
    color: Theme.surface

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.control
    }

    BoxLayout {
        id: row
        anchors.fill: parent
        left_padding: 16
        right_padding: 16
        spacing: 0
        alignment: BoxLayout.SpaceBetween

        Rectangle {
            id: add_game_button
            objectName: "addGameButton"
            readonly property bool hovered: add_area.containsMouse
            readonly property color text_color: hovered ? Theme.text_bright : Theme.text_muted
            readonly property real minimum_width: add_row.minimum_width
            implicitWidth: add_row.implicitWidth
            implicitHeight: 34
            BoxLayout.minimum: add_row.minimum_width
            BoxLayout.fill_cross: false
            radius: Theme.radius_medium
            color: hovered ? Theme.control : "transparent"
            Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

            MouseArea {
                id: add_area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.add_game()
            }
            BoxLayout {
                id: add_row
                anchors.fill: parent
                left_padding: 12
                right_padding: 12
                spacing: 8
                alignment: BoxLayout.Center

                PlainLabel {
                    BoxLayout.minimum: implicitWidth
                    text: "+"
                    font.pixelSize: Theme.font_large
                    font.weight: Theme.weight_heavy
                    color: add_game_button.text_color
                    verticalAlignment: Text.AlignVCenter
                }
                PlainLabel {
                    objectName: "addGameLabel"
                    BoxLayout.minimum: implicitWidth
                    text: "ADICIONAR UM JOGO"
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_bold
                    font.letterSpacing: 0.6
                    color: add_game_button.text_color
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Item {
            id: download_cell
            objectName: "downloadCell"
            implicitWidth: Math.max(320, download_box.implicitWidth)
            BoxLayout.minimum: 320

            // As wide as the cell allows up to its own wish, never under 320 px, centred.
            DownloadStatusWidget {
                id: download_box
                objectName: "downloadStatusWidget"
                x: Math.max(download_cell.width - width, 0) / 2
                y: 7
                download_box_width: Math.max(320, Math.min(download_cell.width, implicitWidth))
                download_game_name: bar.download_game_name
                download_progress: bar.download_progress
                download_rate_text: bar.download_rate_text
                download_active: bar.download_active
                download_paused: bar.download_paused
                download_interrupted: bar.download_interrupted
                downloads_page_active: bar.downloads_page_active
                onOpen_downloads: bar.open_downloads()
            }
        }

        Rectangle {
            id: friends_button
            objectName: "friendsButton"
            readonly property bool hovered: friends_area.containsMouse
            readonly property real minimum_width: friends_row.minimum_width
            implicitWidth: friends_row.implicitWidth
            implicitHeight: 34
            BoxLayout.minimum: friends_row.minimum_width
            BoxLayout.fill_cross: false
            radius: Theme.radius_medium
            color: hovered ? Theme.control : "transparent"
            Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

            MouseArea {
                id: friends_area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.open_friends()
            }
            BoxLayout {
                id: friends_row
                anchors.fill: parent
                left_padding: 12
                right_padding: 12
                spacing: 8
                alignment: BoxLayout.Center

                SvgIcon {
                    objectName: "friendsIcon"
                    implicitWidth: 16
                    implicitHeight: 16
                    BoxLayout.minimum: 16
                    BoxLayout.maximum: 16
                    BoxLayout.fill_cross: false
                    source: "qrc:/Halvenport/icons/friends.svg"
                    color: friends_button.hovered ? Theme.accent_text : Theme.text_muted
                }
                PlainLabel {
                    objectName: "friendsLabel"
                    BoxLayout.minimum: implicitWidth
                    text: "AMIGOS E CONVERSAS"
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_bold
                    font.letterSpacing: 0.6
                    color: friends_button.hovered ? Theme.text_bright : Theme.text_muted
                    verticalAlignment: Text.AlignVCenter
                }
                Loader {
                    objectName: "friendCountBadgeLoader"
                    active: bar.friends_count > 0
                    BoxLayout.minimum: 20
                    BoxLayout.fill_cross: false
                    sourceComponent: FriendCountBadge {
                        objectName: "friendCountBadge"
                        count: bar.friends_count
                    }
                }
            }
        }
    }
}
