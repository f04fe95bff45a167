import QtQuick
import Halvenport
import Halvenport.System

// The About window: fixed 500 × 600, no system frame, a transparent background so the rounded
// frame is the visible outline.
HpWindow {
    id: window
    objectName: "aboutWindow"

    required property AboutWindowState win

    width: 500
    height: 600
    minimumWidth: 500
    maximumWidth: 500
    minimumHeight: 600
    maximumHeight: 600
    color: "transparent"
    title: "Sobre o Halvenport"

    AboutWindowRoot { win: window.win }
}
