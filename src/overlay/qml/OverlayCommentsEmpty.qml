import QtQuick
import Halvenport
import Halvenport.Overlay

// The notice that stands for the comment rows while the profile has none.
PlainLabel {
    objectName: "commentsEmpty"
    required property OverlayWindowState win

    text: "Nenhum comentário publicado ainda."
    color: Theme.text_dim
    font.pixelSize: Theme.font_tiny
    Accessible.name: text
}
