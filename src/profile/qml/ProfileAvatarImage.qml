import QtQuick
import Halvenport

// The profile's picture: 78 × 78 inside the avatar's 3 px ring, covering its box and cropped.
Item {
    id: avatar
    objectName: "ProfileAvatarImage"

    property imageRef image

    RoundedImage {
        objectName: "profileAvatarPicture"
        x: 3
        y: 3
        width: 78
        height: 78
        radius: Theme.radius_item
        fill_mode: RoundedImage.Cover
        source: avatar.image.url
        Accessible.role: Accessible.Graphic
    }
}
