import QtQuick
import Halvenport
import Halvenport.Library

// The "Geral" tab: the launch options with their help and error line, the console switch with its
// explanation, and the folder of the game's log. Everything it shows or edits is a window property.
BoxLayout {
    id: tab
    objectName: "gameSettingsGeneralPartC"

    required property GameSettingsWindowState win

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    padding: 22
    spacing: 12

    SettingsSectionHeading {
        objectName: "launchOptionsHeading"
        text: "OPÇÕES DE INICIALIZAÇÃO"
    }
    SettingsTextField {
        objectName: "launchOptionsField"
        BoxLayout.minimum: 36
        BoxLayout.maximum: 36
        // Two-way: the window's value flows in through the Binding, edits flow back.
        Binding on text { value: tab.win.launch_options }
        placeholder: "ex: -console   ou   HP_LOG_LEVEL=debug %command% -console"
        onTextChanged: tab.win.launch_options = text
        onEdited: tab.win.save_status = ""
    }
    PlainLabel {
        objectName: "launchOptionsHelp"
        text: "Texto simples é adicionado como argumentos do jogo. Com %command%, o texto vira um modelo: NOME=valor antes define variáveis de ambiente, um programa antes inicia o jogo através dele (ex: gamemoderun, mangohud) e o que vem depois são argumentos."
        color: Theme.text_dim
        font.pixelSize: Theme.font_small
        wrapMode: Text.Wrap
    }
    Loader {
        objectName: "saveErrorCell"
        active: tab.win.save_error !== ""
        sourceComponent: GameSettingsGeneralPartA { text: tab.win.save_error }
    }
    Rectangle {
        objectName: "divider"
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        implicitHeight: 1
        color: Theme.control
    }
    SettingsSectionHeading {
        objectName: "consoleHeading"
        text: "CONSOLE E LOGS"
    }
    Item {
        objectName: "consoleRow"
        BoxLayout.minimum: 30
        BoxLayout.maximum: 30
        implicitHeight: 30

        MouseArea {
            objectName: "consoleArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                tab.win.show_console = !tab.win.show_console
                tab.win.save_status = ""
            }
        }
        Rectangle {
            objectName: "consoleBox"
            x: 0
            y: 5
            width: 20
            height: 20
            radius: Theme.radius_small
            border.width: 1
            border.color: tab.win.show_console ? Theme.accent_text : Theme.border_strong
            color: tab.win.show_console ? Theme.accent : Theme.surface

            Loader {
                objectName: "tick"
                active: tab.win.show_console
                sourceComponent: GameSettingsGeneralPartB {}
            }
        }
        PlainLabel {
            objectName: "consoleLabel"
            x: 30
            width: Math.max(0, parent.width - 30)
            height: 30
            text: "Abrir o jogo com uma janela de console (terminal) para ver os logs"
            color: Theme.text_bright
            font.pixelSize: Theme.font_body
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
        }
    }
    PlainLabel {
        objectName: "consoleExplanation"
        text: tab.win.console_off_hint
              ? "Com o console desligado, nenhuma janela extra aparece e a saída do jogo é salva no log abaixo."
              : "No Linux, o terminal acompanha o log do jogo até ele fechar. A saída é sempre salva no log abaixo."
        color: Theme.text_dim
        font.pixelSize: Theme.font_small
        wrapMode: Text.Wrap
    }
    BoxLayout {
        objectName: "logsRow"
        BoxLayout.minimum: 34
        BoxLayout.maximum: 34
        orientation: BoxLayout.Horizontal
        alignment: BoxLayout.Stretch
        spacing: 10

        PlainLabel {
            objectName: "logPath"
            BoxLayout.stretch: 1
            BoxLayout.minimum: 0
            BoxLayout.preferred: 0
            text: tab.win.log_path
            color: Theme.text_muted
            font.pixelSize: Theme.font_small
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SettingsActionButton {
            objectName: "openLogsButton"
            BoxLayout.minimum: implicitWidth
            BoxLayout.maximum: implicitWidth
            text: "Abrir pasta de logs"
            onClicked: tab.win.open_logs_folder()
        }
    }
}
