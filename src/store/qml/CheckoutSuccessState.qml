import QtQuick
import Halvenport

// After a wallet purchase: a green notice and "VER NA BIBLIOTECA", which closes the dialog and shows the
// game in the library.
Item {
    id: block
    objectName: "checkoutSuccessState"

    signal open_library()

    implicitWidth: 432
    implicitHeight: 92

    Rectangle {
        id: notice
        objectName: "checkoutSuccessNotice"
        y: Math.max(block.height - 92, 0) / 2
        width: 432
        height: 42
        color: Theme.success_badge
        border.width: 1
        border.color: Theme.success
        radius: Theme.radius_medium

        Row {
            objectName: "checkoutSuccessRow"
            x: (432 - width) / 2
            height: 42
            spacing: 8

            SvgIcon {
                objectName: "checkoutSuccessIcon"
                y: 14
                width: 14
                height: 14
                source: "qrc:/Halvenport/icons/tick.svg"
                color: Theme.success
                Accessible.role: Accessible.Graphic
            }
            PlainLabel {
                objectName: "checkoutSuccessText"
                height: 42
                verticalAlignment: Text.AlignVCenter
                text: "Jogo adquirido com sucesso! Já está na sua biblioteca."
                color: Theme.success
                font.pixelSize: Theme.font_body
                font.weight: Theme.weight_bold
            }
        }
    }
    Rectangle {
        objectName: "checkoutLibraryButton"
        y: notice.y + 54
        width: 432
        height: 38
        radius: Theme.radius_medium
        color: library_area.containsMouse ? Theme.accent : Theme.accent_strong
        Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

        MouseArea {
            id: library_area
            objectName: "checkoutLibraryArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: block.open_library()
        }
        Row {
            objectName: "checkoutLibraryContent"
            x: (432 - width) / 2
            height: 38
            spacing: 6

            PlainLabel {
                objectName: "checkoutLibraryLabel"
                height: 38
                verticalAlignment: Text.AlignVCenter
                text: "VER NA BIBLIOTECA"
                color: Theme.text_bright
                font.pixelSize: Theme.font_body
                font.weight: Theme.weight_heavy
            }
            SvgIcon {
                objectName: "checkoutLibraryIcon"
                y: 13
                width: 12
                height: 12
                source: "qrc:/Halvenport/icons/arrow-right.svg"
                color: Theme.text_bright
                Accessible.role: Accessible.Graphic
            }
        }
    }
}
