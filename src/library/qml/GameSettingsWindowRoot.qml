import QtQuick
import Halvenport
import Halvenport.Library

// The properties window's content: the rounded panel, the title bar, the column of three tabs, the
// one tab content that exists for `selected_tab`, and the footer with the save status, "Fechar" and
// "Salvar". Tabs and buttons only raise the window's callbacks; "Betas" asks for the list on every
// click.
Item {
    id: root
    objectName: "gameSettingsWindowRoot"

    required property GameSettingsWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.close_window() }

    width: 760
    height: 540

    WindowFrame {
        objectName: "panel"
        band_size: 55
        band_name: "titleFill"
    }

    Item {
        objectName: "clip"
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        BoxLayout {
            objectName: "frameColumn"
            x: -1
            y: -1
            width: 760
            height: 540
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch

            DialogTitleBar {
                objectName: "titleBar"
                BoxLayout.minimum: 56
                BoxLayout.maximum: 56
                color: Theme.transparent
                icon: "qrc:/Halvenport/icons/cog.svg"
                title: "Propriedades do jogo"
                subtitle: root.win.game_name
                onClose_clicked: root.win.close_window()
                onMinimize_clicked: root.win.minimize_window()
            }
            Rectangle {
                objectName: "titleDivider"
                BoxLayout.minimum: 1
                BoxLayout.maximum: 1
                implicitHeight: 1
                color: Theme.control_hover
            }
            BoxLayout {
                objectName: "body"
                BoxLayout.stretch: 1
                orientation: BoxLayout.Horizontal
                alignment: BoxLayout.Stretch

                Rectangle {
                    objectName: "tabColumn"
                    BoxLayout.minimum: 190
                    BoxLayout.maximum: 190
                    implicitWidth: 190
                    // The panel's own #151515 shows through; a fill here would square its corners.
                    color: Theme.transparent

                    Column {
                        x: 12
                        y: 12
                        spacing: 4

                        GameSettingsTabButton {
                            objectName: "generalTab"
                            text: "Geral"
                            icon: "qrc:/Halvenport/icons/cog.svg"
                            selected: root.win.selected_tab === 0
                            onClicked: root.win.selected_tab = 0
                        }
                        GameSettingsTabButton {
                            objectName: "filesTab"
                            text: "Arquivos instalados"
                            icon: "qrc:/Halvenport/icons/folder.svg"
                            selected: root.win.selected_tab === 1
                            onClicked: root.win.selected_tab = 1
                        }
                        GameSettingsTabButton {
                            objectName: "betasTab"
                            text: "Betas"
                            icon: "qrc:/Halvenport/icons/flame.svg"
                            selected: root.win.selected_tab === 2
                            onClicked: {
                                root.win.selected_tab = 2
                                root.win.refresh_betas()
                            }
                        }
                    }
                }
                Rectangle {
                    objectName: "columnDivider"
                    BoxLayout.minimum: 1
                    BoxLayout.maximum: 1
                    implicitWidth: 1
                    color: Theme.control_hover
                }
                Item {
                    id: content
                    objectName: "contentArea"
                    BoxLayout.stretch: 1

                    Loader {
                        objectName: "generalContent"
                        active: root.win.selected_tab === 0
                        width: content.width
                        height: content.height
                        sourceComponent: GameSettingsGeneralPartC { win: root.win }
                    }
                    Loader {
                        objectName: "filesContent"
                        active: root.win.selected_tab === 1
                        width: content.width
                        height: content.height
                        sourceComponent: GameInstalledFilesSection { win: root.win }
                    }
                    Loader {
                        objectName: "betasContent"
                        active: root.win.selected_tab === 2
                        width: content.width
                        height: content.height
                        sourceComponent: GameBetasTab { win: root.win }
                    }
                }
            }
            Rectangle {
                objectName: "footerDivider"
                BoxLayout.minimum: 1
                BoxLayout.maximum: 1
                implicitHeight: 1
                color: Theme.control_hover
            }
            Rectangle {
                objectName: "footer"
                BoxLayout.minimum: 60
                BoxLayout.maximum: 60
                implicitHeight: 60
                color: Theme.transparent

                BoxLayout {
                    objectName: "footerRow"
                    anchors.fill: parent
                    orientation: BoxLayout.Horizontal
                    alignment: BoxLayout.Stretch
                    left_padding: 20
                    right_padding: 20
                    top_padding: 13
                    bottom_padding: 13
                    spacing: 10

                    PlainLabel {
                        objectName: "saveStatus"
                        BoxLayout.stretch: 1
                        BoxLayout.minimum: 0
                        BoxLayout.preferred: 0
                        text: root.win.save_status
                        color: Theme.success
                        font.pixelSize: Theme.font_small
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignLeft
                    }
                    SettingsActionButton {
                        objectName: "closeButton"
                        BoxLayout.minimum: implicitWidth
                        BoxLayout.maximum: implicitWidth
                        text: "Fechar"
                        onClicked: root.win.close_window()
                    }
                    SettingsActionButton {
                        objectName: "saveButton"
                        BoxLayout.minimum: implicitWidth
                        BoxLayout.maximum: implicitWidth
                        primary: true
                        text: "Salvar"
                        onClicked: root.win.save_game_properties(root.win.launch_options, root.win.show_console)
                    }
                }
            }
        }

        Rectangle {
            objectName: "accentLine"
            x: -1
            y: -1
            width: 760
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
