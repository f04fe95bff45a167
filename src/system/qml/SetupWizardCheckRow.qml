import QtQuick
import Halvenport

// One step of the wizard's step list: a round badge with the step's number, or a tick once the
// wizard has moved past it, and the step's title; the current step is highlighted. Display only.
Rectangle {
    id: row

    property int current_step: 0
    property int step_number: 0
    property string label
    readonly property bool is_current: current_step === step_number
    readonly property bool is_done: current_step > step_number

    height: 40
    radius: Theme.radius_medium
    color: is_current ? Theme.control : Theme.transparent

    Rectangle {
        objectName: "badge"
        x: 10
        y: 9
        width: 22
        height: 22
        radius: height / 2
        border.width: 1
        color: row.is_done ? Theme.success_strong : row.is_current ? Theme.accent : Theme.control
        border.color: row.is_done ? Theme.success : row.is_current ? Theme.accent_text : Theme.border_strong

        Loader {
            x: 5.5
            y: 5.5
            active: row.is_done
            sourceComponent: SvgIcon {
                objectName: "stepCheckMark"
                width: 11
                height: 11
                source: "qrc:/Halvenport/icons/tick.svg"
                color: Theme.text_bright
            }
        }
        Loader {
            anchors.centerIn: parent
            active: !row.is_done
            sourceComponent: PlainLabel {
                objectName: "stepNumber"
                text: String(row.step_number)
                color: row.is_current ? Theme.text_bright : Theme.text_dim
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    PlainLabel {
        objectName: "stepLabel"
        x: 42
        width: Math.max(0, row.width - 42)
        height: 40
        text: row.label
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.font_text
        font.weight: row.is_current ? Theme.weight_bold : 500
        color: row.is_current ? Theme.text_bright : row.is_done ? Theme.text_muted : Theme.text_dim
    }
}
