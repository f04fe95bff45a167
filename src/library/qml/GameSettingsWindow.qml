import QtQuick
import Halvenport
import Halvenport.Library

// A game's properties window: fixed 760 × 540, no system frame, a transparent background so the
// rounded panel is the visible outline.
HpWindow {
    id: window
    objectName: "gameSettingsWindow"

    required property GameSettingsWindowState win

    width: 760
    height: 540
    minimumWidth: 760
    maximumWidth: 760
    minimumHeight: 540
    maximumHeight: 540
    color: "transparent"
    title: win.game_name + " - Propriedades"

    GameSettingsWindowRoot { win: window.win }
}
