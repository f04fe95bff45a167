import QtQuick

// The appearance of a menu-bar drop-down or panel: `target` fades from 0 to 1 over 110 ms
// (ease-out) when the animation is started, normally from the panel's Component.onCompleted.
NumberAnimation {
    property: "opacity"
    from: 0
    to: 1
    duration: Motion.drop_down_fade_ms
    easing.type: Easing.BezierSpline
    easing.bezierCurve: Motion.ease_out
}
