import QtQuick
import Halvenport
import Halvenport.System

// Step 3: the running installation's status line and bar, or its failure once `install_error`
// holds any text (the bar then stays where it was and turns red).
Item {
    id: page
    objectName: "wizardInstallingPage"

    required property SetupWizardWindowState win
    readonly property bool failed: win.install_error !== ""

    Column {
        x: 28
        y: Math.max(0, (page.height - height) / 2)
        width: page.width - 56
        spacing: 16

        PlainLabel {
            objectName: "installingTitle"
            width: parent.width
            text: page.failed ? "Não foi possível concluir a instalação" : "Instalando o Halvenport..."
            color: page.failed ? Theme.danger_text : Theme.text_bright
            font.pixelSize: 22
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            objectName: "installingDetail"
            width: parent.width
            wrapMode: Text.WordWrap
            text: page.failed ? page.win.install_error : page.win.install_status
            color: Theme.text_muted
            font.pixelSize: Theme.font_text
        }
        Rectangle {
            id: track
            objectName: "progressTrack"
            width: parent.width
            height: 10
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            radius: Theme.radius_item

            // Qt Quick clips to rectangles only: the fill is held to the track's width, and its own
            // radius keeps it inside the rounded ends.
            Item {
                anchors.fill: parent
                clip: true

                Item {
                    id: fill
                    objectName: "progressFill"
                    property real target_width: Math.min(track.width, Math.max(0, track.width * page.win.install_progress))
                    width: target_width
                    height: 10
                    visible: width > 0
                    Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

                    Rectangle {
                        objectName: "progressGradient"
                        anchors.fill: parent
                        radius: Theme.radius_item
                        visible: !page.failed
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.accent }
                            GradientStop { position: 1; color: Theme.success }
                        }
                    }
                    Rectangle {
                        objectName: "progressFailed"
                        anchors.fill: parent
                        radius: Theme.radius_item
                        visible: page.failed
                        color: Theme.danger
                    }
                }
            }
        }
    }
}
