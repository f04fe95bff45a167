import QtQuick
import Halvenport

// The store front's placeholder while no catalogue is installed: a dark rounded panel whose opacity
// pulses between 0.2 and 0.9 once every 1.44 s, following one clock for every instance. A catalogue that
// could not be loaded stops the pulse and says so: nothing is on its way until the server answers.
Item {
    id: placeholder
    objectName: "storeFrontPlaceholder"

    // Why the catalogue could not be loaded; empty while it loads.
    property string error_text

    height: 340
    implicitHeight: 340

    property real clock_ms: Date.now()
    opacity: error_text === "" ? 0.55 + 0.35 * Math.sin(clock_ms * 0.25 * Math.PI / 180) : 1

    FrameAnimation {
        running: placeholder.error_text === ""
        onTriggered: placeholder.clock_ms = Date.now()
    }

    Rectangle {
        objectName: "storeFrontPlaceholderPanel"
        width: placeholder.width
        height: 340
        radius: Theme.radius_dialog
        color: Theme.surface_raised
    }

    Column {
        objectName: "storeFrontUnavailable"
        visible: placeholder.error_text !== ""
        anchors.centerIn: parent
        width: placeholder.width - 48
        spacing: 8

        PlainLabel {
            objectName: "storeFrontUnavailableTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.error_text
            color: Theme.text
            font.pixelSize: Theme.font_title
            font.weight: Theme.weight_bold
        }
        PlainLabel {
            objectName: "storeFrontUnavailableDetail"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "A loja abre sozinha assim que o servidor responder."
            color: Theme.text_muted
            font.pixelSize: Theme.font_body
        }
    }
}
