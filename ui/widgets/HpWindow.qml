import QtQuick

// The base of every window of the launcher: frameless, created hidden, and the dark palette
// that the Basic style's controls (text fields, scroll bars, menus) draw with.
Window {
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    palette.window: Theme.surface
    palette.windowText: Theme.text
    palette.base: Theme.surface_raised
    palette.alternateBase: Theme.control
    palette.text: Theme.text
    palette.placeholderText: Theme.text_dim
    palette.button: Theme.control
    palette.buttonText: Theme.text
    palette.brightText: Theme.text_bright
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.text_bright
    palette.light: Theme.border_strong
    palette.midlight: Theme.control_hover
    palette.mid: Theme.border
    palette.dark: Theme.surface_deep
    palette.shadow: Theme.black
    palette.toolTipBase: Theme.control
    palette.toolTipText: Theme.text
    palette.link: Theme.accent_text
}
