pragma Singleton
import QtQuick
import Halvenport

// The colours, type sizes, weights and radii of every window. Colours with transparency are
// written in the designs' "#rrggbbaa" and read through Hp.rgba.
QtObject {
    // --- surfaces, darkest first
    readonly property color surface_deep: "#0e0e0e"
    readonly property color surface: "#151515"
    readonly property color surface_raised: "#1b1b1b"
    readonly property color control: "#222222"
    readonly property color control_hover: "#2b2b2b"
    readonly property color border: "#262626"
    readonly property color border_strong: "#383838"
    readonly property color black: "#000000"
    readonly property color transparent: "#00000000"
    // Behind dialogs and menus.
    readonly property color scrim: Hp.rgba("#000000cc")
    readonly property color shadow: Hp.rgba("#000000de")
    readonly property color dialog_backdrop: Hp.rgba("#0e0e0ef0")
    readonly property color move_backdrop: Hp.rgba("#0e0e0eed")
    // Behind the report dialog's card.
    readonly property color report_backdrop: Hp.rgba("#0e0e0ed9")
    readonly property color panel_backdrop: Hp.rgba("#0e0e0ee6")

    // --- text, brightest first
    readonly property color text_bright: "#ffffff"
    readonly property color text: "#d9d9d9"
    readonly property color text_muted: "#a3a3a3"
    readonly property color text_dim: "#6f6f6f"

    // --- accent (blue)
    readonly property color accent_text: "#60a5fa"
    readonly property color accent: "#3b82f6"
    readonly property color accent_strong: "#2563eb"
    readonly property color accent_deep: "#1d4ed8"
    readonly property color accent_wash: Hp.rgba("#3b82f626")
    readonly property color accent_edge: Hp.rgba("#3b82f666")
    readonly property color accent_edge_strong: Hp.rgba("#3b82f687")
    readonly property color accent_deep_wash: Hp.rgba("#1d4ed821")
    readonly property color accent_deep_tint: Hp.rgba("#1d4ed826")
    readonly property color accent_deep_fill: Hp.rgba("#1d4ed833")
    readonly property color accent_deep_edge: Hp.rgba("#1d4ed887")
    // The edge of an unread inbox row and the accent badge of an inbox row.
    readonly property color accent_unread_edge: Hp.rgba("#3b82f654")
    readonly property color accent_badge: Hp.rgba("#3b82f621")

    // --- success (green)
    readonly property color success: "#22c55e"
    readonly property color success_strong: "#16a34a"
    readonly property color success_wash: Hp.rgba("#22c55e26")
    readonly property color success_edge_soft: Hp.rgba("#22c55e45")
    readonly property color success_edge: Hp.rgba("#22c55e66")
    readonly property color success_badge: Hp.rgba("#22c55e21")

    // --- danger (red)
    readonly property color danger: "#ef4444"
    readonly property color danger_text: "#f87171"
    readonly property color danger_deep: "#7f1d1d"
    readonly property color danger_wash: Hp.rgba("#ef444421")
    readonly property color danger_fill: Hp.rgba("#ef444433")
    readonly property color danger_edge: Hp.rgba("#ef444487")
    readonly property color danger_edge_half: Hp.rgba("#ef444480")

    // --- warning (amber) and the special accent (purple)
    readonly property color warning: "#f59e0b"
    readonly property color warning_wash: Hp.rgba("#f59e0b21")
    readonly property color warning_edge: Hp.rgba("#f59e0b66")
    // The frame of an incoming friend request's row.
    readonly property color warning_request_edge: Hp.rgba("#f59e0b45")
    readonly property color special: "#a855f7"

    // --- type sizes (pixels) and weights
    readonly property int font_micro: 9
    readonly property int font_tiny: 10
    readonly property int font_small: 11
    readonly property int font_body: 12
    readonly property int font_text: 13
    readonly property int font_large: 14
    readonly property int font_title: 15
    readonly property int font_heading: 18
    readonly property int weight_semibold: 600
    readonly property int weight_bold: 700
    readonly property int weight_heavy: 800
    readonly property int weight_black: 900

    // --- the friends window's washes
    readonly property color accent_fill: Hp.rgba("#3b82f633")
    readonly property color accent_deep_line: Hp.rgba("#1d4ed866")
    readonly property color menu_shadow: Hp.rgba("#000000ab")
    // Dark glass over artwork: the carousel's lower shade and its round arrows.
    readonly property color art_shade: Hp.rgba("#000000b8")
    readonly property color art_button: Hp.rgba("#00000090")
    readonly property color art_button_hover: Hp.rgba("#000000c0")
    // The trailer link's dark label over the media box, lighter under the pointer.
    readonly property color art_link: Hp.rgba("#00000050")
    readonly property color art_link_hover: Hp.rgba("#00000030")

    // --- corner radii (round badges, dots and avatars take half their height instead)
    readonly property int radius_tiny: 2
    readonly property int radius_chip: 3
    readonly property int radius_small: 4
    readonly property int radius_medium: 6
    readonly property int radius_large: 8
    readonly property int radius_card: 12
    // Icon boxes, buttons and rows set inside cards; the edit dialog's card.
    readonly property int radius_item: 5
    readonly property int radius_dialog: 10
    // Inside a frameless window's 1 px border, whose own corner is radius_dialog.
    readonly property int radius_inner: 9

    // --- the profile page: the avatar's upload veil, the country badge's edge, the bio box, the divider
    readonly property color veil: Hp.rgba("#00000099")
    readonly property color accent_edge_faint: Hp.rgba("#3b82f645")
    readonly property color surface_raised_glass: Hp.rgba("#1b1b1b87")
    readonly property color divider: "#2b2b2b"

    // --- presence: a status key ("in_game", "online", "away", anything else offline) as a dot or ring,
    // and as the text that names it
    function presence_color(status) {
        return status === "in_game" ? success : status === "online" ? accent : status === "away" ? warning
                                                                                                 : border_strong
    }
    function presence_text_color(status) {
        return status === "in_game" ? success : status === "online" ? accent_text : status === "away" ? warning
                                                                                                      : text_dim
    }
}
