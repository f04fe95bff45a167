import QtQuick

// A conditional page: created while `active`, faded in over 160 ms (ease-out) each time it is
// created, destroyed at once when `active` turns false. It takes its page's size and clips to it.
Loader {
    id: loader
    clip: true

    // Destroys the page shown and creates it again, with nothing of what the old one held.
    function make_afresh() {
        if (!item) return
        const page = sourceComponent
        sourceComponent = null
        sourceComponent = page
    }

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
