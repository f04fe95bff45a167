import QtQuick
import Halvenport

// The friends the viewer and the profile shown have in common, on another user's profile.
Rectangle {
    id: card
    objectName: "ProfileMutualFriends"

    property int count
    property var friends

    signal open_profile(string user_id)

    implicitHeight: stack.implicitHeight + 28
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border_strong
    radius: Theme.radius_large

    Column {
        id: stack
        objectName: "profileMutualStack"
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10

        PlainLabel {
            objectName: "profileMutualTitle"
            text: "AMIGOS EM COMUM (" + card.count + ")"
            color: Theme.accent_text
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
        Loader {
            objectName: "profileMutualEmptyLoader"
            active: card.count === 0
            visible: active
            width: stack.width
            sourceComponent: PlainLabel {
                objectName: "ProfileMutualFriendsEmpty"
                text: "Nenhum amigo em comum."
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
            }
        }
        Repeater {
            objectName: "profileMutualTiles"
            model: card.friends
            delegate: ProfileFriendTile {
                required property var model
                width: stack.width
                friend: model
                onClicked: user_id => card.open_profile(user_id)
            }
        }
    }
}
