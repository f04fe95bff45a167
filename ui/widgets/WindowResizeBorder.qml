import QtQuick

// The resize border of a frameless window: `border_width` pixels along each edge and corner,
// each asking the window system for an interactive resize on the press. Fill the window with it
// above the content; only the border takes the pointer.
Item {
    id: border

    property int border_width: 4
    readonly property bool active: Window.window !== null && Window.window.visibility !== Window.Maximized
                                   && Window.window.visibility !== Window.FullScreen

    component Edge: MouseArea {
        property int edges: 0
        acceptedButtons: Qt.LeftButton
        onPressed: {
            if (Window.window)
                Window.window.startSystemResize(edges)
        }
    }

    Edge { enabled: border.active; objectName: "resizeTop"; edges: Qt.TopEdge; x: border.border_width; width: parent.width - 2 * border.border_width; height: border.border_width; cursorShape: Qt.SizeVerCursor }
    Edge { enabled: border.active; objectName: "resizeBottom"; edges: Qt.BottomEdge; x: border.border_width; y: parent.height - border.border_width; width: parent.width - 2 * border.border_width; height: border.border_width; cursorShape: Qt.SizeVerCursor }
    Edge { enabled: border.active; objectName: "resizeLeft"; edges: Qt.LeftEdge; y: border.border_width; width: border.border_width; height: parent.height - 2 * border.border_width; cursorShape: Qt.SizeHorCursor }
    Edge { enabled: border.active; objectName: "resizeRight"; edges: Qt.RightEdge; x: parent.width - border.border_width; y: border.border_width; width: border.border_width; height: parent.height - 2 * border.border_width; cursorShape: Qt.SizeHorCursor }
    Edge { enabled: border.active; edges: Qt.TopEdge | Qt.LeftEdge; width: border.border_width; height: border.border_width; cursorShape: Qt.SizeFDiagCursor }
    Edge { enabled: border.active; edges: Qt.TopEdge | Qt.RightEdge; x: parent.width - border.border_width; width: border.border_width; height: border.border_width; cursorShape: Qt.SizeBDiagCursor }
    Edge { enabled: border.active; edges: Qt.BottomEdge | Qt.LeftEdge; y: parent.height - border.border_width; width: border.border_width; height: border.border_width; cursorShape: Qt.SizeBDiagCursor }
    Edge { enabled: border.active; edges: Qt.BottomEdge | Qt.RightEdge; x: parent.width - border.border_width; y: parent.height - border.border_width; width: border.border_width; height: border.border_width; cursorShape: Qt.SizeFDiagCursor }
}
