import QtQuick
import Halvenport

// The number of accepted friends, blue.
PanelPill {
    property int count: 0

    objectName: "friendsCountBadge"
    text: count + " amigos"
    text_color: Theme.accent_text
    color: Theme.accent_badge
    border.color: Theme.accent_unread_edge
}
