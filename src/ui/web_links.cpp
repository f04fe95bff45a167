#include "ui/web_links.hpp"

#include "base/module_logger.hpp"
#include "base/process.hpp"

namespace halvenport::ui {

namespace {
constexpr auto log = base::module_logger<"halvenport::ui::web_links">;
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
        log().debug("xdg-open could not be started: {}", started.error().message());
}

}  // namespace halvenport::ui
