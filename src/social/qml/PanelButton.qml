import QtQuick
import Halvenport

// A button of the friends panel: a rounded box with a centred one-line label and a click area with
// the pointing hand. The background moves to its hover colour over 120 ms; the label's colour
// changes at once.
Rectangle {
    id: button

    property string label
    // Drawn in the label's place when set, in the label's colours: a glyph many fonts lack shows as
    // an icon instead. The label still names it for screen readers.
    property string icon
    property color label_color: Theme.text_bright
    property color label_hover_color: label_color
    property int font_size: Theme.font_small
    property int font_weight: Theme.weight_bold
    property color rest_color: Theme.transparent
    property color hover_color: rest_color

    readonly property bool hovered: touch.containsMouse
    // The background the button shows, or is moving to.
    readonly property color fill: hovered ? hover_color : rest_color

    signal clicked()

    color: fill
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
        // The second click of a double-click is no click of its own: after an answer re-lays the list
        // out it would land on whatever moved under the pointer.
        onDoubleClicked: {}
    }
    PlainLabel {
        objectName: "label"
        anchors.centerIn: parent
        visible: button.icon === ""
        text: button.label
        color: button.hovered ? button.label_hover_color : button.label_color
        font.pixelSize: button.font_size
        font.weight: button.font_weight
    }
    Loader {
        objectName: "iconLoader"
        anchors.centerIn: parent
        active: button.icon !== ""
        sourceComponent: SvgIcon {
            objectName: "icon"
            width: 12
            height: 12
            source: button.icon
            color: button.hovered ? button.label_hover_color : button.label_color
            Accessible.name: button.label
        }
    }
}
