import QtQuick
import Halvenport.Library

// "Verificar": a full integrity check of the game's files, from the main window.
GameMaintenanceRow {
    id: row
    objectName: "gameVerifyFilesRow"
    required property GameSettingsWindowState win
    title: "Verificar integridade dos arquivos"
    description: "Compara cada arquivo com o manifesto assinado e baixa de novo só o que estiver faltando ou corrompido."
    button_text: "Verificar"
    notice: win.maintenance_notice
    onClicked: win.verify_game_files()
}
