import QtQuick
import Halvenport

// One operating system in an outlined pill: an optional 11 px logo and the name in capitals,
// white on blue-outlined grey while `active`, dim otherwise.
Rectangle {
    id: badge

    property string label: "WINDOWS"
    property bool active: true
    property bool show_icon: false
    property url icon
    readonly property color content_color: active ? Theme.text_bright : Theme.text_dim

    implicitWidth: row.implicitWidth
    implicitHeight: 24
    radius: Theme.radius_small
    color: active ? Theme.control : Theme.surface
    border.width: 1
    border.color: active ? Theme.accent : Theme.border_strong

    BoxLayout {
        id: row
        anchors.fill: parent
        left_padding: 8
        right_padding: 8
        spacing: 6
        alignment: BoxLayout.Center

        Loader {
            objectName: "PlatformBadgeIconLoader"
            active: badge.show_icon
            BoxLayout.minimum: 11
            BoxLayout.maximum: 11
            BoxLayout.fill_cross: false
            BoxLayout.cross_alignment: Qt.AlignTop
            sourceComponent: Item {
                implicitWidth: 11
                implicitHeight: 24
                SvgIcon {
                    objectName: "PlatformBadgeIcon"
                    y: 6.5
                    width: 11
                    height: 11
                    source: badge.icon
                    color: badge.content_color
                }
            }
        }
        PlainLabel {
            objectName: "platformBadgeLabel"
            BoxLayout.minimum: implicitWidth
            BoxLayout.fill_cross: false
            BoxLayout.cross_alignment: Qt.AlignTop
            BoxLayout.cross_minimum: 24
            BoxLayout.cross_maximum: 24
            text: badge.label
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            color: badge.content_color
            verticalAlignment: Text.AlignVCenter
        }
    }
}
