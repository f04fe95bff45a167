#include "app/services.hpp"

#include "base/module_logger.hpp"

namespace halvenport::handlers {

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers">;

// A stand-in for a part of the launcher that is not built yet: says so at debug level and
// answers the empty value.
template <class Signature>
struct Placeholder;

template <class R, class... Args>
struct Placeholder<R(Args...)> {
    std::string_view name;
    R operator()(Args...) const {
        log().debug("{} is not available in this build", name);
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

template <class R, class... Args>
struct Placeholder<boost::asio::awaitable<R>(Args...)> {
    std::string_view name;
    boost::asio::awaitable<R> operator()(Args...) const { return run(name); }
    // Static, so the coroutine keeps nothing of this object, only the literal's view.
    static boost::asio::awaitable<R> run(std::string_view what) {
        log().debug("{} is not available in this build", what);
        co_return R{};
    }
};

template <class Signature>
void stand_in(std::function<Signature>& member, std::string_view name) {
    member = Placeholder<Signature>{name};
}

}  // namespace

// The one list of what is still a placeholder in this build.
Services Services::placeholders() {
    Services s;
    stand_in(s.update->check_launcher_version, "check_launcher_version");
    s.update->install_launcher_update = [](core::LauncherUpdate,
                                           bool) -> boost::asio::awaitable<std::expected<void, std::string>> {
        log().debug("install_launcher_update is not available in this build");
        co_return std::unexpected(std::string("self-update is not available in this build"));
    };
    stand_in(s.update->open_updater_window, "open_updater_window");
    stand_in(s.update->updater_window_open, "updater_window_open");
    stand_in(s.update->update_launcher_now, "update_launcher_now");
    stand_in(s.update->check_for_launcher_update, "check_for_launcher_update");
    return s;
}

}  // namespace halvenport::handlers
