#include "overlay/run_host.hpp"

#include "base/paths.hpp"
#include "core/state/catalogue.hpp"
#include "json/utf8.hpp"
#include "orvek/client.hpp"
#include "overlay/host.hpp"
#include "ui/qt_log.hpp"
#include "ui/style.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdlib>

namespace halvenport::overlay {

namespace {

std::expected<std::string, std::string> read_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::unexpected(std::string("environment variable not found: ") + name);
    std::string text(value);
    if (!json::is_utf8(text))
        return std::unexpected(std::string("environment variable was not valid unicode: ") + name);
    return text;
}

}  // namespace

std::expected<void, std::string> run_overlay_ui_host(int argc, char** argv) {
    auto endpoint = read_variable("ORVEK_UI_ENDPOINT");
    if (!endpoint) return std::unexpected(endpoint.error());
    auto token = read_variable("ORVEK_UI_TOKEN");
    if (!token) return std::unexpected(token.error());
    ::unsetenv("ORVEK_UI_TOKEN");
    auto sdk = orvek::sdk_client_init();
    if (!sdk) return std::unexpected(std::string("missing SDK environment"));

    // Chosen before the application exists: no display, and the renderer that draws into our images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Before the application, so what Qt says while it starts reaches our log too.
    ui::route_qt_messages_to_log();
    QGuiApplication app(argc, argv);
    ui::apply_app_style();
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);

    // The catalogue the launcher kept last, read only: its games are named as the launcher names them.
    const auto catalogue = std::make_shared<const core::state::Catalogue>(
        core::state::read_kept_catalogue(core::state::catalogue_kept_beside(base::config_path()))
            .value_or(api::builtin_catalog().games));
    OverlayHost host(engine, {.endpoint = *endpoint, .token = *token, .sdk = *sdk, .catalogue = catalogue});
    QObject::connect(&host, &OverlayHost::finished, &app, [] { QCoreApplication::quit(); });
    if (auto started = host.start(); !started) return std::unexpected(started.error());
    QGuiApplication::exec();
    return {};
}

}  // namespace halvenport::overlay
