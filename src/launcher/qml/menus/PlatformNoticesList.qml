import QtQuick
import Halvenport.Launcher

// The platform notices panel's list: a PlatformNoticeRow per notice, 320 px wide.
InboxRowList {
    id: list
    objectName: "platformNoticesList"

    // A row that names a game was clicked.
    signal game_activated(string game_id)

    list_width: 320
    delegate: PlatformNoticeRow {
        required property var row
        required property int index
        objectName: "platformNoticeRow" + index
        notice: row
        onActivated: list.game_activated(row.game_id)
    }
}
