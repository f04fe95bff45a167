import QtQuick
import Halvenport

// "Voltar às contas salvas": a pill as wide as its content at the left of a 24 px row; only the
// pill reacts to the pointer.
Item {
    id: link

    signal clicked()

    implicitHeight: 24

    Rectangle {
        id: pill
        objectName: "backLinkPill"
        width: Math.min(6 + 11 + 6 + label.implicitWidth + 6, link.width)
        height: 24
        radius: Theme.radius_small
        color: area.containsMouse ? Theme.control : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

        MouseArea {
            id: area
            objectName: "backLinkArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: link.clicked()
        }
        SvgIcon {
            objectName: "backArrow"
            x: 6
            y: 6.5
            width: 11
            height: 11
            source: "qrc:/Halvenport/icons/arrow-left.svg"
            color: Theme.accent_text
        }
        PlainLabel {
            id: label
            objectName: "backLinkLabel"
            x: 23
            height: 24
            text: "Voltar às contas salvas"
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
            color: Theme.accent_text
            verticalAlignment: Text.AlignVCenter
        }
    }
}
