import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.System

// The settings window's content: title bar, the scrolling column (server, storage and folders,
// start-up options) and the footer. Every button only raises a callback of the state; the option rows
// flip their property; "Salvar Configurações" hands over the five values as they are at the click.
Item {
    id: root
    objectName: "settingsWindowRoot"

    required property SettingsWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.close_settings() }

    width: 740
    height: 620

    // Scrolls the column just far enough that `item` is in view with a little room around it, so a
    // field reached with Tab is never typed into out of sight.
    function reveal(item) {
        const view = scroll.contentItem as Flickable
        const top = item.mapToItem(view.contentItem, 0, 0).y - 16
        const bottom = top + item.height + 32
        if (top < view.contentY)
            view.contentY = Math.max(0, top)
        else if (bottom > view.contentY + view.height)
            view.contentY = Math.min(view.contentHeight - view.height, bottom - view.height)
    }

    component SectionHeading: PlainLabel {
        font.pixelSize: Theme.font_small
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.5
        color: Theme.accent_text
    }
    component FieldLabel: PlainLabel {
        font.pixelSize: Theme.font_body
        color: Theme.text_muted
    }
    component Field: TextField {
        implicitHeight: 36
        height: 36
        font.pixelSize: Theme.font_text
        color: Theme.text_bright
        selectionColor: Theme.accent_strong
        leftPadding: 12
        rightPadding: 12
        background: Rectangle {
            radius: Theme.radius_medium
            color: Theme.surface_deep
            border.width: 1
            border.color: parent.activeFocus ? Theme.accent : Theme.border_strong
        }
    }
    component Divider: Rectangle {
        height: 1
        color: Theme.control
    }

    WindowFrame {
        objectName: "body"
        band_size: 55
    }

    Item {
        objectName: "clip"
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        Column {
            x: -1
            y: -1
            width: 740

            DialogTitleBar {
                objectName: "titleBar"
                width: 740
                height: 56
                color: Theme.transparent
                icon: "qrc:/Halvenport/icons/rocket.svg"
                title: "Configurações do Halvenport"
                subtitle: "Servidor, pastas de armazenamento e preferências de inicialização"
                onClose_clicked: root.win.close_settings()
                onMinimize_clicked: root.win.minimize_settings()
            }
            Rectangle { width: 740; height: 1; color: Theme.divider }

            HpScrollView {
                id: scroll
                objectName: "scrollArea"
                width: 740
                // The refusal panel, when shown, takes its height from the scrolling column.
                height: 620 - 56 - 1 - 1 - 56 - refusalPanel.height
                contentWidth: availableWidth
                clip: true

                Column {
                    id: content
                    objectName: "contentColumn"
                    x: 22
                    width: scroll.availableWidth - 44
                    topPadding: 22
                    bottomPadding: 22
                    spacing: 16

                    SectionHeading { text: "CONEXÃO & SERVIDOR" }
                    Column {
                        width: content.width
                        spacing: 6
                        FieldLabel { text: "URL Base do Servidor (onde está o catalog.json):" }
                        Field {
                            objectName: "serverField"
                            onActiveFocusChanged: if (activeFocus) root.reveal(this)
                            width: content.width
                            text: root.win.server_url
                            onTextEdited: root.win.server_url = text
                        }
                    }
                    Divider { width: content.width }
                    Item {
                        objectName: "storageHeader"
                        width: content.width
                        height: Math.max(storageTitles.height, 30)
                        Column {
                            id: storageTitles
                            spacing: 2
                            SectionHeading { text: "ARMAZENAMENTO & PASTAS DE INSTALAÇÃO" }
                            PlainLabel {
                                text: "Gerencie discos e diretórios para instalação dos jogos"
                                font.pixelSize: Theme.font_small
                                color: Theme.text_dim
                            }
                        }
                        Rectangle {
                            objectName: "addFolderButton"
                            anchors.right: parent.right
                            width: 145
                            height: 30
                            radius: Theme.radius_medium
                            color: addTouch.containsMouse ? Theme.accent_strong : Theme.accent
                            Behavior on color { ColorAnimation { duration: 120 } }
                            PlainLabel {
                                anchors.centerIn: parent
                                text: "+ Adicionar Pasta"
                                font.pixelSize: Theme.font_small
                                font.weight: Font.DemiBold
                                color: Theme.text_bright
                            }
                            MouseArea {
                                id: addTouch
                                objectName: "touch"
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.win.add_folder()
                            }
                        }
                    }
                    Column {
                        width: content.width
                        spacing: 6
                        FieldLabel { text: "Diretório Raiz Padrão:" }
                        Row {
                            spacing: 10
                            Field {
                                objectName: "installDirField"
                                onActiveFocusChanged: if (activeFocus) root.reveal(this)
                                width: content.width - 120
                                text: root.win.install_dir
                                onTextEdited: root.win.install_dir = text
                            }
                            Rectangle {
                                objectName: "browseButton"
                                width: 110
                                height: 36
                                radius: Theme.radius_medium
                                border.width: 1
                                border.color: Theme.border_strong
                                color: browseTouch.containsMouse ? Theme.control_hover : Theme.control
                                Behavior on color { ColorAnimation { duration: 120 } }
                                PlainLabel {
                                    anchors.centerIn: parent
                                    text: "Procurar..."
                                    font.pixelSize: Theme.font_body
                                    font.weight: Font.DemiBold
                                    color: Theme.text
                                }
                                MouseArea {
                                    id: browseTouch
                                    objectName: "touch"
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.win.browse_install_dir()
                                }
                            }
                        }
                    }
                    Column {
                        objectName: "folderList"
                        width: content.width
                        spacing: 8
                        Repeater {
                            objectName: "folderRows"
                            model: root.win.library_folders
                            delegate: LibraryFolderRow {
                                required property int index
                                objectName: "libraryFolderRow" + index
                                width: content.width
                                onOpen_folder: path => root.win.open_folder(path)
                                onMake_default_folder: path => root.win.make_default_folder(path)
                                onRemove_folder: path => root.win.remove_folder(path)
                            }
                        }
                    }
                    Divider { width: content.width }
                    SectionHeading { text: "INICIALIZAÇÃO & SISTEMA" }
                    Column {
                        width: content.width
                        spacing: 6
                        FieldLabel { text: "Opções de Inicialização (Argumentos extras, ex: -dx11 -windowed):" }
                        Field {
                            objectName: "extraArgsField"
                            onActiveFocusChanged: if (activeFocus) root.reveal(this)
                            width: content.width
                            text: root.win.extra_args
                            onTextEdited: root.win.extra_args = text
                        }
                    }
                    SettingsOptionRow {
                        objectName: "startWithSystemRow"
                        width: content.width
                        text: "Iniciar o Halvenport automaticamente ao ligar o computador (Inicialização do Sistema)"
                        // A side-by-side profile never starts with the system, whatever the setting says.
                        enabled: root.win.desktop_integration
                        checked: root.win.desktop_integration && root.win.start_with_system
                        onToggled: root.win.start_with_system = !root.win.start_with_system
                    }
                    SettingsOptionRow {
                        objectName: "autoUpdateRow"
                        width: content.width
                        text: "Atualizar o Halvenport automaticamente (só quando nenhum jogo ou download estiver ativo)"
                        checked: root.win.auto_update
                        onToggled: root.win.auto_update = !root.win.auto_update
                    }
                }
            }

            // Why the last action was refused, whole, above the footer whatever the column's scroll.
            Loader {
                id: refusalPanel
                objectName: "refusalPanel"
                active: root.win.refusal_message !== ""
                // A Loader keeps the height of the item it last held; the footer below must come back
                // up when the panel goes, so the height follows what is loaded now.
                width: 740
                height: item ? (item as Item).implicitHeight : 0
                sourceComponent: Rectangle {
                    implicitHeight: refusalTexts.height + 20
                    color: Theme.danger_wash
                    Rectangle { width: 740; height: 1; color: Theme.danger_edge }
                    Column {
                        id: refusalTexts
                        x: 22
                        y: 10
                        width: 740 - 44
                        spacing: 4
                        PlainLabel {
                            objectName: "refusalTitle"
                            width: parent.width
                            visible: text !== ""
                            text: root.win.refusal_title
                            font.pixelSize: Theme.font_body
                            font.weight: Font.Bold
                            color: Theme.danger_text
                            wrapMode: Text.Wrap
                        }
                        PlainLabel {
                            objectName: "refusalMessage"
                            width: parent.width
                            text: root.win.refusal_message
                            font.pixelSize: Theme.font_body
                            color: Theme.text
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Rectangle { width: 740; height: 1; color: Theme.divider }
            Item {
                objectName: "footer"
                width: 740
                height: 56
                SettingsFooterButton {
                    objectName: "wizardButton"
                    x: 20
                    y: 9
                    text: "Assistente de Instalação"
                    onClicked: root.win.launch_setup_wizard()
                }
                // Centred in the footer, in line with the wizard button.
                Row {
                    objectName: "actionGroup"
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    SettingsFooterButton {
                        objectName: "cancelButton"
                        text: "Cancelar"
                        onClicked: root.win.close_settings()
                    }
                    SettingsFooterButton {
                        objectName: "saveButton"
                        text: "Salvar Configurações"
                        normal_color: Theme.accent_strong
                        hover_color: Theme.accent
                        onClicked: root.win.save_settings(root.win.server_url, root.win.install_dir,
                                                          root.win.extra_args, root.win.start_with_system,
                                                          root.win.auto_update)
                    }
                }
            }
        }
    }
}
