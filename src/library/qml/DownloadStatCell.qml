import QtQuick
import Halvenport

// One statistic of the downloads summary: a caption over its value; the first cell also carries the
// peak rate beside its value while `peak_text` is not empty.
BoxLayout {
    id: cell
    property string caption
    property string value_text
    property color value_color: Theme.text
    property string peak_text

    orientation: BoxLayout.Vertical
    spacing: 4
    // Each cell starts at its widest text; the row shares what is left equally.
    BoxLayout.minimum: implicitWidth
    BoxLayout.preferred: implicitWidth
    BoxLayout.stretch: 1

    PlainLabel {
        objectName: "caption"
        text: cell.caption
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_bold
        color: Theme.text_dim
    }
    BoxLayout {
        objectName: "valueLine"
        orientation: BoxLayout.Horizontal
        spacing: 6
        PlainLabel {
            objectName: "value"
            BoxLayout.stretch: 1
            text: cell.value_text
            font.pixelSize: Theme.font_heading
            font.weight: Theme.weight_black
            color: cell.value_color
        }
        Loader {
            objectName: "peakLoader"
            active: cell.peak_text !== ""
            BoxLayout.stretch: 1
            sourceComponent: PlainLabel {
                objectName: "peakRateText"
                text: cell.peak_text
                font.pixelSize: Theme.font_small
                color: Theme.text_dim
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
