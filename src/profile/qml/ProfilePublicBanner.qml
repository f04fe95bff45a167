import QtQuick
import Halvenport

// The strip above another user's profile: whose profile this is, and the way back to the own one.
Rectangle {
    id: banner
    objectName: "ProfilePublicBanner"

    property string username

    signal own_profile_requested()

    implicitWidth: message.implicitWidth + back.width + 28
    implicitHeight: 42
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border_strong
    radius: Theme.radius_large

    PlainLabel {
        id: message
        objectName: "profileBannerMessage"
        x: 14
        height: 42
        verticalAlignment: Text.AlignVCenter
        text: "Você está visualizando o perfil público de @" + banner.username
        color: Theme.text_muted
        font.pixelSize: Theme.font_body
    }
    Rectangle {
        id: back
        objectName: "profileBannerButton"
        x: banner.width - 14 - width
        y: 7
        width: back_label.implicitWidth + 42
        height: 28
        radius: Theme.radius_small
        color: touch.containsMouse ? Theme.accent : Theme.accent_strong
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

        MouseArea {
            id: touch
            objectName: "profileBannerButtonArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: banner.own_profile_requested()
        }
        SvgIcon {
            objectName: "profileBannerIcon"
            x: 12
            y: 8
            width: 12
            height: 12
            source: "qrc:/Halvenport/icons/arrow-left.svg"
            color: Theme.text_bright
        }
        PlainLabel {
            id: back_label
            objectName: "profileBannerButtonLabel"
            x: 30
            height: 28
            verticalAlignment: Text.AlignVCenter
            text: "Voltar ao Meu Perfil"
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
        }
    }
}
