import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The one scroll view of the launcher's windows: every list and page that scrolls is one. Each bar is
// there only while its way has something to scroll, and the content is laid out beside a bar that is
// there, never under it: a control drawn in the view's last pixels takes its click whether the view
// scrolls or not, and the bar keeps its own strip for its presses. A view that fits shows its content
// edge to edge, as before.
T.ScrollView {
    id: view

    // No natural size from the content: every view is given its size by its page or layout, and a size
    // that followed the content would feed back into the content's own width and height.
    clip: true
    // Applied after the events pending now: the strip a bar takes changes what the other way has to
    // scroll, and the content's size may follow the visible size; delayed, each settles in one pass.
    Binding on rightPadding {
        value: vertical_bar.visible ? vertical_bar.width : 0
        delayed: true
    }
    Binding on bottomPadding {
        value: horizontal_bar.visible ? horizontal_bar.height : 0
        delayed: true
    }

    ScrollBar.vertical: HpScrollBar {
        id: vertical_bar
        objectName: "verticalScrollBar"
        parent: view
        x: view.width - width
        y: view.topPadding
        height: view.availableHeight
        active: horizontal_bar.active
    }

    ScrollBar.horizontal: HpScrollBar {
        id: horizontal_bar
        objectName: "horizontalScrollBar"
        parent: view
        x: view.leftPadding
        y: view.height - height
        width: view.availableWidth
        active: vertical_bar.active
    }

    // A desktop list stops at its ends rather than springing past them. Set once the view is built:
    // reaching for the Flickable any earlier makes it before the bars, which then never learn its size.
    Component.onCompleted: (contentItem as Flickable).boundsBehavior = Flickable.StopAtBounds
}
