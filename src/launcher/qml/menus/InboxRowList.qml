import QtQuick
import Halvenport
import Halvenport.Launcher

// The scrolling list of an inbox panel: one row per model entry, stacked from the top 6 px apart,
// as tall as its rows up to 340 px and scrolling beyond. It draws nothing itself: no background,
// separators or scroll bars. Every entry gets a live row.
Flickable {
    id: list

    property real list_width: 300
    property alias model: rows.model
    property alias delegate: rows.delegate

    width: list_width
    height: Math.min(contentHeight, 340)
    implicitWidth: list_width
    implicitHeight: height
    BoxLayout.minimum: height
    BoxLayout.maximum: height
    contentWidth: list_width
    contentHeight: stack.height
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: stack
        objectName: "rowStack"
        width: list.list_width
        spacing: 6

        Repeater {
            id: rows
            objectName: "rows"
        }
    }
}
