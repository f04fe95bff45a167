import QtQuick
import Halvenport

// One fact of a store game on one line: a grey label in a 100 px column, then the value,
// elided when it does not fit.
Item {
    id: fact

    property string label
    property string value
    property bool accent: false

    implicitWidth: 112 + value_text.implicitWidth
    implicitHeight: Math.max(label_text.implicitHeight, value_text.implicitHeight)

    PlainLabel {
        id: label_text
        objectName: "factLabel"
        width: 100
        height: fact.height
        text: fact.label
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_bold
        color: Theme.text_dim
        verticalAlignment: Text.AlignVCenter
    }
    PlainLabel {
        id: value_text
        objectName: "factValue"
        x: 112
        width: Math.max(fact.width - 112, 0)
        height: fact.height
        text: fact.value
        font.pixelSize: Theme.font_small
        color: fact.accent ? Theme.accent_text : Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
