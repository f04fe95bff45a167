import QtQuick
import Halvenport
import Halvenport.Profile

// The profile of a signed-in viewer: one scrolling column with the public-profile banner (another
// user's profile), the header card, two columns (the inventory and the comments at the left; recent
// games, status, friends in common and friends at the right) and the own account's actions. The
// column is 24 from the window's edges up to a width of 1280 and then stays 1232 wide, centred.
Item {
    id: view
    objectName: "ProfileView"

    // The ProfilePage, typed as Item: the page holds the view.
    required property Item page

    readonly property ProfileState profile: page ? page.profile : null
    readonly property bool own: page ? page.own : true
    readonly property real margin: page && page.window_width > 1280 ? (page.window_width - 1280) * 0.5 + 24 : 24

    width: page ? page.window_width : 0
    height: page ? page.page_height : 0

    // Another user's profile starts at its top, its header in view; the same profile loaded again (a
    // comment posted, a refresh) keeps the place the user scrolled to.
    Connections {
        target: view.profile
        function onProfile_user_id_changed() {
            (scroll.contentItem as Flickable).contentY = 0
        }
    }

    HpScrollView {
        id: scroll
        objectName: "profileScroll"
        anchors.fill: parent
        contentWidth: content.width
        contentHeight: content.height
        clip: true

        BoxLayout {
            id: content
            objectName: "profileContent"
            // The content takes the visible size, or its minimum when that is larger (then it scrolls).
            // The minimums follow the width (texts wrap), so the size is set once they have settled.
            Binding on width {
                value: Math.max(scroll.availableWidth, content.minimum_width)
                delayed: true
            }
            Binding on height {
                value: Math.max(scroll.availableHeight, content.minimum_height)
                delayed: true
            }
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch
            left_padding: view.margin
            right_padding: view.margin
            top_padding: 20
            bottom_padding: 30
            spacing: 20

            Loader {
                objectName: "profilePublicBannerLoader"
                active: !view.own
                BoxLayout.minimum: 42
                BoxLayout.maximum: 42
                sourceComponent: ProfilePublicBanner {
                    username: view.page.shown_username
                    onOwn_profile_requested: view.profile.refresh_profile()
                }
            }
            ProfileHeaderCard {
                id: header
                objectName: "profileHeaderCard"
                page: view.page
                BoxLayout.minimum: implicitHeight
                BoxLayout.maximum: implicitHeight
            }
            BoxLayout {
                id: columns
                objectName: "profileColumns"
                orientation: BoxLayout.Horizontal
                alignment: BoxLayout.Stretch
                spacing: 20
                BoxLayout.stretch: 1

                BoxLayout {
                    id: left_column
                    objectName: "profileLeftColumn"
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Stretch
                    spacing: 20
                    // The columns share the row 7 : 3, within their minimums.
                    BoxLayout.preferred: (columns.width - 20) * 0.7
                    BoxLayout.stretch: 7

                    Loader {
                        objectName: "profileInventoryLoader"
                        active: view.own
                        BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                        BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                        sourceComponent: ProfileInventory {
                            profile: view.profile
                            onSelect_inventory_item_requested: index => view.profile.load_inventory(index)
                            onRedeem_founder_pack_requested: view.profile.redeem_founder_pack()
                        }
                    }
                    ProfileCommentsCard {
                        objectName: "profileCommentsCard"
                        page: view.page
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.stretch: 1
                    }
                }
                BoxLayout {
                    id: right_column
                    objectName: "profileRightColumn"
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Start
                    spacing: 16
                    BoxLayout.preferred: (columns.width - 20) * 0.3
                    BoxLayout.minimum: 280
                    BoxLayout.stretch: 3

                    ProfileRecentGamesCard {
                        objectName: "profileRecentGamesCard"
                        profile: view.profile
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.maximum: implicitHeight
                    }
                    ProfileStatusCard {
                        objectName: "profileStatusCard"
                        status: view.page ? view.page.shown_status : ""
                        country: view.page ? view.page.profile_country : ""
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.maximum: implicitHeight
                    }
                    Loader {
                        objectName: "profileMutualFriendsLoader"
                        active: !view.own
                        BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                        BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                        sourceComponent: ProfileMutualFriends {
                            count: view.profile.profile_mutual_friend_count
                            friends: view.profile.profile_mutual_friend_rows
                            onOpen_profile: user_id => view.profile.open_profile(user_id)
                        }
                    }
                    ProfileFriendsCard {
                        objectName: "profileFriendsCard"
                        own: view.own
                        count: view.profile ? view.profile.profile_friends_count : 0
                        friends: view.profile ? view.profile.profile_friend_rows : null
                        failed: view.profile ? view.profile.profile_friends_failed : false
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.maximum: implicitHeight
                        onView_all: view.page.open_friends_window()
                        onOpen_profile: user_id => view.profile.open_profile(user_id)
                    }
                }
            }
            Loader {
                objectName: "profileAccountActionsLoader"
                active: view.own
                BoxLayout.minimum: 36
                BoxLayout.maximum: 36
                // Two 170 px buttons at least.
                BoxLayout.cross_minimum: item ? 340 : 0
                sourceComponent: ProfileAccountActions {
                    onSwitch_account_requested: view.page.account.switch_account()
                    onSign_out_requested: view.page.account.sign_out()
                }
            }
        }
    }
}
