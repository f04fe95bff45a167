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
    stand_in(s.update->write_game_desktop_entry, "write_game_desktop_entry");
    stand_in(s.store->register_inventory_callbacks, "register_inventory_callbacks");
    stand_in(s.avatar->register_avatar_callbacks, "register_avatar_callbacks");
    s.game->start_overlay_ui_host = [](const std::string&,
                                       const std::string&) -> std::expected<OverlayHostAddress, std::string> {
        log().debug("start_overlay_ui_host is not available in this build");
        return std::unexpected(std::string("not available in this build"));
    };
    stand_in(s.update->install_desktop_integration, "install_desktop_integration");
    stand_in(s.update->refresh_game_desktop_entries, "refresh_game_desktop_entries");
    stand_in(s.update->open_setup_wizard, "open_setup_wizard");
    return s;
}

}  // namespace halvenport::handlers
