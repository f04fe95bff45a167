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
    color: Theme.surface_raised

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
            radius: Theme.radius_large
            angle: 135
            start_color: Theme.accent_deep
            end_color: Theme.accent_deep

            SvgIcon {
                x: 8
                y: 8
                width: 16
                height: 16
                source: bar.icon
                color: Theme.text_bright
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

            PlainLabel {
                objectName: "title"
                BoxLayout.minimum: implicitHeight
                text: bar.title
                font.pixelSize: Theme.font_title
                font.weight: Theme.weight_bold
                color: Theme.text_bright
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Loader {
                objectName: "subtitle"
                active: bar.subtitle !== ""
                BoxLayout.minimum: implicitHeight
                sourceComponent: PlainLabel {
                    text: bar.subtitle
                    font.pixelSize: Theme.font_small
                    color: Theme.text_muted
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
                        hover_color: Theme.control
                        pressed_color: Theme.control_hover
                        onClicked: bar.minimize_clicked()
                    }
                }
                TitleButton {
                    objectName: "closeButton"
                    BoxLayout.minimum: 28
                    BoxLayout.maximum: 28
                    icon: "qrc:/Halvenport/icons/x.svg"
                    hover_color: Theme.danger
                    pressed_color: Theme.danger
                    onClicked: bar.close_clicked()
                }
            }
        }
    }
}
