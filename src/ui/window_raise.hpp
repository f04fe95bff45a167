#pragma once

// Showing a window that is already made to the user again.

#include <QQuickWindow>
#include <QWindow>

#include <functional>

namespace halvenport::ui {

// Where a hidden window shows next: where it was when it was placed before (the user may have moved it
// since); the first time, centred on the window it belongs to (its transient parent), else on the part
// of its screen that panels leave free. A shown, maximised or full-screen window stays where it is.
void place_for_showing(QWindow& window);

// Whether the user can see the window: shown, neither hidden nor minimised. A conversation counts as
// read only while its window is on screen.
bool on_screen(const QWindow& window);

// Runs `changed` with `window` whenever it is shown, hidden, minimised or restored, while `context` lives.
// It may run while the window is being destroyed (hidden then): `changed` reads the window it is given,
// never one it reaches through a typed pointer of its own.
void on_screen_changes(QWindow& window, const QObject* context, std::function<void(const QWindow&)> changed);

// Shows a window and brings it to the front, restoring it first when it is minimised; a hidden one is
// placed first.
void bring_to_front(QQuickWindow& window);

}  // namespace halvenport::ui
