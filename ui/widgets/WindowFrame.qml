import QtQuick
import Halvenport

// The body of a frameless window, filling its parent: the fill, the border and the rounded corners;
// optionally a band along the top (a title bar) or the left edge (a sidebar) in a fill of its own,
// rounded on the window's corners only because Qt Quick 6.4 clips to rectangles; and optionally a
// strip along the top that moves the window. Content declared inside sits above all three.
Rectangle {
    id: frame

    property color fill: Theme.surface
    property color border_color: Theme.border_strong
    property int border_width: 1

    // The band: 0 for none, otherwise its depth from the border inwards.
    property int band_size: 0
    property bool band_on_left: false
    property color band_fill: Theme.surface_raised
    property string band_name: ""

    // The strip that moves the window: 0 for none, otherwise its height from the window's top.
    property int drag_height: 0
    property int drag_threshold: 0
    property string drag_name: ""

    anchors.fill: parent
    radius: Theme.radius_card
    color: frame.fill
    border.width: frame.border_width
    border.color: frame.border_color

    Rectangle {
        objectName: frame.band_name
        visible: frame.band_size > 0
        x: frame.border_width
        y: frame.border_width
        width: frame.band_on_left ? frame.band_size : frame.width - 2 * frame.border_width
        height: frame.band_on_left ? frame.height - 2 * frame.border_width : frame.band_size
        radius: Math.max(0, frame.radius - frame.border_width)
        color: frame.band_fill

        // Squares off the corners that lie inside the window.
        Rectangle {
            x: frame.band_on_left ? parent.radius : 0
            y: frame.band_on_left ? 0 : parent.radius
            width: parent.width - (frame.band_on_left ? parent.radius : 0)
            height: parent.height - (frame.band_on_left ? 0 : parent.radius)
            color: frame.band_fill
        }
    }

    WindowDragArea {
        objectName: frame.drag_name
        visible: frame.drag_height > 0
        width: frame.width
        height: frame.drag_height
        threshold: frame.drag_threshold
    }
}
