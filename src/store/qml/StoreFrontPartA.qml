import QtQuick
import Halvenport

// The store front's placeholder while no catalogue is installed: a dark rounded panel whose opacity
// pulses between 0.2 and 0.9 once every 1.44 s, following one clock for every instance.
Item {
    id: placeholder
    objectName: "storeFrontPlaceholder"

    height: 340
    implicitHeight: 340

    property real clock_ms: Date.now()
    opacity: 0.55 + 0.35 * Math.sin(clock_ms * 0.25 * Math.PI / 180)

    FrameAnimation {
        running: true
        onTriggered: placeholder.clock_ms = Date.now()
    }

    Rectangle {
        objectName: "storeFrontPlaceholderPanel"
        width: placeholder.width
        height: 340
        radius: Theme.radius_dialog
        color: Theme.surface_raised
    }
}
