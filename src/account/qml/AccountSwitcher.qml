import QtQuick
import Halvenport
import Halvenport.Account

// The main window's account popup: a dimmed backdrop over the page area (the top 38 px stay
// uncovered) and a 440 px panel centred on it, holding the tabs and the sign-in or create-account
// page while signed out, the signed-in account panel while signed in. A click on the backdrop or
// the cross closes it; clicks inside the panel never do. Its size is the page area's, which the
// window gives it.
Item {
    id: dialog
    objectName: "accountSwitcher"

    required property AccountState account
    // What the backdrop lays over the page; the window dims its other parts alike.
    readonly property color backdrop_color: Theme.dialog_backdrop

    readonly property int mode: account.account_dialog_mode
    // Room for the panel inside the backdrop's 24 px margins.
    readonly property real room: height - 38 - 48
    readonly property real panel_height: Math.max(content.minimum_height,
                                                  Math.min(room, content.implicitHeight, content.maximum_height))

    Rectangle {
        id: backdrop
        objectName: "accountBackdrop"
        y: 38
        width: dialog.width
        height: dialog.height - 38
        color: dialog.backdrop_color

        // A panel taller than the room runs past the backdrop's bottom; the backdrop then scrolls so
        // that the whole panel, its button included, can be reached.
        HpScrollView {
            id: scroller
            objectName: "backdropScroller"
            anchors.fill: parent
            contentWidth: availableWidth
            contentHeight: Math.max(availableHeight, dialog.panel_height + 48)
            clip: true

            MouseArea {
                objectName: "backdropArea"
                width: scroller.contentWidth
                height: scroller.contentHeight
                onClicked: dialog.account.hide_account_dialog()
            }

            Rectangle {
                id: panel
                objectName: "accountPanel"
                x: 24 + Math.max(0, dialog.width - 48 - 440) / 2
                y: 24 + Math.max(0, dialog.room - dialog.panel_height) / 2
                width: 440
                height: dialog.panel_height
                radius: Theme.radius_dialog
                color: Theme.surface
                border.width: 1
                border.color: Theme.border_strong
                clip: true

                // Keeps clicks on the panel from reaching the backdrop.
                MouseArea {
                    objectName: "panelArea"
                    anchors.fill: parent
                }

                BoxLayout {
                    id: content
                    objectName: "panelColumn"
                    width: 440
                    height: dialog.panel_height
                    orientation: BoxLayout.Vertical
                    alignment: BoxLayout.Stretch
                    padding: 24
                    spacing: 16

                    Item {
                        objectName: "panelHeader"
                        BoxLayout.minimum: 28
                        BoxLayout.maximum: 28

                        Rectangle {
                            objectName: "brandMark"
                            y: (parent.height - 24) / 2
                            width: 24
                            height: 24
                            radius: Theme.radius_medium
                            color: Theme.accent
                            PlainLabel {
                                x: (24 - width) / 2
                                y: (24 - height) / 2
                                text: "O"
                                font.pixelSize: Theme.font_text
                                font.weight: Theme.weight_black
                                color: Theme.text_bright
                            }
                        }
                        PlainLabel {
                            objectName: "panelTitle"
                            x: 32
                            height: parent.height
                            text: dialog.mode === 2 ? "PERFIL ORVEK" : dialog.mode === 1 ? "CRIAR CONTA" : "INICIAR SESSÃO"
                            font.pixelSize: 16
                            font.weight: Theme.weight_heavy
                            color: Theme.text_bright
                            verticalAlignment: Text.AlignVCenter
                        }
                        TitleButton {
                            objectName: "popupCloseButton"
                            x: parent.width - 28
                            width: 28
                            height: 28
                            icon: "qrc:/Halvenport/icons/x.svg"
                            icon_size: 12
                            hover_color: Theme.control_hover
                            pressed_color: Theme.control_hover
                            fade_ms: Motion.hover_ms
                            icon_fade_ms: 0
                            onClicked: dialog.account.hide_account_dialog()
                        }
                    }

                    Rectangle {
                        objectName: "panelDivider"
                        BoxLayout.minimum: 1
                        BoxLayout.maximum: 1
                        BoxLayout.preferred: 1
                        BoxLayout.stretch: 1
                        color: Theme.control
                    }

                    Loader {
                        objectName: "accountTabsLoader"
                        active: !dialog.account.signed_in
                        BoxLayout.minimum: 36
                        BoxLayout.maximum: 36
                        sourceComponent: AccountSwitcherTabs {
                            mode: dialog.mode
                            onSelect: tab => dialog.account.show_account_form(tab)
                        }
                    }
                    Loader {
                        objectName: "signInDialogLoader"
                        active: !dialog.account.signed_in && dialog.mode === 0
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.maximum: implicitHeight
                        sourceComponent: SignInDialog { account: dialog.account }
                    }
                    Loader {
                        objectName: "createAccountDialogLoader"
                        active: !dialog.account.signed_in && dialog.mode === 1
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.maximum: implicitHeight
                        sourceComponent: CreateAccountDialog { account: dialog.account }
                    }
                    Loader {
                        objectName: "currentAccountPanelLoader"
                        active: dialog.account.signed_in
                        BoxLayout.minimum: implicitHeight
                        BoxLayout.maximum: implicitHeight
                        sourceComponent: CurrentAccountPanel { account: dialog.account }
                    }
                }
            }
        }
    }
}
