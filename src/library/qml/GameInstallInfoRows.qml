import QtQuick
import Halvenport
import Halvenport.Library

// The install facts of an installed game, four rows of 26 px, 2 px apart ("Local" first).
BoxLayout {
    id: rows
    objectName: "gameInstallInfoRows"

    required property GameSettingsWindowState win

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Stretch
    spacing: 2
    BoxLayout.minimum: 110
    BoxLayout.maximum: 110

    SettingsRow {
        objectName: "locationRow"
        BoxLayout.minimum: 26
        BoxLayout.maximum: 26
        label: "Local"
        value: rows.win.install_location
    }
    SettingsRow {
        objectName: "sizeRow"
        BoxLayout.minimum: 26
        BoxLayout.maximum: 26
        label: "Tamanho em disco"
        value: rows.win.size_on_disk
    }
    SettingsRow {
        objectName: "versionRow"
        BoxLayout.minimum: 26
        BoxLayout.maximum: 26
        label: "Versão instalada"
        value: rows.win.installed_version
    }
    SettingsRow {
        objectName: "freeSpaceRow"
        BoxLayout.minimum: 26
        BoxLayout.maximum: 26
        label: "Espaço livre no disco"
        value: rows.win.free_space
    }
}
