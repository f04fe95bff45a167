import QtQuick
import Halvenport
import Halvenport.Store

// One pill per featured game, centred under the card; the current one is wider and blue, and a
// click shows that game.
Item {
    id: dots
    objectName: "storeFeaturedDots"

    required property StoreState store

    height: 6

    Row {
        id: row
        objectName: "storeFeaturedDotRow"
        x: (dots.width - width) / 2
        height: 6
        spacing: 6

        Repeater {
            model: Math.max(0, dots.store.featured_count)
            delegate: Rectangle {
                id: dot
                required property int index
                readonly property bool current: index === dots.store.featured_index
                objectName: "storeFeaturedDot" + index
                width: current ? 24 : 12
                height: 6
                radius: Theme.radius_chip
                color: current ? Theme.accent : Theme.control_hover

                Behavior on width {
                    NumberAnimation { duration: 160; easing.type: Easing.Linear }
                }
                MouseArea {
                    objectName: "dotArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dots.store.select_featured_game(dot.index)
                }
            }
        }
    }
}
