import QtQuick
import Halvenport
import Halvenport.System

// The launcher's settings window: fixed 740 × 620, no system frame, a transparent background so the
// rounded body is the visible outline.
HpWindow {
    id: window
    objectName: "settingsWindow"

    required property SettingsWindowState win

    width: 740
    height: 620
    minimumWidth: 740
    maximumWidth: 740
    minimumHeight: 620
    maximumHeight: 620
    color: "transparent"
    title: "Configurações - Halvenport"

    SettingsWindowRoot { win: window.win }
}
