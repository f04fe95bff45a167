import QtQuick
import Halvenport

// The veil over the own avatar: it offers a new picture while the pointer is over it and tells that
// one is being sent while an upload runs. Pointer input belongs to the avatar below.
Item {
    id: overlay
    objectName: "ProfileAvatarUpload"

    property bool uploading: false

    // The avatar's frame clips to its rounded corners; the veil takes the same corners.
    Rectangle {
        objectName: "profileAvatarVeil"
        width: 84
        height: 84
        radius: Theme.radius_large
        color: Theme.veil
    }
    PlainLabel {
        objectName: "profileAvatarUploadLabel"
        x: (84 - width) / 2
        y: (84 - height) / 2
        text: overlay.uploading ? "ENVIANDO..." : "ALTERAR\nFOTO"
        color: Theme.text_bright
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_heavy
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
