import QtQuick

// A conditional page: created while `active`, faded in over 160 ms (ease-out) each time it is
// created, destroyed at once when `active` turns false. It takes its page's size and clips to it.
Loader {
    id: loader
    clip: true

    onLoaded: {
        item.opacity = 0
        fade.restart()
    }

    NumberAnimation {
        id: fade
        target: loader.item
        property: "opacity"
        from: 0
        to: 1
        duration: Motion.page_fade_ms
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Motion.ease_out
    }
}
