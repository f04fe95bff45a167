import QtQuick
import Halvenport
import Halvenport.Store

// The game's advisory rating: a coloured badge with "L" or the age, the rating spelled out, the
// content descriptors when there are any, and a note that the studio rated the game itself.
Rectangle {
    id: card
    objectName: "StoreGameAgeRating"

    required property StoreState store

    readonly property storeGameItem game: store.store_game_detail

    height: 28 + Math.max(44, text_column.implicitHeight)
    radius: Theme.radius_large
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border

    Rectangle {
        objectName: "StoreGameAgeRatingBadge"
        x: 14
        y: 14
        width: 44
        height: 44
        radius: Theme.radius_small
        color: card.game.age_rating_color

        PlainLabel {
            objectName: "StoreGameAgeRatingBadgeText"
            x: (44 - width) / 2
            y: (44 - height) / 2
            text: card.game.age_rating
            color: Theme.text_bright
            font.pixelSize: 17
            font.weight: Theme.weight_black
        }
    }
    Column {
        id: text_column
        objectName: "StoreGameAgeRatingText"
        x: 70
        // Centred against the badge while the texts are lower than it.
        y: 14 + Math.max(0, (44 - implicitHeight) / 2)
        width: Math.max(card.width - 84, 0)
        spacing: 2

        PlainLabel {
            objectName: "StoreGameAgeRatingCaption"
            width: text_column.width
            text: card.game.age_rating === "L" ? "Livre para todos os públicos"
                                               : "Não recomendado para menores de " + card.game.age_rating + " anos"
            wrapMode: Text.WordWrap
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
        Loader {
            objectName: "StoreGameAgeDescriptorsLoader"
            active: card.game.age_descriptors !== ""
            visible: active
            sourceComponent: PlainLabel {
                objectName: "StoreGameAgeDescriptors"
                width: text_column.width
                text: card.game.age_descriptors
                wrapMode: Text.WordWrap
                color: Theme.text_muted
                font.pixelSize: Theme.font_small
            }
        }
        PlainLabel {
            objectName: "StoreGameAgeRatingSource"
            text: "Autoclassificação do estúdio (ClassInd)"
            color: Theme.text_dim
            font.pixelSize: Theme.font_tiny
        }
    }
}
