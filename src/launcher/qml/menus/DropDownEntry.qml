import QtQuick
import Halvenport
import Halvenport.Launcher

// One entry of a menu-bar drop-down: a 28 px row whose background fades to its hover colour over
// 120 ms while its label switches colour at once. The "danger" variant is red and darkens to red under
// the pointer; the "highlighted" one is a bold green label on a raised background. A presence row also
// shows its status dot before the label and, while it is the chosen one, a check mark after it.
Rectangle {
    id: entry

    property string text
    // "", "danger" or "highlighted"
    property string variant: ""
    property bool has_dot: false
    property color dot_color: Theme.transparent
    property bool checked: false
    readonly property alias hovered: area.containsMouse
    property color label_color: variant === "highlighted" ? Theme.success
                                : hovered ? Theme.text_bright
                                : variant === "danger" ? Theme.danger : Theme.text
    property int label_weight: variant === "highlighted" ? Theme.weight_bold : Theme.weight_semibold
    signal clicked()

    width: parent ? parent.width : 0
    height: 28
    radius: Theme.radius_small
    color: variant === "danger" ? (hovered ? Theme.danger_deep : Theme.transparent)
           : variant === "highlighted" ? (hovered ? Theme.control_hover : Theme.surface_raised)
           : (hovered ? Theme.control : Theme.transparent)
    Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }

    // Padding 8 on both sides and 8 between cells; a cell that is not there takes no room.
    Row {
        objectName: "cells"
        height: 28
        leftPadding: 8
        rightPadding: 8
        spacing: 8

        Loader {
            objectName: "dotLoader"
            y: 10
            active: entry.has_dot
            sourceComponent: Rectangle {
                objectName: "dot"
                width: 8
                height: 8
                radius: Theme.radius_small
                color: entry.dot_color
            }
        }
        PlainLabel {
            objectName: "label"
            height: 28
            text: entry.text
            font.pixelSize: Theme.font_small
            font.weight: entry.label_weight
            color: entry.label_color
            verticalAlignment: Text.AlignVCenter
        }
        Loader {
            objectName: "checkMarkLoader"
            active: entry.checked
            sourceComponent: PlainLabel {
                objectName: "checkMark"
                height: 28
                text: "\u2713"
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_bold
                color: entry.label_color
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
