import QtQuick
import Halvenport
import Halvenport.System

// The first-run setup wizard: fixed 760 × 540, no system frame, a transparent background so the
// rounded card is the visible outline.
HpWindow {
    id: window
    objectName: "setupWizardWindow"

    required property SetupWizardWindowState win

    width: 760
    height: 540
    minimumWidth: 760
    maximumWidth: 760
    minimumHeight: 540
    maximumHeight: 540
    color: "transparent"
    title: "Instalação do Halvenport"

    SetupWizardWindowRoot { win: window.win }
}
