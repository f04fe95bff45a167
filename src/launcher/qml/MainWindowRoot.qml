import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Launcher
import Halvenport.Library
import Halvenport.Profile
import Halvenport.Social
import Halvenport.Store

// The main window's content: top bar, page area and bottom bar in one column, the overlay
// layer above them. Pages, dialogs and overlays exist only while their conditions hold.
Item {
    id: root
    objectName: "mainWindowRoot"

    required property MainWindowState win
    required property AccountState account
    required property LibraryState library
    required property DownloadsState downloads
    required property StoreState store
    required property FriendsState friends
    required property ProfileState profile

    // Layout values the pages read from the window state.
    Binding { target: root.win; property: "page_area_width"; value: root.width }
    Binding { target: root.win; property: "page_area_height"; value: page_area.height }
    Binding { target: root.win; property: "overlay_width"; value: root.width }
    Binding { target: root.win; property: "content_inset"; value: root.width > 1280 ? (root.width - 1280) / 2 : 0 }

    // A page holds what was typed and opened in it (drafts, a dialog, a composer): another account
    // gets every page new.
    Connections {
        target: root.win
        function onAccount_changed() {
            for (const page of [library_page_loader, store_page_loader, community_page_loader, profile_page_loader,
                                downloads_page_loader])
                page.make_afresh()
        }
    }

    WindowFrame {
        id: frame
        objectName: "frame"
        fill: Theme.transparent
        border_color: Theme.border
        radius: 0

        BoxLayout {
            id: column
            objectName: "rootColumn"
            anchors.fill: parent
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch

            TopBar {
                id: top_bar
                objectName: "topBar"
                BoxLayout.minimum: implicitHeight
                BoxLayout.maximum: implicitHeight
                current_page: root.win.current_page
                open_menu: root.win.open_menu
                window_maximized: root.win.window_maximized
                unread_notice_count: root.win.top_bar.unread_notice_count
                unread_notification_count: root.win.top_bar.unread_notification_count
                signed_in: root.account.signed_in
                avatar_image: root.account.avatar_image
                avatar_letter: root.account.avatar_letter
                display_name: root.account.display_name
                user_name: root.account.user_name
                presence_status: root.account.presence_status
                wallet_cents: root.account.wallet_cents
                wallet_text: root.account.wallet_text
                onMinimize_window: root.win.minimize_window()
                onToggle_maximize: root.win.toggle_maximize_window()
                onClose_window: root.win.close_main_window()
                onDrag_window: root.win.title_bar_pressed()
                onSign_in_requested: root.account.open_account_dialog()
                onNavigate: page => root.win.refresh_all(page)
                onOpen_menu_requested: menu => root.win.open_menu = menu
            }

            Loader {
                id: offline_notice_loader
                objectName: "offlineNoticeLoader"
                active: root.win.server_unreachable && root.account.signed_in
                BoxLayout.minimum: active ? 32 : 0
                BoxLayout.maximum: active ? 32 : 0
                sourceComponent: OfflineNotice {}
            }

            Item {
                id: page_area
                objectName: "pageArea"
                BoxLayout.preferred: 0
                BoxLayout.stretch: 1

                // Each page clips itself; the checkout reaches up over the page tabs.
                Item {
                    id: page_host
                    objectName: "pageHost"
                    width: root.win.page_area_width
                    height: root.win.page_area_height

                    PageLoader {
                        id: library_page_loader
                        objectName: "libraryPageLoader"
                        active: root.win.current_page === 1
                        sourceComponent: LibraryPage {
                            width: root.win.page_area_width
                            height: root.win.page_area_height
                            library: root.library
                            downloads: root.downloads
                            platform_label: root.win.platform_label
                            onOpen_page: page => root.win.refresh_all(page)
                            onStart_launcher_update: root.win.top_bar.start_launcher_update()
                        }
                    }
                    PageLoader {
                        id: store_page_loader
                        objectName: "storePageLoader"
                        active: root.win.current_page === 0
                        sourceComponent: StorePageView {
                            width: root.win.page_area_width
                            height: root.win.page_area_height
                            store: root.store
                            content_inset: root.win.content_inset
                            onOpen_link: url => root.win.open_link(url)
                            onOpen_in_library: game_id => {
                                root.library.select_game(game_id)
                                root.win.refresh_all(1)
                            }
                        }
                    }
                    PageLoader {
                        id: community_page_loader
                        objectName: "communityPageLoader"
                        active: root.win.current_page === 2
                        sourceComponent: CommunityPage {
                            width: root.win.page_area_width
                            height: root.win.page_area_height
                            signed_in: root.account.signed_in
                            friend_rows: root.friends.friend_rows
                            store_games: root.store.store_games
                            content_inset: root.win.content_inset
                            onOpen_profile: user_id => root.win.show_user_profile(user_id)
                            onOpen_store_game: game_id => {
                                root.win.refresh_all(0)
                                root.store.open_store_details(game_id)
                            }
                            onSign_in_requested: root.account.open_account_dialog()
                            onOpen_chat: user_id => root.friends.open_panel_chat(user_id)
                            onAdd_friends: root.friends.open_friends_window()
                        }
                    }
                    PageLoader {
                        id: profile_page_loader
                        objectName: "profilePageLoader"
                        active: root.win.current_page === 3
                        sourceComponent: ProfilePage {
                            profile: root.profile
                            account: root.account
                            page_height: root.win.page_area_height
                            window_width: root.win.page_area_width
                            onOpen_chat: user_id => root.friends.open_panel_chat(user_id)
                            onCopy_friend_code: root.friends.copy_friend_code()
                            onOpen_friends_window: root.friends.open_friends_window()
                        }
                    }
                    PageLoader {
                        id: downloads_page_loader
                        objectName: "downloadsPageLoader"
                        active: root.win.current_page === 4
                        sourceComponent: DownloadsPage {
                            width: root.win.page_area_width
                            height: root.win.page_area_height
                            downloads: root.downloads
                            library: root.library
                            content_inset: root.win.content_inset
                            onOpen_library: root.win.current_page = 1
                        }
                    }
                    // The toast: at the top right of the page area, clear of the pages' action rows at the
                    // bottom (the library's play and install row, the store's buy line), and below the dialogs
                    // and panels that follow, so it never covers their buttons. What it does cover of a page's
                    // header is one click away: a click on the card closes it. While the checkout shows, it
                    // lies between the checkout's shade and its card, as it mostly reports the purchase, and the
                    // card keeps clear of it.
                    Loader {
                        id: toast_loader
                        objectName: "toastLoader"
                        parent: checkout_loader.item ? (checkout_loader.item as CheckoutDialog).toast_layer : page_area
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.rightMargin: 16
                        anchors.topMargin: 12
                        active: root.win.toast_visible
                        sourceComponent: ToastBanner {
                            kind: root.win.toast_kind
                            title: root.win.toast_title
                            message: root.win.toast_message
                            detail: root.win.toast_detail
                            icon: root.win.toast_icon
                            actions_visible: root.win.toast_actions_visible
                            accept_label: root.win.toast_accept_label
                            decline_label: root.win.toast_decline_label
                            remaining: root.win.toast_opacity
                            onAccept: root.win.join_game_session()
                            onDecline: root.win.dismiss_toast()
                            onDismiss: root.win.dismiss_toast()
                        }
                    }
                    Loader {
                        objectName: "accountSwitcherLoader"
                        active: root.account.account_dialog_open
                        sourceComponent: AccountSwitcher {
                            id: account_switcher
                            width: root.win.page_area_width
                            height: root.win.page_area_height
                            account: root.account
                            ModalLayer {
                                backdrop: account_switcher.backdrop_color
                                onClose_requested: root.account.hide_account_dialog()
                            }
                        }
                    }
                    // Modal over the page tabs and the page: only the menu row above stays live.
                    Loader {
                        id: checkout_loader
                        objectName: "checkoutDialogLoader"
                        y: top_bar.menu_row_height - top_bar.height
                        active: root.store.checkout.checkout_open
                        sourceComponent: CheckoutDialog {
                            id: checkout_dialog
                            width: root.width
                            height: top_bar.height - top_bar.menu_row_height + root.win.page_area_height
                            checkout: root.store.checkout
                            page_top: top_bar.height - top_bar.menu_row_height
                            toast_rect: toast_loader.item ? Qt.rect(toast_loader.x, toast_loader.y,
                                                                    (toast_loader.item as Item).width,
                                                                    (toast_loader.item as Item).height)
                                                          : Qt.rect(0, 0, 0, 0)
                            wallet_cents: root.account.wallet_cents
                            wallet_text: root.account.wallet_text
                            // The checkout closes first, then the library shows the game.
                            onOpen_in_library: game_id => {
                                root.store.checkout.close_checkout()
                                root.library.select_game(game_id)
                                root.win.refresh_all(1)
                            }
                            ModalLayer {
                                backdrop: checkout_dialog.backdrop_color
                                onClose_requested: checkout_dialog.cancel_checkout()
                            }
                        }
                    }
                    Loader {
                        objectName: "friendsChatPanelLoader"
                        anchors.fill: parent
                        active: root.friends.friends_panel_open
                        sourceComponent: FriendsChatPanel {
                            id: friends_panel
                            friends: root.friends
                            presence_status: root.account.presence_status
                            chosen_presence_status: root.account.chosen_presence_status
                            server_unreachable: root.win.server_unreachable
                            friend_code: root.account.friend_code
                            user_name: root.account.user_name
                            hosting_game: root.library.hosting_game
                            onSet_presence_status: key => root.account.set_presence_status(key)
                            // Closing removes the panel: the rest goes through the window copied before.
                            onOpen_profile_from_row: user_id => {
                                const w = root.win
                                const profile = root.profile
                                root.friends.close_friends_panel()
                                profile.open_profile(user_id)
                                w.current_page = 3
                            }
                            ModalLayer {
                                backdrop: friends_panel.backdrop_color
                                onClose_requested: root.friends.close_friends_panel()
                            }
                        }
                    }
                    Loader {
                        objectName: "moveInstallDialogLoader"
                        active: root.library.move_install_open
                        sourceComponent: MoveInstallDialog {
                            id: move_dialog
                            width: root.win.page_area_width
                            height: root.win.page_area_height
                            library: root.library
                            // While a move runs the dialog offers no way out.
                            ModalLayer {
                                backdrop: move_dialog.backdrop_color
                                onClose_requested: if (!move_dialog.busy) move_dialog.request_close()
                            }
                        }
                    }
                }
            }

            BottomBar {
                id: bottom_bar
                objectName: "bottomBar"
                BoxLayout.minimum: 50
                BoxLayout.maximum: 50
                downloads_page_active: root.win.current_page === 4
                download_active: root.downloads.download_active
                download_paused: root.downloads.download_paused
                download_interrupted: root.downloads.download_interrupted
                download_rate_text: root.downloads.download_rate_text
                download_game_name: root.downloads.download_game_name
                download_progress: root.downloads.download_progress
                friends_count: root.friends.friends_count
                // The page switch is the window's own, so it works before any handler registers.
                onAdd_game: {
                    root.win.current_page = 0
                    root.store.reset_store_view()
                }
                onOpen_downloads: {
                    root.win.current_page = 4
                    root.downloads.open_downloads_page()
                }
                onOpen_friends: root.friends.open_friends_panel()

                // Under an open dialog, panel or menu the bar does nothing, and does not light up under the
                // pointer either: the page stays as the dialog found it. It is shaded as the dialog's backdrop
                // shades the page, so it does not look live.
                Rectangle {
                    objectName: "bottomBarShade"
                    anchors.fill: parent
                    visible: ModalLayer.open_count > 0
                    color: ModalLayer.backdrop

                    MouseArea {
                        objectName: "bottomBarBlocker"
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.AllButtons
                    }
                }
            }
        }
    }

    Item {
        id: overlay_layer
        objectName: "overlayLayer"
        anchors.fill: parent

        Loader {
            objectName: "menuLayerLoader"
            anchors.fill: parent
            active: root.win.open_menu > 0
            sourceComponent: MenuLayer {
                win: root.win
                account: root.account
                friends: root.friends
                library: root.library
                store: root.store
            }
        }
        Loader {
            objectName: "navDropdownMenusLoader"
            anchors.fill: parent
            active: root.win.open_menu === 0 && root.account.signed_in
            sourceComponent: NavDropdownMenus {
                win: root.win
                account: root.account
                library: root.library
                store: root.store
            }
        }
    }
}
