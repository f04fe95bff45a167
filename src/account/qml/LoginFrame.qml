import QtQuick
import Halvenport
import Halvenport.Account

// The login window's content: the rounded frame with its accent line, the header with the brand
// and the window buttons, and below it either the remembered-account chooser or the sign-in panel.
// The top 52 px move the window, except on the two buttons.
Item {
    id: frame
    objectName: "loginFrame"

    required property LoginWindowState win

    width: win.frame_width
    height: win.frame_height

    Rectangle {
        objectName: "frameBackground"
        anchors.fill: parent
        radius: Theme.radius_card
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    // Everything below stays inside the frame. The clip is square: only the accent line reaches
    // the corners, and it fades out to nothing at both ends.
    Item {
        objectName: "frameClip"
        anchors.fill: parent
        clip: true

        Rectangle {
            objectName: "accentLine"
            width: frame.win.frame_width
            height: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Theme.accent }
                GradientStop { position: 1; color: "transparent" }
            }
        }

        WindowDragArea {
            objectName: "dragBand"
            width: frame.win.frame_width
            height: 52
            threshold: 8
        }

        BoxLayout {
            id: column
            objectName: "frameColumn"
            width: frame.win.frame_width
            height: frame.win.frame_height
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch
            padding: 24
            spacing: 14

            BoxLayout {
                objectName: "headerRow"
                BoxLayout.minimum: 28
                BoxLayout.maximum: 28
                // The drag area takes all the width between the brand and the buttons.
                alignment: BoxLayout.Stretch

                BoxLayout {
                    objectName: "brandGroup"
                    alignment: BoxLayout.Start
                    spacing: 8

                    Image {
                        objectName: "brandLogo"
                        BoxLayout.minimum: 22
                        BoxLayout.maximum: 22
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        source: "qrc:/Halvenport/icons/halvenport.svg"
                        sourceSize.width: 22
                        sourceSize.height: 22
                        smooth: true
                        Accessible.role: Accessible.Graphic
                    }
                    PlainLabel {
                        objectName: "brandTitle"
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
                        objectName: "badge"
                        BoxLayout.minimum: badge_text.implicitWidth + 12
                        BoxLayout.maximum: badge_text.implicitWidth + 12
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        implicitWidth: badge_text.implicitWidth + 12
                        implicitHeight: 20
                        radius: Theme.radius_small
                        color: Theme.control
                        border.width: 1
                        border.color: Theme.border_strong

                        PlainLabel {
                            id: badge_text
                            objectName: "badgeText"
                            x: 6
                            height: 20
                            text: "AUTENTICAÇÃO"
                            font.pixelSize: Theme.font_tiny
                            font.weight: Theme.weight_bold
                            color: Theme.text_muted
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                WindowDragArea {
                    objectName: "headerDragArea"
                    BoxLayout.minimum: 0
                    BoxLayout.preferred: 0
                    BoxLayout.stretch: 1
                    threshold: 8
                }

                BoxLayout {
                    objectName: "windowButtons"
                    BoxLayout.minimum: 56
                    BoxLayout.maximum: 56
                    alignment: BoxLayout.End
                    spacing: 4

                    TitleButton {
                        objectName: "minimizeButton"
                        BoxLayout.minimum: 26
                        BoxLayout.maximum: 26
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        implicitWidth: 26
                        implicitHeight: 26
                        icon: "qrc:/Halvenport/icons/minus.svg"
                        hover_color: Theme.control
                        pressed_color: Theme.control_hover
                        onClicked: frame.win.minimize_window()
                    }
                    TitleButton {
                        objectName: "closeButton"
                        BoxLayout.minimum: 26
                        BoxLayout.maximum: 26
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        implicitWidth: 26
                        implicitHeight: 26
                        icon: "qrc:/Halvenport/icons/x.svg"
                        hover_color: Theme.danger
                        pressed_color: Theme.danger
                        onClicked: frame.win.close_window()
                    }
                }
            }

            // Exactly one of the two exists: the conditions are complements.
            Loader {
                objectName: "accountChooserLoader"
                active: frame.win.has_saved_accounts && !frame.win.show_sign_in_forms
                BoxLayout.preferred: 0
                BoxLayout.stretch: 1
                sourceComponent: AccountChooser { win: frame.win }
            }
            Loader {
                objectName: "signInPanelLoader"
                active: frame.win.show_sign_in_forms || !frame.win.has_saved_accounts
                BoxLayout.preferred: 0
                BoxLayout.stretch: 1
                sourceComponent: SignInPanel { win: frame.win }
            }
        }
    }
}
