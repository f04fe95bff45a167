import QtQuick
import Halvenport

// The card of one queued or completed game: an icon and two lines at the left, a button at the right
// (its top level with the card's), 58 px tall.
Rectangle {
    id: row
    property url icon
    property real icon_size: 20
    property color icon_color: "#6f6f6f"
    property string title_text
    property string second_line
    property color second_line_color: "#6f6f6f"
    property string trailing
    property bool has_trailing: true
    property string button_label
    property real button_font_size: 10
    property real button_padding: 10
    property color button_color: "#222222"
    property color button_hover_color: "#1d4ed8"
    signal clicked()

    implicitHeight: 58
    BoxLayout.minimum: 58
    BoxLayout.maximum: 58
    color: "#1b1b1b"
    border.width: 1
    border.color: "#262626"
    radius: 6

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
                Text {
                    objectName: "nameLine"
                    text: row.title_text
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: 700
                    color: "#ffffff"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "secondLine"
                    text: row.second_line
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: row.second_line_color
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        BoxLayout {
            objectName: "rightGroup"
            orientation: BoxLayout.Horizontal
            alignment: BoxLayout.End
            spacing: 10
            Text {
                objectName: "trailingText"
                visible: row.has_trailing
                verticalAlignment: Text.AlignVCenter
                text: row.trailing
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#a3a3a3"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                implicitWidth: button.width
                BoxLayout.minimum: implicitWidth
                Rectangle {
                    id: button
                    objectName: "button"
                    width: label.implicitWidth + 2 * row.button_padding
                    height: 28
                    radius: 4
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
                    Text {
                        id: label
                        objectName: "buttonLabel"
                        anchors.centerIn: parent
                        text: row.button_label
                        font.pixelSize: row.button_font_size
                        font.weight: 700
                        color: "#ffffff"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
