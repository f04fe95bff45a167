import QtQuick
import Halvenport

// The friends card: "AMIGOS (n)" and one row per accepted friend, or the empty state with "ADICIONAR
// AMIGOS". Requests either way are no friends yet: they neither count nor show here.
Rectangle {
    id: card
    objectName: "communityFriendsPanel"

    // The window's friend list (a model of FriendItem), requests included.
    property var friends

    signal open_profile(string user_id)
    signal open_chat(string user_id)
    signal add_friends()

    // The number of accepted friends, counted again whenever the list changes.
    property int count: 0

    function is_friend(row) {
        return row.friendship_status === "accepted"
    }
    function recount() {
        let accepted = 0
        const total = friends ? friends.count : 0
        for (let i = 0; i < total; ++i)
            if (is_friend(friends.get(i))) ++accepted
        count = accepted
    }

    onFriendsChanged: recount()
    Component.onCompleted: recount()
    Connections {
        target: card.friends
        function onModelReset() { card.recount() }
        function onRowsInserted() { card.recount() }
        function onRowsRemoved() { card.recount() }
        function onDataChanged() { card.recount() }
    }

    implicitHeight: stack.implicitHeight + 32
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Column {
        id: stack
        objectName: "communityFriendsStack"
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        PlainLabel {
            objectName: "friends_header"
            width: stack.width
            text: "AMIGOS (" + card.count + ")"
            color: Theme.text_muted
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_heavy
        }
        Loader {
            objectName: "communityFriendsEmptyLoader"
            active: card.count === 0
            visible: active
            width: stack.width
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: CommunityFriendsEmpty { onAdd_friends: card.add_friends() }
        }
        Repeater {
            objectName: "communityFriendRows"
            model: card.friends
            delegate: CommunityFriendRow {
                required property var model
                width: stack.width
                visible: card.is_friend(model)
                friend: model
                onOpen_profile: id => card.open_profile(id)
                onOpen_chat: id => card.open_chat(id)
            }
        }
    }
}
