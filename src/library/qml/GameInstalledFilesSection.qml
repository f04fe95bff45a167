import QtQuick
import Halvenport
import Halvenport.Library

// The "Arquivos instalados" tab: the heading, then either the not-installed notice or the install
// facts, the browse button and the maintenance rows, with the refusal notice last while there is one.
BoxLayout {
    id: section
    objectName: "gameInstalledFilesSection"

    required property GameSettingsWindowState win

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Start
    padding: 22
    spacing: 12

    SettingsSectionHeading {
        objectName: "filesHeading"
        text: "ARQUIVOS INSTALADOS"
    }
    Loader {
        objectName: "notInstalledCell"
        active: !section.win.installed
        sourceComponent: GameNotInstalledNotice {}
    }
    Loader {
        objectName: "infoCell"
        active: section.win.installed
        BoxLayout.minimum: 110
        BoxLayout.maximum: 110
        sourceComponent: GameInstallInfoRows { win: section.win }
    }
    Loader {
        objectName: "browseCell"
        active: section.win.installed
        BoxLayout.minimum: 34
        BoxLayout.maximum: 34
        sourceComponent: GameBrowseFilesRow { win: section.win }
    }
    Loader {
        objectName: "dividerCell"
        active: section.win.installed
        BoxLayout.minimum: 1
        BoxLayout.maximum: 1
        sourceComponent: GameFilesTabPartA {}
    }
    Loader {
        objectName: "maintenanceCell"
        active: section.win.installed
        sourceComponent: GameMaintenanceSection {}
    }
    Loader {
        objectName: "verifyCell"
        active: section.win.installed
        sourceComponent: GameVerifyFilesRow { win: section.win }
    }
    Loader {
        objectName: "moveCell"
        active: section.win.installed
        sourceComponent: GameMoveInstallRow { win: section.win }
    }
    Loader {
        objectName: "noticeCell"
        active: section.win.installed && section.win.maintenance_notice !== ""
        sourceComponent: GameFilesTabPartB { text: section.win.maintenance_notice }
    }
}
