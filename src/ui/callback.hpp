#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace halvenport::ui {

template <typename Signature>
class Callback;

// A named slot for at most one handler. Registering again replaces (and releases) the previous
// handler; raising without a handler does nothing and yields R{}; a raise from inside the
// handler's own call finds the slot empty and does nothing, so a handler cannot recurse into
// itself through the UI.
template <typename R, typename... Args>
class Callback<R(Args...)> {
public:
    using Handler = std::move_only_function<R(Args...)>;

    Callback() = default;
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    void set_handler(Handler handler) { m_handler = std::move(handler); }
    void clear_handler() { m_handler = nullptr; }
    bool has_handler() const { return static_cast<bool>(m_handler); }

    R raise(Args... args) {
        if (!m_handler) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        // The handler sits outside its slot while it runs; it goes back afterwards unless a
        // new one was registered meanwhile.
        Restore running{*this, std::exchange(m_handler, nullptr)};
        return running.handler(std::forward<Args>(args)...);
    }

private:
    struct Restore {
        Callback& slot;
        Handler handler;
        ~Restore() {
            if (!slot.m_handler) slot.m_handler = std::move(handler);
        }
    };

    Handler m_handler;
};

}  // namespace halvenport::ui
