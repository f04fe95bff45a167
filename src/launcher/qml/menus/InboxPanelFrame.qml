import QtQuick
import Halvenport
import Halvenport.Launcher

// The frame both inbox panels share: shadow, bordered surface, the inside clipped, a click guard that
// keeps clicks on the panel from closing it, and a column (padding 10, spacing 8) for the content.
// It is as tall as its content, up to 420 px, and fades in when created.
Item {
    id: frame

    property real panel_width: 320
    default property alias content: column.data

    width: panel_width
    height: Math.min(column.implicitHeight, 420)
    opacity: 0
    Component.onCompleted: fade.start()

    DropDownFade {
        id: fade
        target: frame
    }

    BoxShadow {
        width: frame.width
        height: frame.height
        radius: Theme.radius_medium
        offset_y: 6
        blur: 14
        color: Theme.scrim
    }

    Rectangle {
        objectName: "panelSurface"
        anchors.fill: parent
        color: Theme.surface
        border.width: 1
        border.color: Theme.border_strong
        radius: Theme.radius_medium
    }

    Item {
        objectName: "panelClip"
        x: 1
        y: 1
        width: frame.width - 2
        height: frame.height - 2
        clip: true

        MouseArea {
            objectName: "clickGuard"
            anchors.fill: parent
        }

        BoxLayout {
            id: column
            objectName: "panelColumn"
            x: -1
            y: -1
            width: frame.width
            height: frame.height
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch
            padding: 10
            spacing: 8
        }
    }
}
