import QtQuick
import Halvenport

// A text link of the store's navigation, exactly as wide as its label: grey at rest, blue under
// the pointer or while `active`. A click raises clicked().
Item {
    id: link

    property string label
    property bool active: false
    readonly property bool hovered: area.containsMouse
    signal clicked()

    width: label_text.implicitWidth
    implicitWidth: width
    implicitHeight: label_text.implicitHeight

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
    PlainLabel {
        id: label_text
        objectName: "linkLabel"
        x: (link.width - width) / 2
        y: (link.height - height) / 2
        text: link.label
        font.pixelSize: Theme.font_body
        font.weight: Theme.weight_heavy
        color: link.active || link.hovered ? Theme.accent_text : Theme.text_muted
        verticalAlignment: Text.AlignVCenter
    }
}
