import QtQuick
import Halvenport
import Halvenport.System

// Step 4: the launcher is installed; a summary of the choices and whether to open it now.
Item {
    id: page
    objectName: "wizardDonePage"

    required property SetupWizardWindowState win

    Column {
        x: 28
        width: page.width - 56
        spacing: 12

        Row {
            objectName: "doneTitleRow"
            spacing: 10
            height: Math.max(22, doneTitle.implicitHeight)

            SvgIcon {
                objectName: "successIcon"
                y: (parent.height - 22) / 2
                width: 22
                height: 22
                source: "qrc:/Halvenport/icons/tick.svg"
                color: Theme.success
            }
            PlainLabel {
                id: doneTitle
                objectName: "doneTitle"
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: "Tudo pronto!"
                color: Theme.success
                font.pixelSize: 22
                font.weight: Theme.weight_heavy
            }
        }
        PlainLabel {
            objectName: "doneDescription"
            width: parent.width
            wrapMode: Text.WordWrap
            text: "O Halvenport foi instalado e configurado. Entre com sua conta para ver sua biblioteca."
            color: Theme.text
            font.pixelSize: Theme.font_text
        }
        Rectangle {
            objectName: "summaryBox"
            width: parent.width
            height: 110
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            radius: Theme.radius_medium

            Column {
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 6

                WizardSectionLabel { width: parent.width; text: "RESUMO" }
                PlainLabel {
                    objectName: "summaryLibrary"
                    width: parent.width
                    // A long path keeps its end, the folder's own name, in sight.
                    elide: Text.ElideMiddle
                    text: "Biblioteca: " + page.win.library_folder
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_body
                }
                PlainLabel {
                    objectName: "summaryStartup"
                    width: parent.width
                    text: "Iniciar com o computador: " + (page.win.option_start_with_system ? "sim" : "não")
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_body
                }
                PlainLabel {
                    objectName: "summaryUpdate"
                    width: parent.width
                    text: "Atualização automática: " + (page.win.option_auto_update ? "sim" : "não")
                    color: Theme.text_muted
                    font.pixelSize: Theme.font_body
                }
            }
        }
        WizardOptionRow {
            objectName: "openNowRow"
            width: parent.width
            label: "Abrir o Halvenport agora"
            checked: page.win.launch_after_finish
            onToggled: page.win.launch_after_finish = !page.win.launch_after_finish
        }
    }
}
