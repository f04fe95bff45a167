import QtQuick
import Halvenport

// "JOGOS NA ORVEK": every catalogue game, in catalogue order; a click on a row asks for its store page.
Rectangle {
    id: card
    objectName: "communityGamesList"

    // The window's store catalogue (a model of StoreGameItem).
    property var store_games

    signal game_clicked(string game_id)

    implicitHeight: stack.implicitHeight + 32
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Column {
        id: stack
        objectName: "communityGamesStack"
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        PlainLabel {
            objectName: "communityGamesHeading"
            width: stack.width
            text: "JOGOS NA ORVEK"
            color: Theme.text_muted
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_heavy
        }
        Repeater {
            objectName: "communityGameRows"
            model: card.store_games
            delegate: CommunityGameRow {
                required property var model
                width: stack.width
                game: model
                onGame_clicked: id => card.game_clicked(id)
            }
        }
    }
}
