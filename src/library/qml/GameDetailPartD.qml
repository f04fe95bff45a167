import QtQuick
import Halvenport

// The download progress bar of the bottom bar: a blue-to-green fill over an 8 px track.
Rectangle {
    objectName: "gameDetailPartD"
    property real progress: 0
    height: 8
    radius: Theme.radius_small
    color: Theme.control
    clip: true
    GradientRect {
        objectName: "fill"
        visible: width > 0
        width: Math.max(0, parent.width * parent.progress)
        height: 8
        radius: Theme.radius_small
        angle: 90
        start_color: Theme.accent
        end_color: Theme.success
    }
}
