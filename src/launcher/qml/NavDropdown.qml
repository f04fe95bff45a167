import QtQuick
import Halvenport
import Halvenport.Launcher

// One hover drop-down of NavDropdownMenus: a pointer zone over its top-bar tab and a panel that
// shows while the pointer is over the zone or the panel, and vanishes at once when it has left
// both. Its entries and separators are the children, stacked from the top.
Item {
    id: dropdown

    property real zone_width: 74
    property real panel_width: 210
    property real panel_height: 110
    property int page: 0
    default property alias cells: column.data
    // The pointer is over the zone, the panel or one of its entries.
    // (the entries lie inside the panel area, so hovering one keeps the panel area hovered).
    readonly property bool hovered: zone.containsMouse || panel_area.containsMouse
    signal zone_clicked(int page)

    MouseArea {
        id: zone
        objectName: "zone"
        width: dropdown.zone_width
        height: 40
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: dropdown.zone_clicked(dropdown.page)
    }

    Item {
        id: panel_group
        objectName: "panelGroup"
        visible: dropdown.hovered

        BoxShadow {
            x: 0
            y: 39
            width: dropdown.panel_width
            height: dropdown.panel_height
            radius: Theme.radius_medium
            offset_y: 6
            blur: 14
            color: Theme.scrim
        }

        Rectangle {
            objectName: "panel"
            x: 0
            y: 39
            width: dropdown.panel_width
            height: dropdown.panel_height
            color: Theme.surface
            border.width: 1
            border.color: Theme.border_strong
            radius: Theme.radius_medium
            clip: true

            MouseArea {
                id: panel_area
                objectName: "panelArea"
                anchors.fill: parent
                hoverEnabled: true

                BoxLayout {
                    id: column
                    objectName: "column"
                    anchors.fill: parent
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Start
                    padding: 6
                    spacing: 2
                }
            }
        }
    }
}
