import QtQuick

// One fact of a store game on one line: a grey label in a 100 px column, then the value,
// elided when it does not fit.
Item {
    id: fact

    property string label
    property string value
    property bool accent: false

    implicitWidth: 112 + value_text.implicitWidth
    implicitHeight: Math.max(label_text.implicitHeight, value_text.implicitHeight)

    Text {
        id: label_text
        objectName: "factLabel"
        width: 100
        height: fact.height
        text: fact.label
        font.pixelSize: 10
        font.weight: 700
        color: "#6f6f6f"
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
    Text {
        id: value_text
        objectName: "factValue"
        x: 112
        width: Math.max(fact.width - 112, 0)
        height: fact.height
        text: fact.value
        font.pixelSize: 11
        color: fact.accent ? "#60a5fa" : "#d9d9d9"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
