#pragma once

// Showing a window that is already made to the user again.

#include <QQuickWindow>

namespace halvenport::ui {

// Shows a window and brings it to the front, restoring it first when it is minimised.
inline void bring_to_front(QQuickWindow& window) {
    if (window.visibility() == QWindow::Minimized) window.showNormal();
    window.show();
    window.raise();
    window.requestActivate();
}

}  // namespace halvenport::ui
