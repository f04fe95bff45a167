import QtQuick
import Halvenport

// The profile's initial, centred in the 84 × 84 avatar, while there is no picture.
Item {
    id: avatar
    objectName: "ProfileAvatarLetter"

    property string letter

    PlainLabel {
        objectName: "profileAvatarLetterText"
        x: (84 - width) / 2
        y: (84 - height) / 2
        text: avatar.letter
        color: Theme.text_bright
        font.pixelSize: 32
        font.weight: Theme.weight_black
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
