import QtQuick
import Halvenport

// What the comments card shows while the profile has no comment.
Rectangle {
    objectName: "ProfileCommentsEmpty"
    implicitHeight: 70
    color: Theme.surface
    radius: Theme.radius_medium

    PlainLabel {
        objectName: "profileCommentsEmptyText"
        anchors.horizontalCenter: parent.horizontalCenter
        height: 70
        verticalAlignment: Text.AlignVCenter
        text: "Nenhum comentário publicado ainda neste perfil. Seja o primeiro!"
        color: Theme.text_dim
        font.pixelSize: Theme.font_small
    }
}
