#pragma once

// How the windows are made: a QML window root bound to its state object.

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <expected>
#include <memory>
#include <string>

namespace halvenport::ui {

// Creates a window with `win` bound to `state` (and the further initial `properties`) from the QML file
// at `url` (a module's qrc address).
std::expected<std::unique_ptr<QQuickWindow>, std::string> create_window(QQmlEngine& engine, const QString& url,
                                                                        QObject* state,
                                                                        const QVariantMap& properties = {});

// Makes a window state owned by C++ on `engine` and its window from `url`, bound to it; the error text
// tells why not. The state keeps the window.
template <class State>
std::expected<State*, std::string> create_state_window(QQmlEngine* engine, const QString& url) {
    if (engine == nullptr) return std::unexpected("no QML engine");
    auto state = std::make_unique<State>(engine);
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    auto window = create_window(*engine, url, state.get());
    if (!window) return std::unexpected(window.error());
    state->attach_window(window->release());
    return state.release();
}

}  // namespace halvenport::ui
