import QtQuick
import Halvenport

// A titled list of the downloads page: "<title> (<count>)" over one 58 px card per row of `model`.
// The count and the rows are separate inputs, as the window keeps them.
BoxLayout {
    id: section
    property string title
    property int count: 0
    property alias model: rows.model
    property alias delegate: rows.delegate

    orientation: BoxLayout.Vertical
    spacing: 12

    PlainLabel {
        objectName: "title"
        text: section.title + " (" + section.count + ")"
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_heavy
        font.letterSpacing: 0.5
        color: Theme.text_muted
    }
    Repeater {
        id: rows
    }
}
