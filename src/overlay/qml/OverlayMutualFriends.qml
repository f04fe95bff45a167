import QtQuick
import Halvenport
import Halvenport.Overlay

// The friends the viewer and the profile's owner share: a heading with their number and one line of
// chips that share the section's width. The line never wraps: chips shrink to their minimum widths,
// and past that the section asks for more width than the window has and the profile's content
// scrolls sideways.
Item {
    id: section
    objectName: "mutualFriends"
    required property OverlayWindowState win

    implicitHeight: heading.implicitHeight + 6 + (chips.count > 0 ? 32 : 0)
    implicitWidth: minimum_width
    // The narrowest the section gets: its heading, or its chips at their minimum widths. Measured
    // apart from the heading label, so a width bound to it never waits on the label's own layout.
    readonly property real minimum_width: Math.max(Math.ceil(heading_metrics.advanceWidth), row.minimum_width)

    TextMetrics {
        id: heading_metrics
        font: heading.font
        text: heading.text
    }

    PlainLabel {
        id: heading
        objectName: "mutualFriendsHeading"
        width: section.width
        text: "AMIGOS EM COMUM (" + section.win.mutual_friend_count + ")"
        color: Theme.accent_text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_heavy
        Accessible.name: text
    }

    BoxLayout {
        id: row
        objectName: "chipRow"
        y: heading.implicitHeight + 6
        width: section.width
        height: chips.count > 0 ? 32 : 0
        spacing: 8
        alignment: BoxLayout.Stretch

        Repeater {
            id: chips
            model: section.win.mutual_friends
            delegate: OverlayMutualFriendChip {
                BoxLayout.minimum: minimum_width
                BoxLayout.preferred: implicitWidth
                BoxLayout.stretch: 1
                BoxLayout.cross_minimum: 32
                BoxLayout.cross_maximum: 32
                onClicked: user_id => section.win.open_user_profile(user_id)
            }
        }
    }
}
