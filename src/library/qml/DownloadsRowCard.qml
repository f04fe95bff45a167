import QtQuick
import Halvenport

// The card of one queued or completed game: an icon and two lines at the left, a button at the right
// (its top level with the card's), 58 px tall.
Rectangle {
    id: row
    property url icon
    property real icon_size: 20
    property color icon_color: Theme.text_dim
    property string title_text
    property string second_line
    property color second_line_color: Theme.text_dim
    property string trailing
    property bool has_trailing: true
    property string button_label
    property real button_font_size: 10
    property real button_padding: 10
    property color button_color: Theme.control
    property color button_hover_color: Theme.accent_deep
    signal clicked()

    implicitHeight: 58
    BoxLayout.minimum: 58
    BoxLayout.maximum: 58
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_medium

    BoxLayout {
        anchors.fill: parent
        orientation: BoxLayout.Horizontal
        alignment: BoxLayout.SpaceBetween
        left_padding: 16
        right_padding: 16
        top_padding: 0
        bottom_padding: 0

        BoxLayout {
            objectName: "leftGroup"
            orientation: BoxLayout.Horizontal
            alignment: BoxLayout.Start
            spacing: 14
            SvgIcon {
                objectName: "icon"
                implicitWidth: row.icon_size
                implicitHeight: row.icon_size
                BoxLayout.minimum: row.icon_size
                BoxLayout.maximum: row.icon_size
                BoxLayout.fill_cross: false
                BoxLayout.cross_alignment: Qt.AlignVCenter
                source: row.icon
                color: row.icon_color
                Accessible.role: Accessible.Graphic
            }
            BoxLayout {
                objectName: "textColumn"
                orientation: BoxLayout.Vertical
                alignment: BoxLayout.Center
                spacing: 2
                PlainLabel {
                    objectName: "nameLine"
                    text: row.title_text
                    font.pixelSize: Theme.font_large
                    font.weight: Theme.weight_bold
                    color: Theme.text_bright
                }
                PlainLabel {
                    objectName: "secondLine"
                    text: row.second_line
                    font.pixelSize: Theme.font_small
                    color: row.second_line_color
                }
            }
        }
        BoxLayout {
            objectName: "rightGroup"
            orientation: BoxLayout.Horizontal
            alignment: BoxLayout.End
            spacing: 10
            PlainLabel {
                objectName: "trailingText"
                visible: row.has_trailing
                verticalAlignment: Text.AlignVCenter
                text: row.trailing
                font.pixelSize: Theme.font_body
                color: Theme.text_muted
            }
            Item {
                implicitWidth: button.width
                BoxLayout.minimum: implicitWidth
                Rectangle {
                    id: button
                    objectName: "button"
                    width: label.implicitWidth + 2 * row.button_padding
                    height: 28
                    radius: Theme.radius_small
                    color: area.containsMouse ? row.button_hover_color : row.button_color
                    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
                    MouseArea {
                        id: area
                        objectName: "area"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: row.clicked()
                    }
                    PlainLabel {
                        id: label
                        objectName: "buttonLabel"
                        anchors.centerIn: parent
                        text: row.button_label
                        font.pixelSize: row.button_font_size
                        font.weight: Theme.weight_bold
                        color: Theme.text_bright
                    }
                }
            }
        }
    }
}
