import QtQuick
import Halvenport

// The card the wishlist shows while no game is on it: what is empty and how to add a game. It takes
// no clicks and never wraps or shortens its two lines.
Rectangle {
    id: card
    objectName: "wishlistEmptyState"

    readonly property real minimum_width: Math.max(title.implicitWidth, hint.implicitWidth)

    implicitWidth: minimum_width
    implicitHeight: 140
    color: Theme.surface_raised
    radius: Theme.radius_large
    border.width: 1
    border.color: Theme.border

    Column {
        width: card.width
        y: (card.height - height) / 2
        spacing: 6

        PlainLabel {
            id: title
            objectName: "wishlistEmptyTitle"
            width: card.width
            text: "Sua lista de desejos está vazia"
            font.pixelSize: Theme.font_large
            font.weight: Theme.weight_heavy
            color: Theme.text_bright
            horizontalAlignment: Text.AlignHCenter
        }
        PlainLabel {
            id: hint
            objectName: "wishlistEmptyHint"
            width: card.width
            text: "Na página de um jogo, use \"♡ Lista de desejos\" para acompanhar lançamentos e promoções."
            font.pixelSize: Theme.font_body
            color: Theme.text_muted
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
