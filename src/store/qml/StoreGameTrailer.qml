import QtQuick
import Halvenport
import Halvenport.Store

// The first tile of the game page's media strip: the trailer's still with a play mark; a click shows
// the trailer in the media box. Blue border while the trailer is the medium shown.
Item {
    id: tile
    objectName: "StoreGameTrailer"

    required property StoreState store

    width: 112
    height: 64

    Rectangle {
        objectName: "StoreGameTrailerFrame"
        anchors.fill: parent
        radius: Theme.radius_small
        color: Theme.transparent
        border.width: 2
        border.color: tile.store.store_page_index === 0 ? Theme.accent : Theme.transparent
        z: 1
    }
    StoreCoverArt {
        objectName: "StoreGameTrailerArt"
        x: 2
        y: 2
        width: 108
        height: 60
        corner_radius: Theme.radius_tiny
        image: tile.store.store_game_detail.trailer_image
        title: "Trailer"
        title_size: Theme.font_tiny
    }
    SvgIcon {
        x: 48
        y: 24
        width: 16
        height: 16
        source: "qrc:/Halvenport/icons/play.svg"
        color: Theme.text_bright
        Accessible.role: Accessible.Graphic
    }
    MouseArea {
        objectName: "StoreGameTrailerArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.store.store_page_index = 0
    }
}
