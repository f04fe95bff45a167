import QtQuick
import Halvenport

// One mutual friend: letter avatar and name; a click opens that friend's profile.
Rectangle {
    id: chip
    objectName: "mutualFriendChip"

    // The row's fields; a repeater fills them from its model's roles.
    required property string avatar_letter
    required property string display_name
    required property string username
    required property string user_id
    signal clicked(string user_id)

    readonly property string name_text: display_name !== "" ? display_name : username
    // The name's natural width, measured apart from the label, whose own sizes follow its eliding.
    readonly property real name_width: Math.ceil(name_metrics.advanceWidth)
    readonly property real content_width: 18 + 6 + name_width
    // The narrowest the chip gets in its row: its whole name, or for a long name the first
    // name_limit pixels of it and "…".
    readonly property real name_limit: 120
    readonly property real minimum_width: Math.min(name_width, name_limit) + 38

    implicitWidth: name_width + 38
    implicitHeight: 32
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border_strong
    radius: Theme.radius_small

    MouseArea {
        objectName: "chipArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked(chip.user_id)
    }

    // The pair sits centred in a chip wider than it; a narrow chip shrinks the name.
    readonly property real free: width - 14 - chip.content_width
    Rectangle {
        id: avatar
        objectName: "chipAvatar"
        x: chip.free > 0 ? 6 + chip.free / 2 : 6
        y: 0
        width: 18
        height: 18
        radius: Theme.radius_chip
        color: Theme.control

        PlainLabel {
            objectName: "chipLetter"
            anchors.centerIn: parent
            text: chip.avatar_letter !== "" ? chip.avatar_letter : "U"
            color: Theme.text_bright
            font.pixelSize: Theme.font_micro
            font.weight: Theme.weight_heavy
            Accessible.name: text
        }
    }
    TextMetrics {
        id: name_metrics
        font: name.font
        text: chip.name_text
    }
    PlainLabel {
        id: name
        objectName: "chipName"
        x: avatar.x + 24
        width: chip.free > 0 ? chip.name_width : Math.max(0, chip.width - 38)
        height: 32
        text: chip.name_text
        color: Theme.text_bright
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_bold
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.name: text
    }
}
