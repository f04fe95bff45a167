import QtQuick
import Halvenport
import Halvenport.Account

// The first screen of the login window when accounts are remembered: one card per account in a
// 220 px list, "ENTRAR COM OUTRA CONTA" to reach the forms and "SAIR DO LAUNCHER" to quit.
BoxLayout {
    id: chooser
    objectName: "accountChooser"

    required property LoginWindowState win

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Stretch
    spacing: 12

    BoxLayout {
        objectName: "chooserHeader"
        orientation: BoxLayout.Vertical
        alignment: BoxLayout.Center
        spacing: 4

        Image {
            objectName: "chooserIcon"
            BoxLayout.minimum: 48
            BoxLayout.maximum: 48
            BoxLayout.fill_cross: false
            BoxLayout.cross_alignment: Qt.AlignLeft
            source: "qrc:/Halvenport/icons/halvenport.svg"
            sourceSize.width: 48
            sourceSize.height: 48
            smooth: true
            Accessible.role: Accessible.Graphic
        }
        PlainLabel {
            objectName: "chooserTitle"
            BoxLayout.minimum: implicitHeight
            BoxLayout.maximum: implicitHeight
            text: "Escolha uma conta"
            font.pixelSize: 19
            font.weight: Theme.weight_heavy
            color: Theme.text_bright
            horizontalAlignment: Text.AlignHCenter
        }
        PlainLabel {
            objectName: "chooserSubtitle"
            BoxLayout.minimum: implicitHeight
            BoxLayout.maximum: implicitHeight
            text: "Conecte-se com um dos seus perfis salvos"
            font.pixelSize: Theme.font_body
            color: Theme.text_muted
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Loader {
        objectName: "chooserMessageLoader"
        active: chooser.win.error_message !== ""
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        sourceComponent: SignInMessageBox {
            objectName: "chooserMessage"
            message: chooser.win.error_message
        }
    }

    HpScrollView {
        id: list
        objectName: "accountList"
        BoxLayout.minimum: 220
        BoxLayout.maximum: 220
        BoxLayout.stretch: 1
        contentWidth: rows.width
        contentHeight: rows.height
        clip: true

        Column {
            id: rows
            objectName: "accountRows"
            // A name wider than the list widens the rows, and the list scrolls sideways.
            width: Math.max(list.availableWidth, widest_row)
            spacing: 8

            // The widest row's minimum width, measured again whenever rows come, go or change.
            property real widest_row: 0
            function measure() {
                let widest = 0
                for (let i = 0; i < repeater.count; ++i) {
                    const row = repeater.itemAt(i)
                    if (row)
                        widest = Math.max(widest, row.minimum_width)
                }
                widest_row = widest
            }
            // Measures once after a burst of changes, when the rows have their final sizes.
            Timer {
                id: measure_later
                interval: 0
                onTriggered: rows.measure()
            }

            Repeater {
                id: repeater
                objectName: "accountRepeater"
                model: chooser.win.saved_accounts
                onItemAdded: measure_later.restart()
                onItemRemoved: measure_later.restart()
                delegate: AccountChooserRow {
                    width: rows.width
                    onUse_account: id => chooser.win.use_saved_account(id)
                    onForget_account: id => chooser.win.forget_saved_account(id)
                    onMinimum_widthChanged: measure_later.restart()
                }
            }
        }
    }

    Item {
        objectName: "chooserSpacer"
        BoxLayout.minimum: 0
        BoxLayout.preferred: 0
        BoxLayout.stretch: 1
    }

    Rectangle {
        id: other_account
        objectName: "otherAccountButton"
        BoxLayout.minimum: 40
        BoxLayout.maximum: 40
        radius: Theme.radius_medium
        border.width: 1
        border.color: Theme.accent
        color: other_area.containsMouse ? Theme.accent_deep_wash : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

        MouseArea {
            id: other_area
            objectName: "otherAccountArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                chooser.win.show_sign_in_forms = true
                chooser.win.error_message = ""
                chooser.win.active_tab = 0
            }
        }
        Row {
            anchors.centerIn: parent
            height: 40
            spacing: 8
            PlainLabel {
                height: 40
                text: "+"
                font.pixelSize: Theme.font_title
                font.weight: Theme.weight_heavy
                color: Theme.accent_text
                verticalAlignment: Text.AlignVCenter
            }
            PlainLabel {
                objectName: "otherAccountLabel"
                height: 40
                text: "ENTRAR COM OUTRA CONTA"
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
                font.letterSpacing: 0.5
                color: Theme.accent_text
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Rectangle {
        id: quit
        objectName: "quitButton"
        BoxLayout.minimum: 34
        BoxLayout.maximum: 34
        radius: Theme.radius_medium
        color: quit_area.containsMouse ? Theme.control : Theme.surface_raised
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

        MouseArea {
            id: quit_area
            objectName: "quitArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: chooser.win.close_window()
        }
        PlainLabel {
            objectName: "quitLabel"
            x: (quit.width - width) / 2
            y: (quit.height - height) / 2
            text: "SAIR DO LAUNCHER"
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            color: Theme.text_dim
        }
    }
}
