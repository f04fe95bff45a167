import QtQuick
import Halvenport
import Halvenport.Profile

// The recent-games card: its title with the total play time at the right, then one row per game the
// profile played lately, or a notice when there is none.
Rectangle {
    id: card

    property ProfileState profile

    readonly property string total: profile ? profile.profile_playtime_text : ""
    readonly property var games: profile ? profile.profile_recent_games : null
    readonly property int game_count: games ? games.count : 0

    implicitHeight: stack.implicitHeight + 28
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Column {
        id: stack
        objectName: "profileRecentGamesStack"
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8

        // As high as the taller text; the texts keep their own heights, as a height taken from the
        // header would feed back into it.
        Item {
            objectName: "profileRecentGamesHeader"
            width: stack.width
            height: Math.max(title.implicitHeight, total_loader.item ? (total_loader.item as Item).implicitHeight : 0)

            PlainLabel {
                id: title
                objectName: "profileRecentGamesTitle"
                width: parent.width - (total_loader.item ? (total_loader.item as Item).implicitWidth : 0)
                text: "JOGOS RECENTES"
                color: Theme.text_muted
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
            }
            Loader {
                id: total_loader
                objectName: "profileGamesTotalLoader"
                active: card.total !== ""
                anchors.right: parent.right
                sourceComponent: ProfileGamesTotal { total: card.total }
            }
        }
        Loader {
            objectName: "profileRecentGamesEmptyLoader"
            active: card.game_count === 0
            visible: active
            width: stack.width
            sourceComponent: ProfileRecentGamesEmpty {}
        }
        Repeater {
            objectName: "profileRecentGameRows"
            model: card.games
            delegate: ProfileRecentGameRow {
                required property var model
                width: stack.width
                game: model
            }
        }
    }
}
