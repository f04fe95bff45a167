import QtQuick
import QtQuick.Controls.Basic
import Halvenport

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
            sourceSize: Qt.size(48, 48)
            smooth: true
            Accessible.role: Accessible.Graphic
        }
        Text {
            objectName: "chooserTitle"
            BoxLayout.minimum: implicitHeight
            BoxLayout.maximum: implicitHeight
            text: "Escolha uma conta"
            font.pixelSize: 19
            font.weight: 800
            color: "#ffffff"
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "chooserSubtitle"
            BoxLayout.minimum: implicitHeight
            BoxLayout.maximum: implicitHeight
            text: "Conecte-se com um dos seus perfis salvos"
            font.pixelSize: 12
            color: "#a3a3a3"
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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

    ScrollView {
        id: list
        objectName: "accountList"
        BoxLayout.minimum: 220
        BoxLayout.maximum: 220
        BoxLayout.stretch: 1
        contentWidth: rows.width
        contentHeight: rows.height
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AsNeeded
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        Column {
            id: rows
            objectName: "accountRows"
            // A name wider than the list widens the rows, and the list scrolls sideways.
            width: Math.max(chooser.win.frame_width - 48, 50, widest_row)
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

            Repeater {
                id: repeater
                objectName: "accountRepeater"
                model: chooser.win.saved_accounts
                onItemAdded: Qt.callLater(rows.measure)
                onItemRemoved: Qt.callLater(rows.measure)
                delegate: AccountChooserRow {
                    width: rows.width
                    onUse_account: id => chooser.win.use_saved_account(id)
                    onForget_account: id => chooser.win.forget_saved_account(id)
                    onMinimum_widthChanged: Qt.callLater(rows.measure)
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
        radius: 6
        border.width: 1
        border.color: "#3b82f6"
        color: other_area.containsMouse ? Hp.rgba("#1d4ed821") : "transparent"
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
            Text {
                height: 40
                text: "+"
                font.pixelSize: 15
                font.weight: 800
                color: "#60a5fa"
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "otherAccountLabel"
                height: 40
                text: "ENTRAR COM OUTRA CONTA"
                font.pixelSize: 11
                font.weight: 800
                font.letterSpacing: 0.5
                color: "#60a5fa"
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Rectangle {
        id: quit
        objectName: "quitButton"
        BoxLayout.minimum: 34
        BoxLayout.maximum: 34
        radius: 6
        color: quit_area.containsMouse ? "#222222" : "#1b1b1b"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

        MouseArea {
            id: quit_area
            objectName: "quitArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: chooser.win.close_window()
        }
        Text {
            objectName: "quitLabel"
            x: (quit.width - width) / 2
            y: (quit.height - height) / 2
            text: "SAIR DO LAUNCHER"
            font.pixelSize: 11
            font.weight: 700
            color: "#6f6f6f"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
