import QtQuick
import Halvenport

// The header of the secondary windows that draw their own frame (about, game settings, system
// information): icon badge, title and optional subtitle, optional minimize and a close button.
// Dragging the bar more than 8 px moves the window.
Rectangle {
    id: bar
    objectName: "dialogTitleBar"

    // A 24-unit SVG drawn 16 × 16 in white inside the badge.
    property url icon
    property string title
    property string subtitle
    property bool show_minimize: true
    signal minimize_clicked()
    signal close_clicked()

    implicitHeight: 56
    color: "#1b1b1b"

    WindowDragArea {
        objectName: "dragArea"
        anchors.fill: parent
        threshold: 8
    }

    BoxLayout {
        objectName: "contentRow"
        anchors.fill: parent
        left_padding: 20
        right_padding: 14
        spacing: 12

        GradientRect {
            objectName: "badge"
            BoxLayout.minimum: 32
            BoxLayout.maximum: 32
            BoxLayout.preferred: 32
            BoxLayout.fill_cross: false
            implicitHeight: 32
            radius: 8
            angle: 135
            start_color: "#1d4ed8"
            end_color: "#1d4ed8"

            SvgIcon {
                x: 8
                y: 8
                width: 16
                height: 16
                source: bar.icon
                color: "#ffffff"
            }
        }

        BoxLayout {
            objectName: "textColumn"
            BoxLayout.stretch: 1
            BoxLayout.minimum: 0
            BoxLayout.preferred: 0
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Center
            spacing: 2

            Text {
                objectName: "title"
                BoxLayout.minimum: implicitHeight
                text: bar.title
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: 700
                color: "#ffffff"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Loader {
                objectName: "subtitle"
                active: bar.subtitle !== ""
                BoxLayout.minimum: implicitHeight
                sourceComponent: Text {
                    text: bar.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: "#a3a3a3"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Item {
            objectName: "buttonsCell"
            BoxLayout.minimum: buttons.implicitWidth
            BoxLayout.maximum: buttons.implicitWidth
            BoxLayout.preferred: buttons.implicitWidth

            BoxLayout {
                id: buttons
                y: 14
                width: implicitWidth
                height: 28
                spacing: 4

                Loader {
                    objectName: "minimizeButton"
                    active: bar.show_minimize
                    BoxLayout.minimum: 28
                    BoxLayout.maximum: 28
                    sourceComponent: TitleButton {
                        icon: "qrc:/Halvenport/icons/minus.svg"
                        hover_color: "#222222"
                        pressed_color: "#2b2b2b"
                        onClicked: bar.minimize_clicked()
                    }
                }
                TitleButton {
                    objectName: "closeButton"
                    BoxLayout.minimum: 28
                    BoxLayout.maximum: 28
                    icon: "qrc:/Halvenport/icons/x.svg"
                    hover_color: "#ef4444"
                    pressed_color: "#ef4444"
                    onClicked: bar.close_clicked()
                }
            }
        }
    }
}
