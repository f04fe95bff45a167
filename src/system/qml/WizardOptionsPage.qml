import QtQuick
import Halvenport
import Halvenport.System

// Step 2: the game library folder (typed or picked), where the launcher goes, and the four options.
Item {
    id: page
    objectName: "wizardOptionsPage"

    required property SetupWizardWindowState win

    Column {
        x: 28
        width: page.width - 56
        spacing: 6

        PlainLabel {
            objectName: "optionsTitle"
            width: parent.width
            text: "Opções de instalação"
            color: Theme.text_bright
            font.pixelSize: 22
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            objectName: "optionsSubtitle"
            width: parent.width
            text: "Tudo isso pode ser alterado depois em Configurações."
            color: Theme.text_muted
            font.pixelSize: Theme.font_text
        }
        Item { width: 1; height: 8 }
        WizardSectionLabel { width: parent.width; text: "BIBLIOTECA DE JOGOS" }
        Item {
            objectName: "folderRow"
            width: parent.width
            height: 36

            Rectangle {
                objectName: "folderBox"
                width: Math.max(0, parent.width - 8 - 110)
                height: 36
                color: Theme.surface
                border.width: 1
                border.color: field.activeFocus ? Theme.accent : Theme.border_strong
                radius: Theme.radius_medium

                TextInput {
                    id: field
                    objectName: "folderField"
                    x: 12
                    width: Math.max(0, parent.width - 24)
                    height: 36
                    clip: true
                    text: page.win.library_folder
                    color: Theme.text
                    font.pixelSize: Theme.font_text
                    verticalAlignment: TextInput.AlignVCenter
                    selectByMouse: true
                    // A plain text input is left out of the Tab chain unless it asks.
                    activeFocusOnTab: true
                    selectionColor: palette.highlight
                    selectedTextColor: palette.highlightedText
                    onTextEdited: page.win.library_folder = text
                    Accessible.role: Accessible.EditableText
                    Accessible.name: text
                }
            }
            Rectangle {
                objectName: "browseButton"
                x: parent.width - 110
                width: 110
                height: 36
                color: browse.containsMouse ? Theme.control_hover : Theme.control
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
                border.width: 1
                border.color: Theme.border_strong
                radius: Theme.radius_medium

                MouseArea {
                    id: browse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.win.pick_library_folder()
                }
                PlainLabel {
                    anchors.centerIn: parent
                    text: "Procurar..."
                    color: Theme.text
                    font.pixelSize: Theme.font_text
                    font.weight: Theme.weight_semibold
                }
            }
        }
        // A side-by-side profile installs nothing: it runs from where it is.
        Loader {
            objectName: "installLocationLoader"
            width: parent.width
            active: page.win.desktop_integration
            // The column closes up over a line that is not there.
            visible: active
            sourceComponent: PlainLabel {
                objectName: "installLocation"
                elide: Text.ElideRight
                text: "O Halvenport será instalado em: " + page.win.launcher_install_path
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
            }
        }
        Item { width: 1; height: 6 }
        WizardSectionLabel { width: parent.width; text: "ATALHOS" }
        WizardOptionRow {
            objectName: "desktopShortcutRow"
            width: parent.width
            enabled: page.win.desktop_integration
            label: "Atalho na Área de Trabalho"
            checked: page.win.option_desktop_shortcut
            onToggled: page.win.option_desktop_shortcut = !page.win.option_desktop_shortcut
        }
        WizardOptionRow {
            objectName: "menuShortcutRow"
            width: parent.width
            enabled: page.win.desktop_integration
            label: "Atalho no Menu Iniciar / Menu de Aplicativos"
            checked: page.win.option_menu_shortcut
            onToggled: page.win.option_menu_shortcut = !page.win.option_menu_shortcut
        }
        Item { width: 1; height: 6 }
        WizardSectionLabel { width: parent.width; text: "SISTEMA" }
        WizardOptionRow {
            objectName: "startWithSystemRow"
            width: parent.width
            enabled: page.win.desktop_integration
            label: "Iniciar o Halvenport com o computador"
            hint: "Abre em segundo plano, sem mostrar a janela."
            checked: page.win.option_start_with_system
            onToggled: page.win.option_start_with_system = !page.win.option_start_with_system
        }
        WizardOptionRow {
            objectName: "autoUpdateRow"
            width: parent.width
            label: "Atualizar o Halvenport automaticamente"
            hint: "Nunca durante um jogo ou download. Desmarcado: você é avisado e escolhe quando."
            checked: page.win.option_auto_update
            onToggled: page.win.option_auto_update = !page.win.option_auto_update
        }
    }
}
