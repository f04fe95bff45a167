import QtQuick
import Halvenport
import Halvenport.Social

// The friends panel over the page area: a dimmed backdrop (a click on it closes the panel) and a
// card 620 wide and up to 620 high showing the friend list or a conversation, as the panel's state
// chooses. A short page area gets a shorter card, whose lists scroll, so that all of it, the
// message field with it, stays above the bottom bar. It holds
// what both pages share (the armed block, the blocked list's fold) and forwards every request of
// its pages to the state's callback of the same name; the presence change and a user's profile go
// to the window as signals.
Item {
    id: friends_panel
    objectName: "friendsChatPanel"

    required property FriendsState friends

    // The own presence as the offline notice sees it; "Ficar Online" assigns it, ending the binding.
    property string presence_status: ""
    // The presence the user chose ("offline" for the offline mode); unless told, the one shown.
    property string chosen_presence_status: presence_status
    // The server cannot be reached now (not a choice of the user's).
    property bool server_unreachable: false
    // The own friend code (0 while there is none) and user name, shown on the friend list.
    property int friend_code: 0
    property string user_name: ""
    // Whether the user hosts a world friends can be invited to.
    property bool hosting_game: false
    readonly property string friend_request_status: friends.friend_request_status
    // The user id whose block button waits for its second click; one for the whole panel.
    property string block_confirm_user_id: ""
    property bool blocked_list_expanded: false
    // What the backdrop lays over the page; the window dims its other parts alike.
    readonly property color backdrop_color: Theme.panel_backdrop
    // 24 px of backdrop stay above and below the card when it has to be shorter.
    readonly property real card_height: Math.max(0, Math.min(620, backdrop.height - 48))
    readonly property real card_top: 24 + Math.max(0, backdrop.height - 48 - card_height) / 2

    // The own presence the user chose on the offline notice.
    signal set_presence_status(string key)
    // "Perfil" on a row: the window closes the panel, which removes it, then shows the profile.
    signal open_profile_from_row(string user_id)

    function close_friends_panel() { friends.close_friends_panel() }
    function show_friend_list() { friends.show_friend_list() }
    function send_friend_request(text) { friends.send_friend_request(text) }
    function copy_friend_code() { friends.copy_friend_code() }
    function answer_friend_request(friendship_id, action) { friends.answer_friend_request(friendship_id, action) }
    function block_user(user_id) { friends.block_user(user_id) }
    function unblock_user(user_id) { friends.unblock_user(user_id) }
    function open_chat(user_id) { friends.open_chat(user_id) }
    function remove_friend(user_id) { friends.remove_friend(user_id) }
    function invite_friend(user_id, username) { friends.invite_friend(user_id, username) }
    function join_friend(user_id, game_id) { friends.join_friend(user_id, game_id) }
    function send_chat_message(user_id, text) { friends.send_chat_message(user_id, text) }
    // A block button: the first click arms its row (disarming any other), the second blocks.
    function press_block(user_id) {
        if (block_confirm_user_id === user_id) {
            block_confirm_user_id = ""
            block_user(user_id)
        } else {
            block_confirm_user_id = user_id
        }
    }

    Rectangle {
        id: backdrop
        objectName: "friendsPanelBackdrop"
        y: 38
        width: friends_panel.width
        height: Math.max(0, friends_panel.height - 38)
        color: friends_panel.backdrop_color

        MouseArea {
            objectName: "friendsPanelBackdropArea"
            anchors.fill: parent
            onClicked: friends_panel.close_friends_panel()
        }
        Item {
            objectName: "friendsPanelCardHolder"
            x: 24
            y: friends_panel.card_top
            width: backdrop.width - 48
            height: friends_panel.card_height

            Rectangle {
                objectName: "friendsPanelCard"
                x: Math.max(0, backdrop.width - 48 - 620) / 2
                width: 620
                height: friends_panel.card_height
                color: Theme.surface
                border.width: 1
                border.color: Theme.border_strong
                radius: Theme.radius_card
                clip: true

                // Clicks on the card's empty parts stay in the card.
                MouseArea {
                    objectName: "friendsPanelCardArea"
                    anchors.fill: parent
                }
                Loader {
                    objectName: "friendsListViewLoader"
                    anchors.fill: parent
                    active: friends_panel.friends.friends_panel_view === 0
                    sourceComponent: FriendsListView { panel: friends_panel; friends: friends_panel.friends }
                }
                Loader {
                    objectName: "chatViewLoader"
                    anchors.fill: parent
                    active: friends_panel.friends.friends_panel_view === 1
                    sourceComponent: ChatView { panel: friends_panel; friends: friends_panel.friends }
                }
            }
        }
    }
}
