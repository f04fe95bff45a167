#pragma once

// Showing a window that is already made to the user again.

#include <QQuickWindow>
#include <QWindow>

namespace halvenport::ui {

// Where a hidden window shows next: where it was when it was placed before (the user may have moved it
// since); the first time, centred on the window it belongs to (its transient parent), else on the part
// of its screen that panels leave free. A shown, maximised or full-screen window stays where it is.
void place_for_showing(QWindow& window);

// Shows a window and brings it to the front, restoring it first when it is minimised; a hidden one is
// placed first.
void bring_to_front(QQuickWindow& window);

}  // namespace halvenport::ui
