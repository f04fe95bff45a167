import QtQuick
import Halvenport
import Halvenport.Launcher

// The look every menu-bar drop-down shares: created at opacity 0 and faded in, a shadow under a
// bordered panel, and an entry column (padding 6, spacing 2) whose entries and separators are as wide
// as the panel less 12. A press on the padding, a gap or a separator lands on the panel's own
// pointer area and leaves the drop-down open. A drop-down closes only by setting open_menu to 0.
Item {
    id: menu

    default property alias entries: column.data

    opacity: 0
    Component.onCompleted: fade.start()

    DropDownFade {
        id: fade
        target: menu
    }

    BoxShadow {
        objectName: "shadow"
        anchors.fill: parent
        radius: Theme.radius_medium
        offset_y: 6
        blur: 14
        color: Theme.scrim
    }

    Rectangle {
        objectName: "panel"
        anchors.fill: parent
        color: Theme.surface
        border.width: 1
        border.color: Theme.border_strong
        radius: Theme.radius_medium
        clip: true

        MouseArea {
            objectName: "clickCatcher"
            anchors.fill: parent
        }

        Column {
            id: column
            objectName: "entryColumn"
            x: 6
            y: 6
            width: parent.width - 12
            spacing: 2
        }
    }
}
