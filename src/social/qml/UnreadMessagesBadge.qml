import QtQuick
import Halvenport

// Unread messages from a friend: a red 18 px pill.
Rectangle {
    property int count: 0

    objectName: "unreadMessagesBadge"
    implicitWidth: label.implicitWidth + 12
    implicitHeight: 18
    height: 18
    radius: height / 2
    color: Theme.danger

    PlainLabel {
        id: label
        objectName: "label"
        x: 6
        height: 18
        verticalAlignment: Text.AlignVCenter
        text: parent.count + " nova(s)"
        color: Theme.text_bright
        font.pixelSize: Theme.font_micro
        font.weight: Theme.weight_heavy
    }
}
