import QtQuick
import Halvenport

// The full-width submit button of the account forms: one colour normally, another under the
// pointer, grey and deaf while a request runs. Only the background fades.
Rectangle {
    id: button

    property bool busy: false
    property string label
    property string busy_label
    property color normal_color
    property color hover_color: normal_color
    property int font_size: 12
    property int font_weight: 800
    property real letter_spacing: 0
    property int fade_ms: 120
    property bool pointing_cursor: false
    readonly property alias hovered: area.containsMouse
    signal clicked()
    Accessible.role: Accessible.Button
    Accessible.name: busy ? busy_label : label
    Accessible.onPressAction: clicked()

    radius: Theme.radius_medium
    color: busy ? Theme.control : area.containsMouse ? hover_color : normal_color
    Behavior on color { ColorAnimation { duration: button.fade_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "submitArea"
        anchors.fill: parent
        enabled: !button.busy
        hoverEnabled: true
        cursorShape: button.pointing_cursor && !button.busy ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }

    PlainLabel {
        objectName: "submitLabel"
        x: (button.width - width) / 2
        y: (button.height - height) / 2
        text: button.busy ? button.busy_label : button.label
        font.pixelSize: button.font_size
        font.weight: button.font_weight
        font.letterSpacing: button.letter_spacing
        color: button.busy ? Theme.text_dim : Theme.text_bright
    }
}
