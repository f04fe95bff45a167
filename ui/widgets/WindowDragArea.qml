import QtQuick

// Moves the window it sits in through the window system (works on Wayland too): with
// `threshold` 0 the move starts on the left-button press itself, otherwise once the pointer has
// moved more than `threshold` pixels along x or y from the press point.
MouseArea {
    id: area

    property int threshold: 0
    // The press that may start a move (before the threshold is passed).
    signal drag_pressed()
    // The window system was asked to move the window.
    signal move_started()

    property point press_point
    property bool armed: false

    acceptedButtons: Qt.LeftButton

    function start_move() {
        armed = false
        const window = Window.window
        if (window)
            window.startSystemMove()
        move_started()
    }

    onPressed: mouse => {
        drag_pressed()
        if (threshold <= 0) {
            start_move()
            return
        }
        press_point = Qt.point(mouse.x, mouse.y)
        armed = true
    }
    onPositionChanged: mouse => {
        if (armed && (Math.abs(mouse.x - press_point.x) > threshold || Math.abs(mouse.y - press_point.y) > threshold))
            start_move()
    }
    onReleased: armed = false
    onCanceled: armed = false
}
