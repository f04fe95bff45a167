import QtQuick
import Halvenport
import Halvenport.Overlay

// The country after the display name: a bullet and the country, in the name line's last cell.
PlainLabel {
    objectName: "profileCountry"
    required property OverlayWindowState win

    text: "• " + win.profile_country
    color: Theme.accent_text
    font.pixelSize: Theme.font_small
    font.weight: Theme.weight_semibold
    verticalAlignment: Text.AlignVCenter
    Accessible.name: text
}
