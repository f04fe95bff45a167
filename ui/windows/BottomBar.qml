import QtQuick

// The 50 px bar along the bottom of the main window (add a game, download status, friends).
// This frame holds its interface and its background; its buttons belong to the bar itself.
Rectangle {
    id: bar

    property int current_page: 1
    property bool download_active: false
    property bool download_paused: false
    property string download_rate_text
    property string download_status_text
    property real download_progress: 0
    property int friends_count: 0

    signal add_game_clicked()
    signal downloads_clicked()
    signal friends_clicked()

    implicitHeight: 50
    color: "#151515"

    Rectangle {
        width: parent.width
        height: 1
        color: "#222222"
    }
}
