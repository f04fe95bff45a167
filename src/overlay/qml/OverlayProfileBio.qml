import QtQuick
import Halvenport
import Halvenport.Overlay

// The bio under the identity row: a dark rounded box, the text wrapped at the box's width.
Rectangle {
    id: box
    objectName: "profileBio"
    required property OverlayWindowState win

    color: Theme.surface
    radius: Theme.radius_small
    implicitHeight: bio_text.implicitHeight + 12

    PlainLabel {
        id: bio_text
        objectName: "profileBioText"
        x: 8
        y: 6
        width: box.width - 16
        text: box.win.profile_bio
        wrapMode: Text.WordWrap
        color: Theme.text
        font.pixelSize: Theme.font_small
        Accessible.name: text
    }
}
