import QtQuick
import Halvenport
import Halvenport.Store

// One screenshot of the game page's media strip; a click shows it in the media box. The tile of the
// medium shown is opaque with a blue border, the others dimmed.
Item {
    id: tile

    required property StoreState store
    // 0-based; the tile stands for screenshot screenshot_index + 1.
    required property int screenshot_index

    readonly property bool selected: store.store_page_index === screenshot_index + 1
    readonly property imageRef picture: {
        const game = store.store_game_detail
        switch (screenshot_index) {
        case 0: return game.screenshot_image_1
        case 1: return game.screenshot_image_2
        case 2: return game.screenshot_image_3
        default: return game.screenshot_image_4
        }
    }

    objectName: "StoreGameScreenshotTile" + screenshot_index
    width: 112
    height: 64
    opacity: selected ? 1.0 : 0.75

    StoreCoverArt {
        objectName: "StoreGameScreenshotArt"
        x: 2
        y: 2
        width: 108
        height: 60
        corner_radius: Theme.radius_tiny
        image: tile.picture
    }
    Rectangle {
        objectName: "StoreGameScreenshotFrame"
        anchors.fill: parent
        radius: Theme.radius_small
        color: Theme.transparent
        border.width: 2
        border.color: tile.selected ? Theme.accent : Theme.transparent
    }
    MouseArea {
        objectName: "StoreGameScreenshotArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.store.store_page_index = tile.screenshot_index + 1
    }
}
