import QtQuick
import Halvenport
import Halvenport.System

// The system information window: fixed 680 × 600, no system frame, a transparent background so the
// rounded frame is the visible outline.
HpWindow {
    id: window
    objectName: "systemInfoWindow"

    required property SystemInfoWindowState win

    width: 680
    height: 600
    minimumWidth: 680
    maximumWidth: 680
    minimumHeight: 600
    maximumHeight: 600
    color: "transparent"
    title: "Informações do Sistema - Halvenport"

    SystemInfoWindowRoot { win: window.win }
}
