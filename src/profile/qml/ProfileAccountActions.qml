import QtQuick
import Halvenport

// The own profile's account actions at the end of the page: switch to another account at the left,
// sign out at the right. A click acts at once.
Item {
    id: actions
    objectName: "ProfileAccountActions"

    signal switch_account_requested()
    signal sign_out_requested()

    implicitWidth: 340
    implicitHeight: 36

    Rectangle {
        objectName: "profileSwitchAccountButton"
        width: 170
        height: 36
        color: switch_area.containsMouse ? Theme.control : Theme.surface_raised
        border.width: 1
        border.color: Theme.accent
        radius: Theme.radius_medium
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

        MouseArea {
            id: switch_area
            objectName: "profileSwitchAccountArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: actions.switch_account_requested()
        }
        Row {
            x: (170 - width) / 2
            height: 36
            spacing: 6

            SvgIcon {
                objectName: "profileSwitchAccountIcon"
                y: 11.5
                width: 13
                height: 13
                source: "qrc:/Halvenport/icons/switch-account.svg"
                color: Theme.accent_text
            }
            PlainLabel {
                objectName: "profileSwitchAccountLabel"
                height: 36
                verticalAlignment: Text.AlignVCenter
                text: "TROCAR DE CONTA"
                color: Theme.accent_text
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
            }
        }
    }
    Rectangle {
        objectName: "profileSignOutButton"
        x: actions.width - 170
        width: 170
        height: 36
        color: sign_out_area.containsMouse ? Theme.danger_deep : Theme.control
        border.width: 1
        border.color: Theme.danger
        radius: Theme.radius_medium
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

        MouseArea {
            id: sign_out_area
            objectName: "profileSignOutArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: actions.sign_out_requested()
        }
        PlainLabel {
            objectName: "profileSignOutLabel"
            x: (170 - width) / 2
            y: (36 - height) / 2
            text: "DESCONECTAR CONTA"
            color: Theme.danger_text
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
    }
}
