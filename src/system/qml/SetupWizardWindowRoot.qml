import QtQuick
import Halvenport
import Halvenport.System

// The setup wizard's frame: the rounded card with the step list on the left, the title strip with
// minimize and close, the one page of `current_step` and the footer with that step's buttons. The
// frame only shows and moves between steps; everything else goes out through the callbacks.
Item {
    id: root
    objectName: "setupWizardWindowRoot"

    required property SetupWizardWindowState win

    // Escape with nothing open inside closes the window as its close button does; while installing
    // there is no close button, and a stray Escape must not quit halfway through.
    ModalLayer {
        onClose_requested: {
            if (root.step !== 3)
                root.win.cancel_setup()
        }
    }

    readonly property int step: win.current_step

    width: 760
    height: 540

    WindowFrame {
        objectName: "card"
        fill: Theme.surface_raised
        band_size: 209
        band_on_left: true
        band_fill: Theme.surface
        band_name: "sidebarFill"
    }
    Rectangle {
        objectName: "sidebarDivider"
        x: 210
        y: 1
        width: 1
        height: 538
        color: Theme.divider
    }

    WizardStepHeader {
        objectName: "stepHeader"
        current_step: root.step
    }

    Item {
        objectName: "contentColumn"
        x: 211
        width: 549
        height: 540

        Item {
            objectName: "titleStrip"
            width: parent.width
            height: 44

            WindowDragArea {
                objectName: "titleDragArea"
                anchors.fill: parent
                threshold: 8
            }
            TitleButton {
                objectName: "minimizeButton"
                x: root.step === 3 ? 511 : 481
                y: 9
                width: 26
                height: 26
                radius: Theme.radius_small
                icon: "qrc:/Halvenport/icons/minus.svg"
                hover_color: Theme.control
                pressed_color: Theme.control_hover
                icon_color: Theme.text_muted
                icon_hover_color: Theme.text_bright
                onClicked: root.win.minimize_setup_wizard()
            }
            Loader {
                x: 511
                y: 9
                active: root.step !== 3
                sourceComponent: TitleButton {
                    objectName: "closeButton"
                    width: 26
                    height: 26
                    radius: Theme.radius_small
                    icon: "qrc:/Halvenport/icons/x.svg"
                    hover_color: Theme.danger
                    pressed_color: Theme.danger
                    icon_color: Theme.text_muted
                    icon_hover_color: Theme.text_bright
                    onClicked: root.win.cancel_setup()
                }
            }
        }

        Item {
            objectName: "pageArea"
            y: 44
            width: parent.width
            height: 431

            Loader {
                anchors.fill: parent
                active: root.step === 1
                sourceComponent: WizardWelcomePage { win: root.win }
            }
            Loader {
                anchors.fill: parent
                active: root.step === 2
                sourceComponent: WizardOptionsPage { win: root.win }
            }
            Loader {
                anchors.fill: parent
                active: root.step === 3
                sourceComponent: WizardInstallingPage { win: root.win }
            }
            Loader {
                anchors.fill: parent
                active: root.step === 4
                sourceComponent: WizardDonePage { win: root.win }
            }
        }

        Rectangle {
            objectName: "footerLine"
            y: 475
            width: parent.width - 1
            height: 1
            color: Theme.divider
        }
        // The footer's fill, rounded at the card's bottom-right corner only.
        Rectangle {
            objectName: "footer"
            y: 476
            width: parent.width - 1
            height: 63
            radius: Theme.radius_card - 1
            color: Theme.surface
            Rectangle {
                width: parent.width
                height: parent.height - parent.radius
                color: Theme.surface
            }
            Rectangle {
                width: parent.width - parent.radius
                height: parent.height
                color: Theme.surface
            }
        }

        Loader {
            x: 28
            y: 476 + 13
            active: root.step === 2
            sourceComponent: WizardFooterButton {
                objectName: "backButton"
                caption: "Voltar"
                minimum_width: 110
                onClicked: root.win.current_step = 1
            }
        }
        Row {
            objectName: "footerButtons"
            x: parent.width - 20 - width
            y: 476 + 13
            spacing: 10

            // A loader keeps its size after its button goes, so each one hides with its button and the
            // row skips it.
            Loader {
                active: root.step === 1 || root.step === 2
                visible: active
                sourceComponent: WizardFooterButton {
                    objectName: "cancelButton"
                    caption: "Cancelar"
                    minimum_width: 110
                    onClicked: root.win.cancel_setup()
                }
            }
            Loader {
                active: root.step === 1
                visible: active
                sourceComponent: WizardFooterButton {
                    objectName: "nextButton"
                    caption: "Próximo"
                    style: "blue"
                    active: root.win.terms_accepted
                    onClicked: root.win.current_step = 2
                }
            }
            Loader {
                active: root.step === 2
                visible: active
                sourceComponent: WizardFooterButton {
                    objectName: "installButton"
                    caption: "Instalar"
                    style: "green"
                    active: root.win.library_folder !== ""
                    onClicked: root.win.start_installation(root.win.library_folder, root.win.option_desktop_shortcut,
                                                           root.win.option_menu_shortcut,
                                                           root.win.option_start_with_system,
                                                           root.win.option_auto_update)
                }
            }
            Loader {
                active: root.step === 3 && root.win.install_error !== ""
                visible: active
                sourceComponent: WizardFooterButton {
                    objectName: "backToOptionsButton"
                    caption: "Voltar às opções"
                    onClicked: {
                        root.win.install_error = ""
                        root.win.current_step = 2
                    }
                }
            }
            Loader {
                active: root.step === 4
                visible: active
                sourceComponent: WizardFooterButton {
                    objectName: "finishButton"
                    caption: "Concluir"
                    style: "green"
                    onClicked: root.win.finish_setup(root.win.launch_after_finish)
                }
            }
        }
    }
}
