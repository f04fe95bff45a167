import QtQuick
import Halvenport

// The red error line of the account popup's forms; it takes no room while there is no error.
Loader {
    id: line
    objectName: "errorLineLoader"

    property string message

    active: message !== ""
    BoxLayout.minimum: implicitHeight
    BoxLayout.maximum: implicitHeight
    sourceComponent: PlainLabel {
        objectName: "errorText"
        text: line.message
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.font_body
        color: Theme.danger
    }
}
