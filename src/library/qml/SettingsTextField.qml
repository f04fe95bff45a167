import QtQuick
import Halvenport

// The dark single-line text box of the properties window with a grey hint while it is empty. `text`
// is meant to be bound both ways; `edited` follows every change the user makes, not changes from
// outside.
Rectangle {
    id: field
    objectName: "settingsTextField"

    property string text
    property string placeholder
    signal edited()

    implicitHeight: 36
    height: 36
    radius: Theme.radius_medium
    color: Theme.surface
    border.width: 1
    border.color: input.activeFocus ? Theme.accent : Theme.border_strong

    Item {
        id: inner
        objectName: "inner"
        x: 12
        width: Math.max(0, field.width - 24)
        height: 36

        TextInput {
            id: input
            objectName: "input"
            width: inner.width
            height: 36
            text: field.text
            color: Theme.text_bright
            selectionColor: Theme.accent_strong
            font.pixelSize: Theme.font_text
            verticalAlignment: TextInput.AlignVCenter
            horizontalAlignment: TextInput.AlignLeft
            clip: true
            selectByMouse: true
            // A plain text input is left out of the Tab chain unless it asks.
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: field.placeholder
            onTextEdited: {
                field.text = text
                field.edited()
            }
        }
        // Follows outside changes without echoing them back as edits.
        Connections {
            target: field
            function onTextChanged() {
                if (input.text !== field.text) input.text = field.text
            }
        }

        Loader {
            objectName: "hint"
            active: input.text === ""
            // Centred in the 36 px height, like the text it stands for.
            width: inner.width
            height: 36
            sourceComponent: PlainLabel {
                objectName: "hintText"
                text: field.placeholder
                color: Theme.text_dim
                font.pixelSize: Theme.font_text
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
