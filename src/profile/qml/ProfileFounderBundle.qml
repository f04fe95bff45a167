import QtQuick
import Halvenport

// The founder pack button: amber "RESGATAR PACOTE" with a gift until the account holds the pack, then
// a green, inert "PACOTE RESGATADO" badge. No busy state: every click while claimable raises again.
Rectangle {
    id: button
    objectName: "ProfileFounderBundle"

    property bool claimed: false
    signal redeem_requested()

    readonly property color ink: claimed ? Theme.success : Theme.surface_deep

    implicitWidth: label.implicitWidth + 39
    width: implicitWidth
    height: 30
    radius: Theme.radius_item
    color: claimed ? Theme.success_badge : Theme.warning
    border.width: 1
    border.color: claimed ? Theme.success : Theme.warning
    Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

    MouseArea {
        objectName: "founderBundleArea"
        anchors.fill: parent
        enabled: !button.claimed
        cursorShape: button.claimed ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: button.redeem_requested()
    }
    SvgIcon {
        objectName: "founderBundleIcon"
        x: 10
        y: 8.5
        width: 13
        height: 13
        source: button.claimed ? "qrc:/Halvenport/icons/check-mark.svg" : "qrc:/Halvenport/icons/gift-box.svg"
        color: button.ink
        Accessible.role: Accessible.Graphic
    }
    PlainLabel {
        id: label
        objectName: "founderBundleLabel"
        x: 29
        height: 30
        verticalAlignment: Text.AlignVCenter
        text: button.claimed ? "PACOTE RESGATADO" : "RESGATAR PACOTE"
        color: button.ink
        font.pixelSize: Theme.font_tiny
        font.weight: Theme.weight_heavy
    }
}
