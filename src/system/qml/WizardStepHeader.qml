import QtQuick
import Halvenport

// The wizard's sidebar: the product mark, the four steps and the studio line; the whole column is a
// handle that moves the frameless window.
Item {
    id: header

    property int current_step: 1

    width: 210
    height: 540

    WindowDragArea {
        objectName: "sidebarDragArea"
        anchors.fill: parent
        threshold: 8
    }

    Row {
        objectName: "markRow"
        x: 20
        y: 22
        height: 34
        spacing: 10

        Rectangle {
            objectName: "logoBox"
            width: 34
            height: 34
            radius: Theme.radius_large
            color: Theme.accent

            PlainLabel {
                anchors.centerIn: parent
                text: "H"
                color: Theme.text_bright
                font.pixelSize: Theme.font_heading
                font.weight: Theme.weight_black
            }
        }
        Column {
            width: 126
            anchors.verticalCenter: parent.verticalCenter

            PlainLabel {
                objectName: "productName"
                width: parent.width
                text: "Halvenport"
                color: Theme.text_bright
                font.pixelSize: Theme.font_title
                font.weight: Theme.weight_heavy
            }
            PlainLabel {
                objectName: "productSubtitle"
                width: parent.width
                text: "Instalação"
                color: Theme.accent_text
                font.pixelSize: Theme.font_small
            }
        }
    }

    Column {
        x: 20
        y: 90
        spacing: 6

        Repeater {
            model: ["Boas-vindas", "Opções", "Instalação", "Concluído"]
            SetupWizardCheckRow {
                objectName: "stepRow" + (index + 1)
                required property int index
                required property string modelData
                width: 170
                step_number: index + 1
                label: modelData
                current_step: header.current_step
            }
        }
    }

    PlainLabel {
        objectName: "studioLine"
        x: 20
        y: header.height - 20 - height
        width: 170
        text: "Orvek Studios"
        color: Theme.text_dim
        font.pixelSize: Theme.font_tiny
    }
}
