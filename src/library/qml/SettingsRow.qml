import QtQuick
import Halvenport

// One read-only line: a grey caption 140 wide, 16 px of gap, and the lighter value, cut at the end.
BoxLayout {
    id: row
    objectName: "settingsRow"

    property string label
    property string value

    orientation: BoxLayout.Horizontal
    alignment: BoxLayout.Stretch
    spacing: 16
    implicitHeight: 26

    PlainLabel {
        objectName: "caption"
        BoxLayout.minimum: 140
        BoxLayout.maximum: 140
        BoxLayout.preferred: 140
        height: 26
        text: row.label
        color: Theme.text_muted
        font.pixelSize: Theme.font_body
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        maximumLineCount: 1
    }
    PlainLabel {
        objectName: "value"
        BoxLayout.stretch: 1
        BoxLayout.minimum: 0
        height: 26
        text: row.value
        color: Theme.text
        font.pixelSize: Theme.font_body
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
