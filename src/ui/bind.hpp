#pragma once

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <type_traits>
#include <utility>

namespace halvenport::ui {

namespace detail {

inline bool on_ui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace detail

// A window callback's handler that calls `method` on a controller that owns the window, so it lives as
// long as the callback can be raised. Raised from another thread, it does nothing: windows are served
// on the UI thread only.
template <class C, class R, class... Params>
auto bind(C* controller, R (C::*method)(Params...)) {
    return [controller, method](auto&&... args) -> R {
        if (!detail::on_ui_thread()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return (controller->*method)(std::forward<decltype(args)>(args)...);
    };
}

// The same for a controller that the window keeps and tasks may hold: the handler holds it weakly and
// does nothing once it is gone.
template <class C, class R, class... Params>
auto bind(const std::shared_ptr<C>& controller, R (C::*method)(Params...)) {
    return [weak = std::weak_ptr<C>(controller), method](auto&&... args) -> R {
        auto self = weak.lock();
        if (!self || !detail::on_ui_thread()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return ((*self).*method)(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace halvenport::ui
