import QtQuick
import Halvenport

// The divider between the browse row and the maintenance part.
Rectangle {
    objectName: "gameFilesTabPartA"
    implicitHeight: 1
    BoxLayout.minimum: 1
    BoxLayout.maximum: 1
    color: Theme.control
}
