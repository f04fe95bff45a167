import QtQuick
import Halvenport
import Halvenport.System

// The self-update window: fixed 520 × 330, no system frame, a transparent background so the rounded
// frame is the visible outline.
HpWindow {
    id: window
    objectName: "updaterWindow"

    required property UpdaterWindowState win

    width: 520
    height: 330
    minimumWidth: 520
    maximumWidth: 520
    minimumHeight: 330
    maximumHeight: 330
    color: "transparent"
    title: "Atualização do Halvenport"

    UpdaterWindowRoot { win: window.win }
}
