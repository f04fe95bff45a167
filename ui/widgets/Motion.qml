pragma Singleton
import QtQuick

// Durations and curves shared by every window.
QtObject {
    // Pages fade in when created and vanish at once.
    readonly property int page_fade_ms: 160
    // CSS ease-out, cubic-bezier(0, 0, 0.58, 1).
    readonly property var ease_out: [0, 0, 0.58, 1, 1, 1]
    // Menu-bar drop-downs and panels.
    readonly property int drop_down_fade_ms: 110
    // Hover and press colours: main and overlay windows, and the dialog title bar.
    readonly property int hover_ms: 120
    readonly property int title_button_ms: 100
}
