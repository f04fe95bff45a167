import QtQuick
import Halvenport.Library

// "Mover...": the main window's move dialog for this game.
GameMaintenanceRow {
    id: row
    objectName: "gameMoveInstallRow"
    required property GameSettingsWindowState win
    title: "Mover pasta de instalação"
    description: "Leva o jogo para outra pasta da biblioteca (outro disco, por exemplo)."
    button_text: "Mover..."
    notice: win.maintenance_notice
    onClicked: win.move_install_folder()
}
