import QtQuick
import QtQuick.Controls.Basic

// The style's scroll bar, there only while its way has something to scroll. Idle, the style's bar
// draws nothing but still lies along the view's edge and takes the presses meant for what is drawn
// there; a bar that cannot move has no business there at all.
ScrollBar {
    visible: policy !== ScrollBar.AlwaysOff && size < 1.0
}
