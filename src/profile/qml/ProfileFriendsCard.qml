import QtQuick
import Halvenport

// The friends card: "AMIGOS (" count ")" with "Ver todos" on the own profile, the notice while the
// count the server reports is 0, and one tile per friend the profile carries. A list that could not be
// loaded says so instead of calling itself empty.
Rectangle {
    id: card

    property bool own
    property int count
    property var friends
    property bool failed: false

    signal view_all()
    signal open_profile(string user_id)

    implicitHeight: stack.implicitHeight + 28
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Column {
        id: stack
        objectName: "profileFriendsStack"
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10

        Item {
            objectName: "profileFriendsHeader"
            width: stack.width
            height: Math.max(title.implicitHeight, view_all_loader.active ? 18 : 0)

            PlainLabel {
                id: title
                objectName: "profileFriendsTitle"
                height: parent.height
                // No count for a list never loaded: a 0 would call it empty.
                text: card.failed ? "AMIGOS" : "AMIGOS (" + card.count + ")"
                color: Theme.text_muted
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
            }
            Loader {
                id: view_all_loader
                objectName: "profileFriendsViewAllLoader"
                active: card.own
                anchors.right: parent.right
                height: 18
                sourceComponent: ProfileFriendsViewAll { onClicked: card.view_all() }
            }
        }
        Loader {
            objectName: "profileFriendsEmptyLoader"
            active: card.count === 0 && !card.failed
            visible: active
            width: stack.width
            sourceComponent: PlainLabel {
                objectName: "ProfileFriendsEmpty"
                text: "Nenhum amigo adicionado ainda."
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
            }
        }
        Loader {
            objectName: "profileFriendsFailedLoader"
            active: card.failed
            visible: active
            width: stack.width
            sourceComponent: PlainLabel {
                objectName: "ProfileFriendsFailed"
                text: "Não foi possível carregar a lista de amigos."
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
            }
        }
        Repeater {
            objectName: "profileFriendTiles"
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
