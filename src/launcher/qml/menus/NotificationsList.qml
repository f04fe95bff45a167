import QtQuick
import Halvenport.Launcher

// The notifications panel's list: a NotificationRow per notification, 300 px wide.
InboxRowList {
    id: list
    objectName: "notificationsList"

    // A row was clicked, with what the panel needs to act on it.
    signal activated(string kind, string actor_username, string body)

    list_width: 300
    delegate: NotificationRow {
        required property var row
        required property int index
        objectName: "notificationRow" + index
        notification: row
        onActivated: list.activated(row.kind, row.actor_username, row.body)
    }
}
