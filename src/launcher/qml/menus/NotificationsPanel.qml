import QtQuick
import Halvenport
import Halvenport.Launcher
import Halvenport.Library
import Halvenport.Social

// The drop-down of the user's notifications (open_menu 7): the title with "Limpar todas" while there
// are rows, a separator, and the list or the loading / empty line. Opening it makes the window load the
// notifications; the panel itself only shows the window's rows.
InboxPanelFrame {
    id: panel
    objectName: "notificationsPanel"

    required property MainWindowState win
    required property FriendsState friends
    required property LibraryState library
    property real window_width: 0
    readonly property int count: win.top_bar.notification_rows.count

    // A row was clicked: close the panel, then act once by kind. What is needed is copied first, as
    // closing destroys the panel and its rows.
    function open_notification(kind, actor_username, body) {
        const w = panel.win
        const friends = panel.friends
        const library = panel.library
        w.open_menu = 0
        if (kind === "friend_request")
            friends.open_friends_panel()
        else if (kind === "purchase") {
            // On the game bought, which the notice names.
            library.select_bought_game(body)
            w.refresh_all(1)
        }
        else if (actor_username !== "")
            w.show_user_profile(actor_username)
    }

    x: window_width - 350
    y: 32
    panel_width: 320

    BoxLayout {
        objectName: "header"
        alignment: BoxLayout.SpaceBetween
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        implicitHeight: panel.count > 0 ? Math.max(title.implicitHeight, 20) : title.implicitHeight

        PlainLabel {
            id: title
            objectName: "title"
            text: "Notificações"
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_heavy
            color: Theme.text_bright
            BoxLayout.fill_cross: true
        }
        Loader {
            objectName: "clearAllLoader"
            active: panel.count > 0
            sourceComponent: NotificationsClearAllAction {
                onClicked: panel.win.top_bar.clear_notifications()
            }
        }
    }

    Rectangle {
        objectName: "separator"
        implicitHeight: 1
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        color: Theme.control
    }

    Loader {
        objectName: "emptyStateLoader"
        active: panel.count === 0
        BoxLayout.minimum: 48
        BoxLayout.maximum: 48
        sourceComponent: InboxEmptyState {
            objectName: "notificationsEmptyState"
            loading: panel.win.top_bar.inbox_loading
            error_text: panel.win.top_bar.inbox_error
            empty_text: "Você não tem notificações."
        }
    }

    Loader {
        id: list_loader
        objectName: "listLoader"
        active: panel.count > 0
        BoxLayout.minimum: item ? (item as Item).height : 0
        BoxLayout.maximum: item ? (item as Item).height : 0
        sourceComponent: NotificationsList {
            model: panel.win.top_bar.notification_rows
            onActivated: (kind, actor_username, body) => panel.open_notification(kind, actor_username, body)
        }
    }
}
