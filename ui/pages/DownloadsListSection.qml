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

    Text {
        objectName: "title"
        text: section.title + " (" + section.count + ")"
        font.pixelSize: 12
        font.weight: 800
        font.letterSpacing: 0.5
        color: "#a3a3a3"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        id: rows
    }
}
