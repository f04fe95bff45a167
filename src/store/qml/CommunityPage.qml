import QtQuick
import Halvenport

// The community page: one scrolling column with the header, then the sign-in prompt (signed out) or the
// player search and the friends card (signed in), and the catalogue's games while there are any. The page
// owns the search text and hands the blocks' actions on as its signals.
Item {
    id: page
    objectName: "communityPage"

    required property bool signed_in
    required property var friend_rows
    required property var store_games
    // The window's content inset: the side margins grow with it.
    property real content_inset: 0

    // A player's profile (the profile page first, so it exists when the profile arrives).
    signal open_profile(string user_id)
    // A game's store page.
    signal open_store_game(string game_id)
    signal sign_in_requested()
    signal open_chat(string user_id)
    signal add_friends()

    readonly property int store_game_count: store_games ? store_games.count : 0
    readonly property real side_margin: 24 + content_inset
    readonly property real content_width: column.width - 2 * side_margin

    // The player search's text; the search card edits it.
    property string find_player_query: ""

    function submit_find_player() {
        if (find_player_query === "") return
        open_profile(find_player_query)
        find_player_query = ""
    }

    Rectangle {
        objectName: "communityBackground"
        anchors.fill: parent
        color: Theme.surface

        HpScrollView {
            id: scroll
            objectName: "communityScroll"
            anchors.fill: parent
            contentWidth: column.width
            contentHeight: column.height
            clip: true

            BoxLayout {
                id: column
                objectName: "communityColumn"
                Binding on width {
                    value: Math.max(scroll.availableWidth, column.minimum_width)
                    delayed: true
                }
                Binding on height {
                    value: Math.max(scroll.availableHeight, column.minimum_height)
                    delayed: true
                }
                orientation: BoxLayout.Vertical
                alignment: BoxLayout.Start
                left_padding: page.side_margin
                right_padding: page.side_margin
                top_padding: 24
                bottom_padding: 24
                spacing: 16

                Item {
                    id: header
                    objectName: "communityHeader"
                    readonly property real text_height: title.implicitHeight + 2 + intro.implicitHeight
                    BoxLayout.minimum: Math.max(22, text_height)
                    BoxLayout.maximum: Math.max(22, text_height)
                    BoxLayout.cross_minimum: 32 + Math.max(title.implicitWidth, intro.implicitWidth)

                    SvgIcon {
                        objectName: "communityIcon"
                        y: (header.height - 22) / 2
                        width: 22
                        height: 22
                        source: "qrc:/Halvenport/icons/globe.svg"
                        color: Theme.accent_text
                        Accessible.role: Accessible.Graphic
                    }
                    Column {
                        x: 32
                        width: header.width - 32
                        spacing: 2

                        PlainLabel {
                            id: title
                            objectName: "communityTitle"
                            width: parent.width
                            text: "COMUNIDADE"
                            color: Theme.text_bright
                            font.pixelSize: 20
                            font.weight: Theme.weight_black
                        }
                        PlainLabel {
                            id: intro
                            objectName: "communityIntro"
                            width: parent.width
                            text: "Encontre jogadores, veja o que seus amigos estão jogando e visite perfis."
                            color: Theme.text_muted
                            font.pixelSize: Theme.font_body
                        }
                    }
                }
                Loader {
                    objectName: "communityLoginPromptLoader"
                    active: !page.signed_in
                    BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                    BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                    sourceComponent: CommunityLoginPrompt {
                        onSign_in_requested: page.sign_in_requested()
                    }
                }
                Loader {
                    objectName: "communityFindPlayersLoader"
                    active: page.signed_in
                    BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                    BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                    sourceComponent: CommunityFindPlayers {
                        query: page.find_player_query
                        onQuery_edited: text => page.find_player_query = text
                        onSubmit: page.submit_find_player()
                    }
                }
                Loader {
                    objectName: "communityFriendsPanelLoader"
                    active: page.signed_in
                    BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                    BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                    sourceComponent: CommunityFriendsPanel {
                        friends: page.friend_rows
                        onOpen_profile: id => page.open_profile(id)
                        onOpen_chat: id => page.open_chat(id)
                        onAdd_friends: page.add_friends()
                    }
                }
                Loader {
                    objectName: "communityGamesListLoader"
                    active: page.store_game_count > 0
                    BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                    BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                    sourceComponent: CommunityGamesList {
                        store_games: page.store_games
                        onGame_clicked: id => page.open_store_game(id)
                    }
                }
            }
        }
    }
}
