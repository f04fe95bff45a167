import QtQuick

// The base of every window of the launcher: frameless, created hidden, and the dark palette
// that the Basic style's controls (text fields, scroll bars, menus) draw with.
Window {
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    palette.window: "#151515"
    palette.windowText: "#d9d9d9"
    palette.base: "#1b1b1b"
    palette.alternateBase: "#222222"
    palette.text: "#d9d9d9"
    palette.placeholderText: "#6f6f6f"
    palette.button: "#222222"
    palette.buttonText: "#d9d9d9"
    palette.brightText: "#ffffff"
    palette.highlight: "#3b82f6"
    palette.highlightedText: "#ffffff"
    palette.light: "#383838"
    palette.midlight: "#2b2b2b"
    palette.mid: "#262626"
    palette.dark: "#0e0e0e"
    palette.shadow: "#000000"
    palette.toolTipBase: "#222222"
    palette.toolTipText: "#d9d9d9"
    palette.link: "#60a5fa"
}
