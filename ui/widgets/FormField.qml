import QtQuick
import QtQuick.Controls.Basic
import Halvenport

// A caption above a single-line text field. The field is the style's own; only its placeholder,
// font size, height and password mode are set here. `accepted` is Enter in the field.
BoxLayout {
    id: group

    property string label
    property int label_size: 10
    property int label_weight: 700
    property string placeholder
    property real field_height: 38
    property bool password: false
    property alias text: field.text
    readonly property alias field: field
    signal accepted()
    // Every change the user makes, for fields bound to a window property.
    signal edited(string text)

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    spacing: 4

    PlainLabel {
        objectName: "label"
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        text: group.label
        font.pixelSize: group.label_size
        font.weight: group.label_weight
        color: Theme.text_muted
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
    }
    TextField {
        id: field
        objectName: "field"
        BoxLayout.minimum: group.field_height
        BoxLayout.maximum: group.field_height
        implicitHeight: group.field_height
        font.pixelSize: Theme.font_body
        placeholderText: group.placeholder
        echoMode: group.password ? TextInput.Password : TextInput.Normal
        onAccepted: group.accepted()
        onTextEdited: group.edited(text)
    }
}
