import QtQuick
import Halvenport

// The store's media box: the game's picture scaled to cover it, or while there is none the
// title in heavy letters on a dark gradient; both rounded at `corner_radius`.
GradientRect {
    id: art

    property imageRef image
    property string title
    property real title_size: 14
    property real corner_radius: 0

    angle: 135
    start_color: Theme.control_hover
    end_color: Theme.surface_deep
    radius: corner_radius

    Item {
        objectName: "coverArtClip"
        anchors.fill: parent
        clip: true

        Loader {
            objectName: "StoreCoverArtTitleLoader"
            active: art.image.width === 0
            sourceComponent: PlainLabel {
                objectName: "StoreCoverArtTitle"
                x: 8
                y: (art.height - height) / 2
                width: art.width - 16
                text: art.title
                font.pixelSize: art.title_size
                font.weight: Theme.weight_black
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }
        }
        Loader {
            objectName: "StoreCoverArtPictureLoader"
            active: art.image.width !== 0
            sourceComponent: RoundedImage {
                objectName: "StoreCoverArtPicture"
                width: art.width
                height: art.height
                radius: art.corner_radius
                fill_mode: RoundedImage.Cover
                source: art.image.url
                Accessible.role: Accessible.Graphic
            }
        }
    }
}
