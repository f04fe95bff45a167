import QtQuick
import Halvenport
import Halvenport.Store

// The trailer's overlay over the game page's media box: dims the art, a blue play button in the middle
// and a caption near the bottom; a click anywhere opens the trailer's watch page in the browser.
Rectangle {
    id: link
    objectName: "StoreGameTrailerLink"

    required property StoreState store
    required property StorePageContext context
    required property real media_width

    // The video site's watch address; the id follows as the value of "v".
    readonly property string watch_base: "https://www.youtube.com/watch?v="
    readonly property real media_height: media_width * 9 / 16

    width: media_width
    height: media_height
    // The media box's own corners, so the dimming never shows past them.
    radius: Theme.radius_large
    color: area.containsMouse ? Theme.art_link_hover : Theme.art_link

    MouseArea {
        id: area
        objectName: "StoreGameTrailerLinkArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // Read at the click, so the address follows the game shown now; the id is one query value.
        onClicked: link.context.open_link(link.watch_base
                                          + encodeURIComponent(link.store.store_game_detail.trailer_youtube_id))
    }
    Rectangle {
        objectName: "StoreGameTrailerLinkCircle"
        x: (link.width - 64) / 2
        y: (link.height - 64) / 2
        width: 64
        height: 64
        radius: height / 2
        color: area.containsMouse ? Theme.accent : Theme.accent_strong

        SvgIcon {
            x: 22
            y: 20
            width: 24
            height: 24
            source: "qrc:/Halvenport/icons/play.svg"
            color: Theme.text_bright
            Accessible.role: Accessible.Graphic
        }
    }
    PlainLabel {
        objectName: "StoreGameTrailerLinkCaption"
        x: (link.width - width) / 2
        y: link.height - 34
        text: "Assistir ao trailer no YouTube"
        color: Theme.text_bright
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_bold
    }
}
