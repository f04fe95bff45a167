import QtQuick
import Halvenport
import Halvenport.System

// The updater's content: the header with the product mark, the version badge and the close button;
// the logo, heading and status line between two spacers; and at the bottom either the download
// progress or, after a failure, the error with its two actions.
Item {
    id: root
    objectName: "updaterWindowRoot"

    required property UpdaterWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.close_requested() }

    width: 520
    height: 330

    WindowFrame {
        objectName: "updater_frame"
        border_color: Theme.border
        drag_height: 52
        drag_threshold: 8
        drag_name: "dragArea"
    }

    Item {
        objectName: "updater_frame_clip"
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        BoxLayout {
            objectName: "mainColumn"
            x: -1
            y: -1
            width: 520
            height: 330
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch
            padding: 24
            spacing: 14

            BoxLayout {
                objectName: "header_row"
                BoxLayout.minimum: 28
                BoxLayout.maximum: 28
                BoxLayout.cross_minimum: 472
                BoxLayout.cross_maximum: 472
                orientation: BoxLayout.Horizontal
                alignment: BoxLayout.SpaceBetween

                BoxLayout {
                    objectName: "brand_group"
                    BoxLayout.minimum: implicitWidth
                    BoxLayout.maximum: implicitWidth
                    orientation: BoxLayout.Horizontal
                    alignment: BoxLayout.Start
                    spacing: 8

                    Image {
                        objectName: "brand_logo"
                        BoxLayout.minimum: 22
                        BoxLayout.maximum: 22
                        BoxLayout.fill_cross: false
                        source: "qrc:/Halvenport/icons/halvenport.svg"
                        sourceSize.width: 22
                        sourceSize.height: 22
                        smooth: true
                        Accessible.role: Accessible.Graphic
                    }
                    PlainLabel {
                        objectName: "brand_name_text"
                        BoxLayout.minimum: implicitWidth
                        BoxLayout.maximum: implicitWidth
                        text: "HALVENPORT"
                        font.pixelSize: Theme.font_text
                        font.weight: Theme.weight_heavy
                        font.letterSpacing: 1
                        color: Theme.accent_text
                        verticalAlignment: Text.AlignVCenter
                    }
                    Rectangle {
                        objectName: "version_badge"
                        BoxLayout.minimum: badgeText.implicitWidth + 12
                        BoxLayout.maximum: badgeText.implicitWidth + 12
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        implicitWidth: badgeText.implicitWidth + 12
                        implicitHeight: 20
                        radius: Theme.radius_small
                        color: Theme.control
                        border.width: 1
                        border.color: Theme.border_strong

                        PlainLabel {
                            id: badgeText
                            objectName: "version_badge_text"
                            x: 6
                            height: 20
                            text: root.win.update_version === "" ? "ATUALIZAÇÃO" : "VERSÃO " + root.win.update_version
                            font.pixelSize: Theme.font_tiny
                            font.weight: Theme.weight_bold
                            color: Theme.text_muted
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                TitleButton {
                    objectName: "close_button"
                    BoxLayout.minimum: 26
                    BoxLayout.maximum: 26
                    BoxLayout.fill_cross: false
                    BoxLayout.cross_alignment: Qt.AlignTop
                    implicitWidth: 26
                    implicitHeight: 26
                    icon: "qrc:/Halvenport/icons/x.svg"
                    hover_color: Theme.danger
                    pressed_color: Theme.danger
                    onClicked: root.win.close_requested()
                }
            }

            Item {
                objectName: "upper_spacer"
                BoxLayout.stretch: 1
                BoxLayout.minimum: 0
            }

            BoxLayout {
                objectName: "update_summary"
                BoxLayout.minimum: implicitHeight
                BoxLayout.maximum: implicitHeight
                BoxLayout.cross_minimum: 472
                BoxLayout.cross_maximum: 472
                orientation: BoxLayout.Vertical
                alignment: BoxLayout.Center
                spacing: 6

                Image {
                    objectName: "update_logo"
                    BoxLayout.minimum: 60
                    BoxLayout.maximum: 60
                    BoxLayout.fill_cross: false
                    BoxLayout.cross_alignment: Qt.AlignLeft
                    source: "qrc:/Halvenport/icons/halvenport.svg"
                    sourceSize.width: 60
                    sourceSize.height: 60
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    Accessible.role: Accessible.Graphic
                }
                PlainLabel {
                    objectName: "heading_label"
                    BoxLayout.minimum: implicitHeight
                    BoxLayout.maximum: implicitHeight
                    BoxLayout.cross_minimum: 472
                    BoxLayout.cross_maximum: 472
                    text: root.win.heading_text
                    font.pixelSize: 19
                    font.weight: Theme.weight_heavy
                    color: Theme.text_bright
                    horizontalAlignment: Text.AlignHCenter
                }
                PlainLabel {
                    objectName: "status_label"
                    BoxLayout.minimum: implicitHeight
                    BoxLayout.maximum: implicitHeight
                    BoxLayout.cross_minimum: 472
                    BoxLayout.cross_maximum: 472
                    text: root.win.download_status_text
                    font.pixelSize: Theme.font_body
                    color: Theme.text_muted
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Item {
                objectName: "lower_spacer"
                BoxLayout.stretch: 1
                BoxLayout.minimum: 0
            }

            Loader {
                objectName: "progressBlock"
                BoxLayout.cross_minimum: 472
                BoxLayout.cross_maximum: 472
                active: !root.win.update_failed
                visible: active
                BoxLayout.ignored: !active
                BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                sourceComponent: UpdaterDownloadProgress {
                    progress: root.win.download_progress
                    restart_notice: root.win.restart_notice
                }
            }
            Loader {
                objectName: "failureBlock"
                BoxLayout.cross_minimum: 472
                BoxLayout.cross_maximum: 472
                active: root.win.update_failed
                visible: active
                BoxLayout.ignored: !active
                BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                sourceComponent: UpdaterFailureActions {
                    error_text: root.win.error_text
                    onRetry_clicked: root.win.retry_update()
                    onOpen_launcher_clicked: root.win.open_launcher()
                }
            }
        }

        Rectangle {
            objectName: "top_glow"
            x: -1
            y: -1
            width: 520
            height: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Theme.accent }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
