#pragma once

// How the system area's controllers make their windows: the state belongs to the controller, the
// window to its state, both on the QML engine the main window runs in.

#include "ui/window_raise.hpp"
#include "ui/windows.hpp"

#include <QQmlEngine>
#include <QString>

#include <expected>
#include <memory>
#include <string>

namespace halvenport::system {

// A window root of this area's QML module (qml/<file>).
inline QString window_url(const QString& file) {
    return QStringLiteral("qrc:/Halvenport/System/qml/") + file;
}

// A new, hidden window of `file` bound to a new state; the error says why not.
template <class State>
std::expected<std::unique_ptr<State>, std::string> make_window(QQmlEngine* engine, const QString& file) {
    if (engine == nullptr) return std::unexpected(std::string("no QML engine"));
    auto state = std::make_unique<State>();
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    auto window = ui::create_window(*engine, window_url(file), state.get());
    if (!window) return std::unexpected(window.error());
    state->attach_window(window->release());
    return state;
}

}  // namespace halvenport::system
