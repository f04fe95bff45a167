import QtQuick
import Halvenport

// A maintenance action: a title and its explanation on the left, its button at the top right. The
// button is off while `notice` says why the action is refused.
BoxLayout {
    id: row
    objectName: "gameMaintenanceRow"

    property string title
    property string description
    property string button_text
    property string notice
    signal clicked()

    orientation: BoxLayout.Horizontal
    alignment: BoxLayout.Stretch
    spacing: 12

    BoxLayout {
        objectName: "textColumn"
        BoxLayout.stretch: 1
        BoxLayout.minimum: 0
        BoxLayout.preferred: 0
        orientation: BoxLayout.Vertical
        alignment: BoxLayout.Start
        spacing: 2

        PlainLabel {
            objectName: "title"
            text: row.title
            color: Theme.text_bright
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_semibold
            maximumLineCount: 1
        }
        PlainLabel {
            objectName: "description"
            text: row.description
            color: Theme.text_dim
            font.pixelSize: Theme.font_small
            wrapMode: Text.Wrap
        }
    }
    Item {
        objectName: "buttonCell"
        BoxLayout.minimum: button.implicitWidth
        BoxLayout.maximum: button.implicitWidth
        implicitWidth: button.implicitWidth
        implicitHeight: 34

        SettingsActionButton {
            id: button
            objectName: "button"
            width: implicitWidth
            text: row.button_text
            active: row.notice === ""
            onClicked: row.clicked()
        }
    }
}
