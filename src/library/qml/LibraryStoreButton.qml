import QtQuick
import Halvenport

// The blue "to the store" button of the library's empty states: label and cart icon centred,
// the background fading to a lighter blue while hovered.
Rectangle {
    id: button

    property string text
    property real font_size: 12
    property real icon_size: 14
    property real content_spacing: 8
    signal clicked()
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: button.clicked()

    color: area.containsMouse ? Theme.accent : Theme.accent_strong
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    BoxLayout {
        anchors.fill: parent
        alignment: BoxLayout.Center
        spacing: button.content_spacing

        PlainLabel {
            objectName: "label"
            text: button.text
            font.pixelSize: button.font_size
            font.weight: Theme.weight_heavy
            color: Theme.text_bright
            verticalAlignment: Text.AlignVCenter
            BoxLayout.minimum: implicitWidth
        }
        SvgIcon {
            objectName: "cartIcon"
            source: "qrc:/Halvenport/icons/cart.svg"
            color: Theme.text_bright
            implicitWidth: button.icon_size
            implicitHeight: button.icon_size
            BoxLayout.minimum: button.icon_size
            BoxLayout.maximum: button.icon_size
            BoxLayout.fill_cross: false
            Accessible.role: Accessible.Graphic
        }
    }
}
