#include "ui/web_links.hpp"

#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "ui/window_part.hpp"

#include <filesystem>
#include <system_error>

namespace halvenport::ui {

namespace {
// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto web_links_log = base::module_logger<"halvenport::ui::web_links">;

// A folder is made, with its parents, when missing: even a mkdir can wait seconds for the disk's journal
// while other programs write, so it happens where the opening is waited for.
void make_missing_folder(const DesktopOpening& opening) {
    if (opening.item != DesktopItem::folder) return;
    std::error_code ignored;
    std::filesystem::create_directories(opening.target, ignored);
}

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

Toast open_failure_toast(const DesktopOpening& opening) {
    return Toast{.kind = "error",
                 .icon = brand_initial().toStdString(),
                 .title = opening.title,
                 .message = opening.item == DesktopItem::folder ? "Não foi possível abrir a pasta."
                                                                : "Não foi possível abrir o navegador.",
                 .detail = opening.shown_target.empty() ? opening.target : opening.shown_target};
}

void open_on_desktop(base::Runtime* runtime, std::shared_ptr<Toasts> toasts, DesktopOpening opening,
                     std::function<void()> opened) {
    auto answer = [toasts = std::move(toasts), opening, opened = std::move(opened)](bool started_and_done) {
        if (started_and_done) {
            if (opened) opened();
        } else if (toasts) {
            toasts->show(open_failure_toast(opening));
        }
    };
    if (runtime == nullptr) {
        make_missing_folder(opening);
        const auto started = base::spawn_detached({"xdg-open", opening.target});
        if (!started) web_links_log().warn("xdg-open could not be started: {}", started.error().message());
        answer(started.has_value());
        return;
    }
    runtime->spawn_blocking([opening = std::move(opening), answer = std::move(answer)]() mutable {
        make_missing_folder(opening);
        const auto status = base::run_for_exit_status({"xdg-open", opening.target});
        // One still running at the quit is nobody's concern any more.
        if (!status && status.error() != std::errc::operation_canceled)
            web_links_log().warn("xdg-open could not be started: {}", status.error().message());
        else if (status && *status != 0)
            web_links_log().warn("xdg-open failed with status {}", *status);
        const bool done = status && *status == 0;
        base::post_to_ui([answer = std::move(answer), done] { answer(done); });
    });
}

}  // namespace halvenport::ui
