import QtQuick
import Halvenport

// One statistic of the downloads summary: a caption over its value; the first cell also carries the
// peak rate beside its value while `peak_text` is not empty.
BoxLayout {
    id: cell
    property string caption
    property string value_text
    property color value_color: "#d9d9d9"
    property string peak_text

    orientation: BoxLayout.Vertical
    spacing: 4
    // Each cell starts at its widest text; the row shares what is left equally.
    BoxLayout.minimum: implicitWidth
    BoxLayout.preferred: implicitWidth
    BoxLayout.stretch: 1

    Text {
        objectName: "caption"
        text: cell.caption
        font.pixelSize: 10
        font.weight: 700
        color: "#6f6f6f"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    BoxLayout {
        objectName: "valueLine"
        orientation: BoxLayout.Horizontal
        spacing: 6
        Text {
            objectName: "value"
            BoxLayout.stretch: 1
            text: cell.value_text
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: 900
            color: cell.value_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "peakLoader"
            active: cell.peak_text !== ""
            BoxLayout.stretch: 1
            sourceComponent: Text {
                objectName: "peakRateText"
                text: cell.peak_text
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: "#6f6f6f"
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
