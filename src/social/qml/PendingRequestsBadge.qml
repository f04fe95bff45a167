import QtQuick
import Halvenport

// The number of friend requests waiting for the user's answer, amber.
PanelPill {
    property int count: 0

    objectName: "pendingRequestsBadge"
    text: count + " pendente(s)"
    text_color: Theme.warning
    color: Theme.warning_wash
    border.color: Theme.warning_edge
}
