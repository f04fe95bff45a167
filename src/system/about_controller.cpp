/*
 * Runs the About window: open() makes it on first use, writes the version, platform and update
 * status into its state and raises it. connect_window() ties the window's callbacks to private
 * methods, which hide the window or pass the request on through the links. Closing only hides the
 * window, so later openings reuse it and refresh its texts. A link that is not set is skipped.
 */
#include "system/about_controller.hpp"

#include "base/module_logger.hpp"
#include "base/version.hpp"
#include "system/make_system_window.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/web_links.hpp"

#include <QQuickWindow>

namespace halvenport::system {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto about_controller_log = base::module_logger<"halvenport::handlers::info_windows">;

#if defined(__x86_64__)
constexpr std::string_view kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArchitecture = "aarch64";
#else
constexpr std::string_view kArchitecture = "unknown";
#endif

}  // namespace

AboutController::AboutController(QQmlEngine* engine,
                                 core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update,
                                 AboutLinks links)
    : m_engine(engine), m_pending_update(std::move(pending_update)), m_links(std::move(links)) {}

void AboutController::open() {
    // A failed creation leaves m_window null, so the next open() tries again; the handlers are
    // connected once, right after the window is made.
    if (!m_window) {
        auto created = make_window<AboutWindowState>(m_engine, QStringLiteral("AboutWindow.qml"));
        if (!created) {
            about_controller_log().error("Falha ao criar AboutWindow: {}", created.error());
            return;
        }
        m_window = std::move(*created);
        connect_window();
    }
    std::optional<core::desktop::LauncherUpdate> pending;
    // One copy of the shared slot serves both the flag and the text, so the two agree. With
    // version "2.1.0" pending, the text is "Nova versão disponível: v2.1.0".
    if (m_pending_update) pending = m_pending_update->copy();
    m_window->set_version_text(ui::qtext(base::kVersion));
    m_window->set_platform_text(QStringLiteral("Linux %1").arg(ui::qtext(kArchitecture)));
    m_window->set_update_available(pending.has_value());
    m_window->set_update_status_text(pending ? QStringLiteral("Nova versão disponível: v") + ui::qtext(pending->version)
                                             : QStringLiteral("Nenhuma atualização pendente"));
    if (QQuickWindow* window = m_window->window()) ui::bring_to_front(*window);
}

void AboutController::connect_window() {
    // shared_from_this() needs a controller already held by a shared_ptr, so open() must not be
    // called on one that is not.
    const auto self = shared_from_this();
    m_window->on_close_window().set_handler(ui::bind(self, &AboutController::close_window));
    m_window->on_open_link().set_handler(ui::bind(self, &AboutController::open_link));
    m_window->on_update_now().set_handler(ui::bind(self, &AboutController::update_now));
    m_window->on_open_system_info().set_handler(ui::bind(self, &AboutController::open_system_info));
}

void AboutController::close_window() {
    if (QQuickWindow* window = m_window->window()) window->hide();
}

void AboutController::open_link(const QString& key) {
    if (m_links.open_url) m_links.open_url(ui::about_link_address(key.toStdString()));
}

void AboutController::update_now() {
    // The About window goes first, since the commands may answer with a toast or hide the main
    // window.
    close_window();
    if (m_links.commands) m_links.commands->update_now();
}

void AboutController::open_system_info() {
    if (m_links.open_system_info) m_links.open_system_info();
}

}  // namespace halvenport::system
