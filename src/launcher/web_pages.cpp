#include "launcher/web_pages.hpp"

#include "api/requests.hpp"
#include "api/url.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "ui/web_links.hpp"

#include <optional>
#include <utility>

namespace halvenport::launcher {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto web_pages_log = base::module_logger<"halvenport::handlers::window">;

// On the UI thread. A failure names the page without its sign-in code, which is never shown.
void open_page(base::Runtime* runtime, std::shared_ptr<ui::Toasts> toasts, std::string address,
               std::string page_address, std::string title, std::function<void()> opened) {
    ui::open_on_desktop(runtime, std::move(toasts),
                        {ui::DesktopItem::web_page, std::move(address), std::move(title), std::move(page_address)},
                        std::move(opened));
}

}  // namespace

std::string signed_in_address(std::string_view page_address, std::string_view code) {
    std::string address(page_address);
    address += page_address.find('?') == std::string_view::npos ? "?" : "&";
    address += "_sso_code=";
    address += api::percent_encode_bytes(code);
    return address;
}

void open_web_app_with_sso(const WebPageLinks& links, std::string_view path, std::shared_ptr<ui::Toasts> toasts,
                           std::string title, std::function<void()> opened) {
    const auto session = links.sessions ? links.sessions->current() : nullptr;
    std::string page_address = std::string(ui::kWebAppBase) + std::string(path);
    if (!session || !session->has_token() || links.runtime == nullptr) {
        open_page(links.runtime, std::move(toasts), page_address, page_address, std::move(title), std::move(opened));
        return;
    }
    links.runtime->spawn(run_sso_open_task(session, std::move(page_address), links.runtime, std::move(toasts),
                                           std::move(title), std::move(opened)));
}

boost::asio::awaitable<void> run_sso_open_task(std::shared_ptr<const app::Session> session, std::string page_address,
                                               base::Runtime* runtime, std::shared_ptr<ui::Toasts> toasts,
                                               std::string title, std::function<void()> opened) {
    const std::weak_ptr<app::AccountScope> scope = session->scope_handle();
    auto code = co_await api::request_sso_code(session->main_client(), std::string(ui::kWebAppBase));
    session.reset();
    std::string address;
    if (code) {
        address = signed_in_address(page_address, *code);
    } else {
        web_pages_log().warn("SSO para o site falhou ({}); abrindo sem login", code.error().detailed());
        address = page_address;
    }
    // The page signs in as the account that clicked: after its sign-out or a switch nothing opens.
    app::post_in_scope(
        app::no_owner, scope,
        [runtime, toasts = std::move(toasts), address = std::move(address), page_address = std::move(page_address),
         title = std::move(title), opened = std::move(opened)]() mutable {
            open_page(runtime, std::move(toasts), std::move(address), std::move(page_address), std::move(title),
                      std::move(opened));
        });
}

}  // namespace halvenport::launcher
