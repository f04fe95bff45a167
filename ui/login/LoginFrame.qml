import QtQuick
import Halvenport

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
        radius: 12
        color: "#151515"
        border.width: 1
        border.color: "#262626"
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
                GradientStop { position: 0.5; color: "#3b82f6" }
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
                        sourceSize: Qt.size(22, 22)
                        smooth: true
                        Accessible.role: Accessible.Graphic
                    }
                    Text {
                        objectName: "brandTitle"
                        BoxLayout.minimum: implicitWidth
                        BoxLayout.maximum: implicitWidth
                        text: "HALVENPORT"
                        font.pixelSize: 13
                        font.weight: 800
                        font.letterSpacing: 1
                        color: "#60a5fa"
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Rectangle {
                        objectName: "badge"
                        BoxLayout.minimum: badge_text.implicitWidth + 12
                        BoxLayout.maximum: badge_text.implicitWidth + 12
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignTop
                        implicitWidth: badge_text.implicitWidth + 12
                        implicitHeight: 20
                        radius: 4
                        color: "#222222"
                        border.width: 1
                        border.color: "#383838"

                        Text {
                            id: badge_text
                            objectName: "badgeText"
                            x: 6
                            height: 20
                            text: "AUTENTICAÇÃO"
                            font.pixelSize: 10
                            font.weight: 700
                            color: "#a3a3a3"
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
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
                        hover_color: "#222222"
                        pressed_color: "#2b2b2b"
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
                        hover_color: "#ef4444"
                        pressed_color: "#ef4444"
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
