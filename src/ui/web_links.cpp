#include "ui/web_links.hpp"

#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"

namespace halvenport::ui {

namespace {
constexpr auto web_links_log = base::module_logger<"halvenport::ui::web_links">;
}  // namespace

std::string about_link_address(std::string_view key) {
    std::string_view path;
    if (key == "about")
        path = "/sobre";
    else if (key == "support")
        path = "/suporte";
    return std::string(kWebStoreBase) + std::string(path);
}

bool is_openable_store_link(const QString& address) {
    if (!address.startsWith(QStringLiteral("https://"))) return false;
    // QChar::isSpace covers every Unicode white-space character, line and paragraph separators included.
    for (const QChar c : address)
        if (c.isSpace()) return false;
    return true;
}

void open_url(const std::string& target) {
    if (auto started = base::spawn_detached({"xdg-open", target}); !started)
        web_links_log().debug("xdg-open could not be started: {}", started.error().message());
}

void open_url_and_report(base::Runtime* runtime, const std::string& target, std::function<void(bool opened)> done) {
    if (runtime == nullptr) {
        done(base::spawn_detached({"xdg-open", target}).has_value());
        return;
    }
    runtime->spawn_blocking([target, done = std::move(done)]() mutable {
        const auto status = base::run_for_exit_status({"xdg-open", target});
        if (!status)
            web_links_log().warn("xdg-open could not be started: {}", status.error().message());
        else if (*status != 0)
            web_links_log().warn("xdg-open failed with status {}", *status);
        const bool opened = status && *status == 0;
        base::post_to_ui([done = std::move(done), opened] { done(opened); });
    });
}

}  // namespace halvenport::ui
