import QtQuick
import Halvenport

// The small blue upper-case title above a group of settings; one line, never wrapped or cut.
PlainLabel {
    objectName: "settingsSectionHeading"
    color: Theme.accent_text
    font.pixelSize: Theme.font_small
    font.weight: Theme.weight_heavy
    font.letterSpacing: 0.5
    wrapMode: Text.NoWrap
    elide: Text.ElideNone
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
}
